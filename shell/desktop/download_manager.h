// Downloads the browser starts: "保存页面", "保存链接" and every download a page starts (a link to
// a .torrent, a file sent as an attachment).
//
// A download the user started (see DownloadPolicy) first asks where to save with the desktop's
// save dialog, starting in the user's download folder with the file name the site suggests, its
// control and reordering characters replaced; nothing is saved without the user choosing a
// place, and one click opens one dialog at most. Accepted downloads are listed in one small
// non-modal window (下载), a row each, with the progress and the outcome; a failure says why in
// Chinese and leaves no partial file behind.
//
// The 下载 window lists this run's downloads, the browser's and aria2's, newest first, in a list
// that scrolls. Closing it hides it with its rows; ShowDownloadsWindow brings it back. Its title
// counts the running downloads and their share done; 清除已完成 drops completed and cancelled rows.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <map>

#include "shell/desktop/download_policy.h"

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace veltrano {

// objectNames of the downloads window and of the parts of each row, for tests and accessibility.
inline constexpr const char* kDownloadsWindowName = "下载";
inline constexpr const char* kDownloadNameName = "下载文件名";
inline constexpr const char* kDownloadStateName = "下载状态";
inline constexpr const char* kDownloadCancelName = "取消下载";
inline constexpr const char* kDownloadPauseName = "暂停下载";
inline constexpr const char* kDownloadRetryName = "重试下载";
inline constexpr const char* kDownloadOpenName = "打开下载的文件";
inline constexpr const char* kDownloadOpenFolderName = "打开下载所在文件夹";
inline constexpr const char* kDownloadListName = "下载列表";
inline constexpr const char* kDownloadClearName = "清除已完成";

// A row of the 下载 window. It says what the window's title and 清除已完成 need to know, and
// emits Changed whenever that may have changed.
class DownloadListRow : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  struct Progress {
    bool running = false;    // counts in the title
    bool clearable = false;  // completed or cancelled: 清除已完成 removes it
    qint64 done = 0;         // bytes; both 0 while the size is unknown
    qint64 total = 0;
  };
  virtual Progress Now() const = 0;

 signals:
  void Changed();
};

// Puts `row` at the top of `window`'s 下载 window, which is created as needed and shown: how
// downloads made elsewhere (by aria2) are listed beside the browser's. The window takes `row`.
void ShowDownloadRow(QWidget* window, DownloadListRow* row);

// Shows `window`'s 下载 window with this run's rows (an empty one when there were none) and, when
// `row` is one of them, scrolls it into view.
void ShowDownloadsWindow(QWidget* window, QWidget* row = nullptr);

// Handles `profile`'s download requests while `view` exists, asking only for downloads the user
// started in `view`. The save dialog and the downloads window belong to `view`'s window. One per
// profile: each would ask for every download.
class DownloadManager : public QObject {
  Q_OBJECT

 public:
  DownloadManager(QWebEngineProfile* profile, QWebEngineView* view);

 private:
  void Request(QWebEngineDownloadRequest* request);
  // The path the user chose for `request`, or empty when the dialog was cancelled.
  QString AskWhereToSave(const QWebEngineDownloadRequest& request);
  void Accept(QWebEngineDownloadRequest* request, const QString& path);

  QWidget* window_;
  DownloadPolicy policy_;
  // The path chosen for each unfinished download: after a server hangs up the engine asks
  // again for the same download (the same id), and gets the first answer instead of a dialog.
  std::map<quint32, QString> chosen_;
};

}  // namespace veltrano
