/*
 * Shows the followed pages from the store in a table that Refresh rebuilds whole, on opening,
 * after each page checked, at the end of each check, and after each unfollow, undo and listing.
 * Rows map to pages through the id kept in each title cell, read back by IdAt. The check button
 * and status line follow FollowChecker's signals. Unfollowed pages are kept as copies in undo_, so
 * Ctrl+Z restores them latest first. OpenFollowWindow keeps at most one window as a direct child
 * of the owner.
 */
#include "shell/follow/follow_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "shell/aria2/aria2_request.h"
#include "shell/controls/close_with_owner.h"
#include "shell/controls/qt_text.h"
#include "shell/controls/row_table.h"
#include "shell/controls/visible_controls.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// Indexed by Column, so the order here must match the enum's.
const QString kHeaders[FollowWindow::kColumnCount] = {
    u"标题"_s,
    u"上次检查"_s,
    u"条目数"_s,
    u"新条目"_s,
    QString::fromUtf8(FollowWindow::kAutoDownloadCaption),
    u"失败原因"_s};
const QString kNeverChecked = u"尚未检查"_s;
const QString kCheckedFormat = u"yyyy-MM-dd HH:mm"_s;
const QString kNewMark = u"新　"_s;
const QString kNothingFollowed = u"还没有关注的页面：在浏览器中右键 → 关注此页。"_s;
const QString kChecking = u"正在检查 %1 个页面…"_s;
const QString kUnfollowed = u"已取消关注：%1。Ctrl+Z 撤销"_s;
const QString kRestored = u"已恢复关注：%1"_s;
const QString kNotRestored = u"未能恢复关注：%1"_s;
const QString kSent = u"已把 %1 个新条目发送到 aria2"_s;
const QString kNothingNew = u"没有新的条目"_s;
const QString kStoreFailed = u"存储无法写入"_s;
constexpr QSize kWindowSize{900, 560};
constexpr int kTitleColumnWidth = 300;
constexpr int kCheckedColumnWidth = 130;
constexpr int kNumberColumnWidth = 60;
constexpr int kAutoColumnWidth = 100;

// A page as the list names it: its title, else its address, either shown safely.
QString PageName(const FollowedPage& page) {
  return Displayable(page.title.isEmpty() ? TextToQString(page.address) : page.title);
}

}  // namespace

