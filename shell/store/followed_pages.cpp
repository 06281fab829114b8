/*
 * Keeps followed pages in followed_page, and the entries each check found in page_entry. Follow
 * and Restore refuse once kMaxFollowedPages are stored. RecordCheck gives new entries increasing
 * seen_order values, stamps each listed entry with the check number in last_seen, and trims each
 * page to kMaxEntriesPerPage. Unfollow returns a full copy of a page and its rows, which Restore
 * puts back under the same id. Addresses go in as Blob and come out through FromBlob.
 */
#include "shell/store/followed_pages.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <utility>

#include "shell/store/store_sql.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

QVariant Seconds(const QDateTime& when) { return when.toSecsSinceEpoch(); }

// The two subqueries give each page its entry total and its count of new entries. PageFrom reads
// the columns by these positions, so the two must change together.
const QString kPageColumns =
    u"SELECT p.id, p.address, p.title, p.checked, p.failure, p.auto_download,"
    " (SELECT count(*) FROM page_entry e WHERE e.page = p.id),"
    " (SELECT count(*) FROM page_entry e WHERE e.page = p.id AND e.is_new = 1)"
    " FROM followed_page p"_s;

FollowedPage PageFrom(const QSqlQuery& query) {
  FollowedPage page;
  page.id = query.value(0).toLongLong();
  page.address = FromBlob(query.value(1));
  page.title = query.value(2).toString();
  // A NULL checked leaves page.checked unset, meaning the page was never checked.
  if (!query.value(3).isNull()) {
    page.checked = QDateTime::fromSecsSinceEpoch(query.value(3).toLongLong());
  }
  page.failure = query.value(4).toString();
  page.auto_download = query.value(5).toBool();
  page.entry_count = static_cast<std::size_t>(query.value(6).toLongLong());
  page.new_count = static_cast<std::size_t>(query.value(7).toLongLong());
  return page;
}

}  // namespace

FollowedPages::FollowedPages(QSqlDatabase database) : database_(std::move(database)) {}

FollowOutcome FollowedPages::Follow(const Text& address, const QString& title) {
  StoreTransaction transaction(database_);
  QSqlQuery known =
      Bound(database_, u"SELECT count(*) FROM followed_page WHERE address = ?"_s, {Blob(address)});
  // Given its text at construction, this query has already run; known runs only in the check
  // below.
  QSqlQuery count(u"SELECT count(*) FROM followed_page"_s, database_);
  if (!transaction.Began() || !known.exec() || !known.next() || !count.next()) {
    return FollowOutcome::kNotStored;
  }
  // An address already followed is reported as such even when the list is full.
  if (known.value(0).toLongLong() > 0) return FollowOutcome::kAlreadyFollowed;
  if (count.value(0).toULongLong() >= kMaxFollowedPages) return FollowOutcome::kListFull;
  QSqlQuery add =
      Bound(database_,
            u"INSERT INTO followed_page (address, title, added) VALUES (?, coalesce(?, ''), ?)"_s,
            {Blob(address), title, Seconds(QDateTime::currentDateTimeUtc())});
  return add.exec() && transaction.Commit() ? FollowOutcome::kFollowed : FollowOutcome::kNotStored;
}

std::vector<FollowedPage> FollowedPages::Pages() const {
  std::vector<FollowedPage> pages;
  QSqlQuery query(database_);
  if (!query.exec(kPageColumns + u" ORDER BY p.id"_s)) return pages;
  while (query.next()) pages.push_back(PageFrom(query));
  return pages;
}

std::optional<FollowedPage> FollowedPages::Page(qint64 id) const {
  QSqlQuery query = Bound(database_, kPageColumns + u" WHERE p.id = ?"_s, {id});
  if (!query.exec() || !query.next()) return std::nullopt;
  return PageFrom(query);
}

