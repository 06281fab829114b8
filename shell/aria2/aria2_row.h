// A row of the 下载 window for a download aria2 makes: its name, a progress bar, the speed, then
// 已完成 with its path or 失败 with aria2's reason. It asks aria2 (aria2.tellStatus) about once a
// second while the download runs; 取消 removes it (aria2.remove) and goes once it has finished.
#pragma once

#include <QString>
#include <QWidget>

#include "shell/aria2/aria2_client.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace veltrano {

inline constexpr std::chrono::milliseconds kAria2PollInterval{1000};

class Aria2Row : public QWidget {
  Q_OBJECT

 public:
  // A row for the download `gid` of `endpoint`, named `name`; it starts asking at once. `client`
  // must outlive the row.
  Aria2Row(Aria2Client& client, Aria2Endpoint endpoint, QString gid, const QString& name,
           QWidget* parent);

 private:
  void Poll();
  void Show(const QJsonObject& status);
  void Finish(const QString& state);

  Aria2Client& client_;
  Aria2Endpoint endpoint_;
  QString gid_;
  QProgressBar* progress_;
  QLabel* state_;
  QPushButton* cancel_;
  QTimer* poll_;
  bool asking_ = false;
};

}  // namespace veltrano