FollowWindow::FollowWindow(FollowedPages& pages, FollowChecker& checker,
                           FollowChecker::SendHandler send, SentLookup sent, QWidget* owner)
    : QDialog(owner),
      pages_(pages),
      checker_(checker),
      send_(std::move(send)),
      sent_(std::move(sent)) {
  setObjectName(QString::fromUtf8(kTitle));
  setWindowTitle(QString::fromUtf8(kTitle));
  // The window is deleted on closing, and undo_ with it, so undoing lasts only while it is open.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  resize(kWindowSize);

  table_ = NewRowTable(kTableName, QStringList(std::begin(kHeaders), std::end(kHeaders)), this);
  table_->setColumnWidth(kTitleColumn, kTitleColumnWidth);
  table_->setColumnWidth(kCheckedColumn, kCheckedColumnWidth);
  table_->setColumnWidth(kCountColumn, kNumberColumnWidth);
  table_->setColumnWidth(kNewColumn, kNumberColumnWidth);
  table_->setColumnWidth(kAutoColumn, kAutoColumnWidth);
  table_->horizontalHeader()->setSectionResizeMode(kFailureColumn, QHeaderView::Stretch);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter sees Enter and Delete before the table handles them; see eventFilter.
  table_->installEventFilter(this);
  // A double-click in any column lists that row's entries.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row) { ShowEntries(row); });
  connect(table_, &QTableWidget::customContextMenuRequested, this, &FollowWindow::ShowRowMenu);
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Refresh's own setItem and setCheckState calls also emit itemChanged; filling_ drops those,
    // and changes outside the check box column are ignored.
    if (filling_ || item->column() != kAutoColumn) return;
    // Written to the store at once; on failure the box keeps the user's state until the next
    // Refresh shows the stored one.
    if (!pages_.SetAutoDownload(IdAt(item->row()), item->checkState() == Qt::Checked)) {
      Say(kStoreFailed);
    }
  });

  entries_ = new QListWidget(this);
  entries_->setObjectName(QString::fromUtf8(kEntriesName));
  status_ = new QLabel(this);
  status_->setObjectName(QString::fromUtf8(kStatusName));
  status_->setTextFormat(Qt::PlainText);

  check_ = new QPushButton(QString::fromUtf8(kCheckCaption), this);
  send_new_ = new QPushButton(QString::fromUtf8(kSendNewCaption), this);
  connect(check_, &QPushButton::clicked, this, [this] {
    // CheckAll does nothing if a check runs or nothing is followed; Running tells which, so the
    // notice shows and the button disables only when a check started.
    checker_.CheckAll();
    if (checker_.Running()) Say(kChecking.arg(table_->rowCount()));
    check_->setEnabled(!checker_.Running());
  });
  connect(send_new_, &QPushButton::clicked, this, &FollowWindow::SendNew);
  // Each page's outcome rebuilds the whole table, so rows update as the check goes.
  connect(&checker_, &FollowChecker::PageChecked, this, &FollowWindow::Refresh);
  connect(&checker_, &FollowChecker::CheckDone, this, [this](const FollowCheckSummary& summary) {
    check_->setEnabled(true);
    const QString notice = FollowCheckNotice(summary);
    Say(notice.isEmpty() ? kNothingNew : notice);
    Refresh();
  });
  auto* undo = new QShortcut(QKeySequence::Undo, this);
  connect(undo, &QShortcut::activated, this, &FollowWindow::Undo);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(table_);
  split->addWidget(entries_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(check_);
  buttons->addWidget(send_new_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  CloseWithOwner(*this);
  // A check started before the window opened, e.g. by the timer, keeps the button disabled until
  // CheckDone.
  check_->setEnabled(!checker_.Running());
  Refresh();
  table_->setFocus();
}

bool FollowWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int row = table_->currentRow();
    // Enter and Delete act on the current row and are consumed; with no current row they go on to
    // the table.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
      ShowEntries(row);
      return true;
    }
    if (key == Qt::Key_Delete && row >= 0) {
      Unfollow(IdAt(row));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void FollowWindow::Refresh() {
  const std::vector<FollowedPage> pages = pages_.Pages();
  // The current row is kept by index, not by page, so after the refill it selects whatever page
  // lands at that index.
  const int current = table_->currentRow();
  filling_ = true;
  // Every cell of every row is set below, so no stale cell survives a list that grew or shrank.
  table_->setRowCount(static_cast<int>(pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const FollowedPage& page = pages[i];
    const int row = static_cast<int>(i);
    QTableWidgetItem* title = NewRowCell(PageName(page), TextToQString(page.address));
    // Every action on a row reaches its page through this id.
    title->setData(Qt::UserRole, page.id);
    table_->setItem(row, kTitleColumn, title);
    table_->setItem(row, kCheckedColumn,
                    NewRowCell(page.checked
                                   ? page.checked->toLocalTime().toString(kCheckedFormat)
                                   : kNeverChecked));
    table_->setItem(row, kCountColumn, NewRowCell(QString::number(page.entry_count)));
    QTableWidgetItem* fresh =
        NewRowCell(page.new_count == 0 ? QString() : QString::number(page.new_count));
    if (page.new_count > 0) {
      QFont bold = fresh->font();
      bold.setBold(true);
      fresh->setFont(bold);
    }
    table_->setItem(row, kNewColumn, fresh);
    QTableWidgetItem* automatic = NewRowCell({});
    automatic->setFlags(automatic->flags() | Qt::ItemIsUserCheckable);
    automatic->setCheckState(page.auto_download ? Qt::Checked : Qt::Unchecked);
    table_->setItem(row, kAutoColumn, automatic);
    table_->setItem(row, kFailureColumn, NewRowCell(page.failure));
  }
  filling_ = false;
  if (current >= 0 && current < table_->rowCount()) table_->setCurrentCell(current, kTitleColumn);
  // An empty list overwrites the status line, e.g. the unfollow notice after removing the last
  // page.
  if (pages.empty()) Say(kNothingFollowed);
  send_new_->setEnabled(std::any_of(pages.begin(), pages.end(),
                                    [](const FollowedPage& p) { return p.new_count > 0; }));
}

qint64 FollowWindow::IdAt(int row) const {
  const QTableWidgetItem* title = table_->item(row, kTitleColumn);
  // A row without a title cell gives 0, the value shown_ uses for none.
  return title == nullptr ? 0 : title->data(Qt::UserRole).toLongLong();
}

void FollowWindow::ShowEntries(int row) {
  shown_ = IdAt(row);
  const std::vector<PageEntry> entries = pages_.Entries(shown_);
  std::vector<QString> addresses;
  for (const PageEntry& entry : entries) {
    // addresses[i] stays aligned with entries[i] for the loop below, and is the form the sent
    // lookup is given.
    addresses.push_back(Aria2Address(entry.address));
  }
  // Without a lookup no entry is marked as sent.
  const QSet<QString> sent = sent_ ? sent_(addresses) : QSet<QString>();
  entries_->clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QString line = Displayable(TextToQString(entries[i].address));
    if (entries[i].is_new) line.prepend(kNewMark);
    if (sent.contains(addresses[i])) line += QString::fromUtf8(kSentMark);
    entries_->addItem(line);
  }
  // Listed is seen: the marks stay in this list, and the page counts none new from now on.
  if (!pages_.MarkSeen(shown_)) Say(kStoreFailed);
  // Picks up the cleared new count, so the row's new cell empties right after listing.
  Refresh();
}

void FollowWindow::Unfollow(qint64 id) {
  // The copy the store returns is what Undo later hands to Restore.
  std::optional<FollowedPageCopy> copy = pages_.Unfollow(id);
  if (!copy) {
    Say(kStoreFailed);
    return;
  }
  // The entry list is cleared only if it shows the page just removed.
  if (id == shown_) {
    shown_ = 0;
    entries_->clear();
  }
  Say(kUnfollowed.arg(PageName(copy->page)));
  undo_.push_back(std::move(*copy));
  Refresh();
}

void FollowWindow::Undo() {
  if (undo_.empty()) return;
  FollowedPageCopy copy = std::move(undo_.back());
  // Popped before Restore is tried, so each copy is tried once, whether or not it succeeds.
  undo_.pop_back();
  Say((pages_.Restore(copy) ? kRestored : kNotRestored).arg(PageName(copy.page)));
  Refresh();
}

void FollowWindow::SendNew() {
  std::vector<PageNews> news;
  // Reads the store, not the table, so new entries found since the last Refresh go too.
  for (const FollowedPage& page : pages_.Pages()) {
    if (page.new_count == 0) continue;
    // Each page's address goes with its entries, to serve as their referer.
    news.push_back({page.address, pages_.NewEntries(page.id)});
  }
  // With no send handler nothing is sent and the notice says nothing is new.
  if (news.empty() || !send_) {
    Say(kNothingNew);
    return;
  }
  // The count is what the handler returns, which can differ from the number of new entries.
  Say(kSent.arg(send_(news)));
}

void FollowWindow::ShowRowMenu(const QPoint& position) {
  const int row = table_->rowAt(position.y());
  // A click below the last row opens no menu.
  if (row < 0) return;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* unfollow = menu->addAction(QString::fromUtf8(kUnfollowCaption));
  unfollow->setShortcut(QKeySequence::Delete);
  // The id is taken when the menu opens, so the menu unfollows that page even if a Refresh
  // reorders rows before the click.
  connect(unfollow, &QAction::triggered, this, [this, id = IdAt(row)] { Unfollow(id); });
  menu->popup(table_->viewport()->mapToGlobal(position));
}

void FollowWindow::Say(const QString& words) { status_->setText(words); }

void OpenFollowWindow(QWidget& owner, FollowedPages& pages, FollowChecker& checker,
                      FollowChecker::SendHandler send, SentLookup sent) {
  // Only direct children count; when one is open it is reused and the handlers passed in here are
  // not used.
  const auto open = owner.findChildren<FollowWindow*>(Qt::FindDirectChildrenOnly);
  FollowWindow* window =
      open.isEmpty() ? new FollowWindow(pages, checker, std::move(send), std::move(sent), &owner)
                     : open.first();
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace veltrano
