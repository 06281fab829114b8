// Downloads the browser starts: "保存页面", "保存链接" and every download a page starts (a link to
// a .torrent, a file sent as an attachment).
//
// A download the user started (see DownloadPolicy) first asks where to save with the desktop's
// save dialog, starting in the user's download folder with the file name the site suggests, its
// control and reordering characters replaced; nothing is saved without the user choosing a
// place, and one click opens one dialog at most. Accepted downloads are listed in one small
// non-modal window (下载), a row each, with the progress and the outcome; a failure says why in
// Chinese and leaves no partial file behind.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>

#include "shell/desktop/download_policy.h"

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace veltrano {

// objectNames of the downloads window and of the parts of each row, for tests and accessibility.
inline constexpr const char* kDownloadsWindowName = "下载";
inline constexpr const char* kDownloadNameName = "下载文件名";
inline constexpr const char* kDownloadStateName = "下载状态";
inline constexpr const char* kDownloadCancelName = "取消下载";

class DownloadsWindow;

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
  QPointer<DownloadsWindow> list_;
};

}  // namespace veltrano
