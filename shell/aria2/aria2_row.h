// A row of the 下载 window for a download aria2 makes: its name, a progress bar, its state
// (等待中, the bytes and speed, 已暂停, 已完成 with its path, 失败 with aria2's reason) and the
// buttons that fit the state: 暂停/继续 and 取消 while it runs, 重试 after a failure, 打开 and
// 打开所在文件夹 once complete. The row does not ask aria2 itself: Aria2Poller hands it each
// status. 取消 removes the download (aria2.remove) and then, for a download the window's own
// aria2c made and did not complete, its partial file and the `.aria2` control file beside it.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <chrono>

#include "shell/aria2/aria2_client.h"
#include "shell/aria2/aria2_downloads.h"
#include "shell/desktop/download_manager.h"

class QJsonObject;
class QLabel;
class QProgressBar;
class QPushButton;

namespace veltrano {

inline constexpr std::chrono::milliseconds kAria2PollInterval{1000};

// The keys of aria2.tellStatus that a row shows.
QJsonArray Aria2StatusKeys();

// What a row knows of its download from the start.
struct Aria2Download {
  Aria2Endpoint endpoint;
  QString gid;
  QString name;      // shown as the row's title
  QString address;   // the address as aria2 got it: with `folder`, what makes two sends the same
  QString folder;    // the folder it is saved in
  Aria2Item item;    // what 重试 sends again
  bool own = false;  // made by the window's own aria2c, so its partial files are this tool's
};

class Aria2Row : public DownloadListRow {
  Q_OBJECT

 public:
  // `client` must outlive the row.
  Aria2Row(Aria2Client& client, Aria2Download download, QWidget* parent);

  const Aria2Download& Download() const { return download_; }
  // Whether aria2 should still be asked about it: not yet finished one way or another.
  bool Following() const;
  // Whether it is queued, running or asked about: what closing the window would pause.
  bool Running() const;
  // Whether `address` into `folder` is this row's download and it is downloading, paused or
  // complete: then it is not sent again.
  bool Holds(const QString& address, const QString& folder) const;

  // aria2.tellStatus's answer (with Aria2StatusKeys).
  void Show(const QJsonObject& status);
  // aria2 does not know the download (any more): `why` in Chinese. The row stops following; after
  // 取消 it counts as cancelled.
  void Lose(const QString& why);
  // aria2 did not answer this time: `why` in Chinese. The row keeps its state and its buttons.
  void NoAnswer(const QString& why);

  Progress Now() const override;

 signals:
  // 重试 was clicked: the download should be sent again, and this row replaced.
  void RetryRequested();
  // aria2 said the download is complete; once per row.
  void Completed();

 private:
  enum class State { kAsking, kWaiting, kActive, kPaused, kComplete, kError, kRemoved, kLost };

  void Enter(State state, const QString& text);
  void Cancel();
  void PauseOrResume();
  void RemovePartialFiles() const;

  Aria2Client& client_;
  Aria2Download download_;
  State state_ = State::kAsking;
  QString state_text_;
  qint64 done_ = 0;
  qint64 total_ = 0;
  QStringList paths_;  // the files aria2 writes, as it last said
  bool cancelling_ = false;
  QProgressBar* progress_;
  QLabel* state_line_;
  QPushButton* pause_;
  QPushButton* cancel_;
  QPushButton* retry_;
  QPushButton* open_;
  QPushButton* open_folder_;
};

}  // namespace veltrano
