// The 关注 window: the followed pages, what their last check found, and their new entries.
//
// Each row is one page: its title, when it was last checked, how many entries it has, how many
// are new, 自动下载新的 (a check box), and why its last check failed. Opening a row (double-click
// or Enter) lists its entries below, new ones marked 新 and those already handed to aria2 marked
// 已发送, and from then on they are no longer new. 检查更新 checks every page now (FollowChecker);
// 把新的发送到 aria2 hands every page's new entries to aria2, each with its page as referer.
// Delete, or 取消关注 in a row's menu, unfollows a page; Ctrl+Z brings it back while the window
// is open. Esc closes the window. It belongs to the main window and closes with it.
#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "shell/aria2/aria2_downloads.h"
#include "shell/follow/follow_checker.h"
#include "shell/store/followed_pages.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace veltrano {

class FollowWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = "关注";
  static constexpr const char* kCheckCaption = "检查更新(&U)";
  static constexpr const char* kSendNewCaption = "把新的发送到 aria2(&W)";
  static constexpr const char* kUnfollowCaption = "取消关注(&D)";
  static constexpr const char* kAutoDownloadCaption = "自动下载新的";
  // objectNames of the page table, the entry list and the status line.
  static constexpr const char* kTableName = "关注列表";
  static constexpr const char* kEntriesName = "关注条目";
  static constexpr const char* kStatusName = "关注状态";
  enum Column {
    kTitleColumn,
    kCheckedColumn,
    kCountColumn,
    kNewColumn,
    kAutoColumn,
    kFailureColumn,
    kColumnCount
  };

  // A window over `pages`, checked by `checker`; `send` hands news to aria2. All must outlive
  // the window, which `owner` owns and which deletes itself when closed.
  FollowWindow(FollowedPages& pages, FollowChecker& checker, FollowChecker::SendHandler send,
               SentLookup sent, QWidget* owner);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void ShowEntries(int row);
  void Unfollow(qint64 id);
  void Undo();
  void SendNew();
  void ShowRowMenu(const QPoint& position);
  qint64 IdAt(int row) const;
  void Say(const QString& words);

  FollowedPages& pages_;
  FollowChecker& checker_;
  FollowChecker::SendHandler send_;
  SentLookup sent_;
  // Pages unfollowed while the window is open, the latest last.
  std::vector<FollowedPageCopy> undo_;
  // The page whose entries are listed; 0 for none.
  qint64 shown_ = 0;
  // Set while the table is filled, so its item changes are not taken as the user's.
  bool filling_ = false;

  QTableWidget* table_;
  QListWidget* entries_;
  QLabel* status_;
  QPushButton* check_;
  QPushButton* send_new_;
};

// Opens the 关注 window owned by `owner`, or brings forward the one open.
void OpenFollowWindow(QWidget& owner, FollowedPages& pages, FollowChecker& checker,
                      FollowChecker::SendHandler send, SentLookup sent);

}  // namespace veltrano
