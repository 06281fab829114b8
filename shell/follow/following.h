// Following: what the main window gives the 关注 list. It builds the checker (FollowChecker),
// starts a check two seconds after the window is built and then every follow/interval_hours,
// offers 关注此页 in the browser's page menu, opens the 关注 window on Ctrl+Shift+F, and says in
// the window's notice what a check found and what 自动下载新的 sent. New entries go to aria2 through the window's one
// hand-off (Aria2Downloads), each with its page as referer and the browser's cookies.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "shell/aria2/aria2_downloads.h"
#include "shell/follow/follow_checker.h"

class QMenu;
class QWidget;

namespace veltrano {

class Aria2Downloads;
class ConversionHistory;
class CookieMirror;
class FollowedPages;
class HtmlViewer;
class Notice;

inline constexpr const char* kFollowListCaption = "关注列表(&J)…";
// The entry's objectName, for tests and accessibility tools.
inline constexpr const char* kFollowListName = "关注列表";
inline constexpr const char* kFollowListKey = "Ctrl+Shift+F";

class Following : public QObject {
  Q_OBJECT

 public:
  // Everything given must outlive this object, which `window` owns. Checks every
  // `interval_hours` (0: never), the first one as soon as the event loop runs.
  Following(FollowedPages& pages, HtmlViewer& browser, FollowChecker::FetchFor fetch_for,
            Aria2Downloads& aria2, Notice& notice, SentLookup sent, int interval_hours,
            QWidget& window);

  // Adds 关注此页 (the page of the last conversion) and 关注列表 to the result box's menu.
  void AddEntries(QMenu& menu, const ConversionHistory& history);
  // Opens the 关注 window, or brings it forward.
  void OpenWindow();
  void SetInterval(int hours) { checker_->SetInterval(hours); }

 private:
  std::size_t Send(const std::vector<PageNews>& news);

  FollowedPages& pages_;
  Aria2Downloads& aria2_;
  Notice& notice_;
  SentLookup sent_;
  QWidget& window_;
  FollowChecker* checker_;
};

}  // namespace veltrano
