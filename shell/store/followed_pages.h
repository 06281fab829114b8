// The 关注 list in the store: the pages the user follows and every entry each page's list has
// shown, so a check can tell which entries are new.
//
// Entries are compared by their decoded bytes, as a set: a list that shrinks or changes order
// loses nothing. An entry is new when a check finds it that the page's earlier checks did not
// (the first check of a page only learns its list), and stays new until MarkSeen. Each check is
// written in one transaction, so a process killed mid-check leaves the page as it was before or
// after that check, never between. Every value goes to SQLite as a bound parameter.
#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "text/text.h"

namespace veltrano {

// At most this many pages are followed; following one more is refused.
inline constexpr std::size_t kMaxFollowedPages = 200;
// At most this many entries are kept per page: those the latest checks listed, newest first.
inline constexpr std::size_t kMaxEntriesPerPage = 5000;

struct FollowedPage {
  qint64 id = 0;
  Text address;                      // the page's address, fully encoded
  QString title;                     // the page's title when it was followed; may be empty
  std::optional<QDateTime> checked;  // when the last check ended; none before the first
  QString failure;                   // why the last check failed, in Chinese; empty when it did not
  bool auto_download = false;        // 自动下载新的
  std::size_t entry_count = 0;       // entries kept
  std::size_t new_count = 0;         // of them, not yet seen
};

struct PageEntry {
  Text address;  // decoded
  bool is_new = false;
};

enum class FollowOutcome { kFollowed, kAlreadyFollowed, kListFull, kNotStored };

// Everything kept of one page, to bring it back after Unfollow.
struct FollowedPageCopy {
  FollowedPage page;
  qint64 checks = 0;
  struct Row {
    Text address;
    qint64 seen_order;
    qint64 last_seen;
    bool is_new;
  };
  std::vector<Row> rows;
};

class FollowedPages {
 public:
  // Works on `database` (an open StoreFile's), which must outlive this object.
  explicit FollowedPages(QSqlDatabase database);

  // Adds `address` (fully encoded) with `title`. Refused beyond kMaxFollowedPages.
  FollowOutcome Follow(const Text& address, const QString& title);
  // Every followed page, in the order followed; empty when the store cannot be read.
  std::vector<FollowedPage> Pages() const;
  // The page `id`, or none when it is not followed.
  std::optional<FollowedPage> Page(qint64 id) const;
  // The page's entries in the order they were first seen; empty for an unknown page.
  std::vector<PageEntry> Entries(qint64 id) const;
  // The entries not yet seen, in the order they were first seen.
  std::vector<Text> NewEntries(qint64 id) const;

  // Records a check of page `id` that listed `entries` (decoded, in list order; only the first
  // kMaxEntriesPerPage count) at `when`: clears its failure and returns the entries this check
  // found new, in list order. None when the page is not followed or nothing could be written;
  // the page is then as it was.
  std::optional<std::vector<Text>> RecordCheck(qint64 id, const std::vector<Text>& entries,
                                               const QDateTime& when);
  // Records a failed check: `reason` and the time; the entries stay. False when not written.
  bool RecordFailure(qint64 id, const QString& reason, const QDateTime& when);
  // The user has seen the page's entries: none is new any more.
  bool MarkSeen(qint64 id);
  bool SetAutoDownload(qint64 id, bool on);

  // Removes the page and its entries, and returns all of it for Restore; none when the page is
  // not followed or the removal failed.
  std::optional<FollowedPageCopy> Unfollow(qint64 id);
  // Puts back a page Unfollow removed, under its old id. False when the page or its address is
  // followed again meanwhile, the list is full, or nothing could be written.
  bool Restore(const FollowedPageCopy& copy);

 private:
  QSqlDatabase database_;
};

}  // namespace veltrano