std::vector<PageEntry> FollowedPages::Entries(qint64 id) const {
  std::vector<PageEntry> entries;
  QSqlQuery query =
      Bound(database_,
            u"SELECT address, is_new FROM page_entry WHERE page = ? ORDER BY seen_order"_s, {id});
  if (!query.exec()) return entries;
  while (query.next()) entries.push_back({FromBlob(query.value(0)), query.value(1).toBool()});
  return entries;
}

std::vector<Text> FollowedPages::NewEntries(qint64 id) const {
  std::vector<Text> entries;
  // Moves the addresses out of the temporary list that Entries returned.
  for (PageEntry& entry : Entries(id)) {
    if (entry.is_new) entries.push_back(std::move(entry.address));
  }
  return entries;
}

std::optional<std::vector<Text>> FollowedPages::RecordCheck(qint64 id,
                                                            const std::vector<Text>& entries,
                                                            const QDateTime& when) {
  StoreTransaction transaction(database_);
  QSqlQuery page = Bound(database_,
                         u"SELECT checks, (SELECT coalesce(max(seen_order), 0) FROM page_entry"
                         " WHERE page = ?) FROM followed_page WHERE id = ?"_s,
                         {id, id});
  if (!transaction.Began() || !page.exec() || !page.next()) return std::nullopt;
  // The check number is one more than the stored checks. order starts at the page's largest
  // seen_order, or 0 when the page has no entries.
  const qint64 check = page.value(0).toLongLong() + 1;
  qint64 order = page.value(1).toLongLong();
  // The first check learns the list the user saw when following the page.
  const bool first = check == 1;
  std::vector<Text> found;
  QSqlQuery add(database_);
  add.prepare(
      u"INSERT OR IGNORE INTO page_entry (page, address, seen_order, last_seen, is_new)"
      " VALUES (?, ?, ?, ?, ?)"_s);
  QSqlQuery again(database_);
  again.prepare(u"UPDATE page_entry SET last_seen = ? WHERE page = ? AND address = ?"_s);
  // Only the first kMaxEntriesPerPage entries of a check are considered.
  const std::size_t taken = std::min(entries.size(), kMaxEntriesPerPage);
  for (std::size_t i = 0; i < taken; ++i) {
    const QByteArray address = Blob(entries[i]);
    // Binds the page, the address, the next seen_order, the check number as last_seen, and is_new,
    // which is false only on the first check.
    for (const QVariant& value : {QVariant(id), QVariant(address), QVariant(order + 1),
                                  QVariant(check), QVariant(!first)}) {
      add.addBindValue(value);
    }
    if (!add.exec()) return std::nullopt;
    // INSERT OR IGNORE affects one row only for an address new to this page. A known address
    // affects none, so it falls through to refreshing its last_seen. For example, with order 5,
    // two new addresses get 6 and 7.
    if (add.numRowsAffected() == 1) {
      ++order;
      if (!first) found.push_back(entries[i]);
      continue;
    }
    again.addBindValue(check);
    again.addBindValue(id);
    again.addBindValue(address);
    if (!again.exec()) return std::nullopt;
  }
  // Beyond the bound, the entries no recent check listed go first.
  QSqlQuery trim = Bound(
      database_,
      u"DELETE FROM page_entry WHERE page = ? AND address NOT IN (SELECT address FROM page_entry"
      " WHERE page = ? ORDER BY last_seen DESC, seen_order DESC LIMIT ?)"_s,
      {id, id, static_cast<qint64>(kMaxEntriesPerPage)});
  // A successful check clears any earlier failure text and stores the new check count.
  QSqlQuery checked = Bound(
      database_, u"UPDATE followed_page SET checked = ?, failure = '', checks = ? WHERE id = ?"_s,
      {Seconds(when), check, id});
  if (!trim.exec() || !checked.exec() || !transaction.Commit()) return std::nullopt;
  // Always empty on the first check, even when it added entries.
  return found;
}

