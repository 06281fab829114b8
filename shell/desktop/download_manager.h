// Downloads the browser starts: "保存页面", "保存链接" and every download a page starts (a link to
// a .torrent, a file sent as an attachment).
//
// Each one first asks where to save with the desktop's save dialog, starting in the user's
// download folder with the file name the site suggests; nothing is saved without the user
// choosing a place. Accepted downloads are listed in one small non-modal window (下载), a row
// each, with the progress, the outcome and, for a failure, the engine's reason in Chinese.
#pragma once

#include <QObject>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWidget;

namespace veltrano {

// objectNames of the downloads window and of the parts of each row, for tests and accessibility.
inline constexpr const char* kDownloadsWindowName = "下载";
inline constexpr const char* kDownloadStateName = "下载状态";
inline constexpr const char* kDownloadCancelName = "取消下载";

class DownloadsWindow;

// Puts `row` at the top of `window`'s 下载 window, which is created as needed and shown: how
// downloads made elsewhere (by aria2) are listed beside the browser's. The window takes `row`.
void ShowDownloadRow(QWidget* window, QWidget* row);

// Handles `profile`'s download requests while it exists. `window` parents the save dialog and
// the downloads window. One per profile: each would ask for every download.
class DownloadManager : public QObject {
  Q_OBJECT

 public:
  DownloadManager(QWebEngineProfile* profile, QWidget* window);

 private:
  void Request(QWebEngineDownloadRequest* request);

  QWidget* window_;
};

}  // namespace veltrano