bool FollowedPages::RecordFailure(qint64 id, const QString& reason, const QDateTime& when) {
  QSqlQuery query = Bound(
      database_, u"UPDATE followed_page SET checked = ?, failure = coalesce(?, '') WHERE id = ?"_s,
      {Seconds(when), reason, id});
  // Also false when no page has this id.
  return query.exec() && query.numRowsAffected() == 1;
}

bool FollowedPages::MarkSeen(qint64 id) {
  QSqlQuery query =
      Bound(database_, u"UPDATE page_entry SET is_new = 0 WHERE page = ? AND is_new = 1"_s, {id});
  // True even when no entry was new or the id is unknown.
  return query.exec();
}

bool FollowedPages::SetAutoDownload(qint64 id, bool on) {
  QSqlQuery query =
      Bound(database_, u"UPDATE followed_page SET auto_download = ? WHERE id = ?"_s, {on, id});
  return query.exec() && query.numRowsAffected() == 1;
}

std::optional<FollowedPageCopy> FollowedPages::Unfollow(qint64 id) {
  StoreTransaction transaction(database_);
  std::optional<FollowedPage> page = Page(id);
  QSqlQuery checks = Bound(database_, u"SELECT checks FROM followed_page WHERE id = ?"_s, {id});
  QSqlQuery rows = Bound(
      database_, u"SELECT address, seen_order, last_seen, is_new FROM page_entry WHERE page = ?"_s,
      {id});
  if (!transaction.Began() || !page || !checks.exec() || !checks.next() || !rows.exec()) {
    return std::nullopt;
  }
  // The check count and the raw rows go into the copy along with the page, so Restore can rebuild
  // them exactly.
  FollowedPageCopy copy{*page, checks.value(0).toLongLong(), {}};
  while (rows.next()) {
    copy.rows.push_back({FromBlob(rows.value(0)), rows.value(1).toLongLong(),
                         rows.value(2).toLongLong(), rows.value(3).toBool()});
  }
  // The page's entries are deleted before the page itself.
  QSqlQuery entries = Bound(database_, u"DELETE FROM page_entry WHERE page = ?"_s, {id});
  QSqlQuery remove = Bound(database_, u"DELETE FROM followed_page WHERE id = ?"_s, {id});
  if (!entries.exec() || !remove.exec() || !transaction.Commit()) return std::nullopt;
  return copy;
}

bool FollowedPages::Restore(const FollowedPageCopy& copy) {
  StoreTransaction transaction(database_);
  QSqlQuery count(u"SELECT count(*) FROM followed_page"_s, database_);
  // A restore counts against kMaxFollowedPages, the same as a new follow.
  if (!transaction.Began() || !count.next() || count.value(0).toULongLong() >= kMaxFollowedPages) {
    return false;
  }
  const FollowedPage& page = copy.page;
  QSqlQuery add = Bound(
      database_,
      u"INSERT INTO followed_page (id, address, title, added, checked, failure, auto_download,"
      " checks) VALUES (?, ?, coalesce(?, ''), ?, ?, coalesce(?, ''), ?, ?)"_s,
      {page.id, Blob(page.address), page.title, Seconds(QDateTime::currentDateTimeUtc()),
       page.checked ? Seconds(*page.checked) : QVariant(QMetaType(QMetaType::LongLong)),
       page.failure, page.auto_download, copy.checks});
  if (!add.exec()) return false;
  QSqlQuery row(database_);
  row.prepare(
      u"INSERT INTO page_entry (page, address, seen_order, last_seen, is_new)"
      " VALUES (?, ?, ?, ?, ?)"_s);
  // Rows go back with their stored seen_order, last_seen and is_new, not renumbered as RecordCheck
  // would do.
  for (const FollowedPageCopy::Row& entry : copy.rows) {
    for (const QVariant& value :
         {QVariant(page.id), QVariant(Blob(entry.address)), QVariant(entry.seen_order),
          QVariant(entry.last_seen), QVariant(entry.is_new)}) {
      row.addBindValue(value);
    }
    if (!row.exec()) return false;
  }
  return transaction.Commit();
}

}  // namespace veltrano
