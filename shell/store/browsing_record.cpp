/*
 * Stores the browsing record on a shared SQL database: download hand-offs go in sent_download and
 * recent conversions in recent_conversion. Each write runs in a StoreTransaction and returns false
 * before Commit when any statement fails. Clear empties both tables and then truncates the WAL.
 */
#include "shell/store/browsing_record.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <utility>

#include "shell/store/store_sql.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// The rows `query` removed; it has just run.
std::size_t Removed(const QSqlQuery& query) {
  // numRowsAffected gives -1 when the count is unknown. Clamping it to 0 keeps the cast to size_t
  // from wrapping to a huge number.
  return static_cast<std::size_t>(std::max(0, query.numRowsAffected()));
}

}  // namespace

BrowsingRecord::BrowsingRecord(QSqlDatabase database) : database_(std::move(database)) {}

bool BrowsingRecord::RecordSent(const std::vector<SentDownload>& downloads) {
  StoreTransaction transaction(database_);
  QSqlQuery add(database_);
  // coalesce stores '' instead of NULL when the page or name is bound as a null QString.
  add.prepare(
      u"INSERT INTO sent_download (address, page, name, sent)"
      " VALUES (?, coalesce(?, ''), coalesce(?, ''), ?)"_s);
  if (!transaction.Began()) return false;
  for (const SentDownload& download : downloads) {
    add.addBindValue(download.address);
    add.addBindValue(download.page);
    add.addBindValue(download.name);
    add.addBindValue(download.when.toSecsSinceEpoch());
    if (!add.exec()) return false;
  }
  QSqlQuery trim(database_);
  // Keeps the ids within kMaxSentRecords of the largest. For example, with max(id) 100050 and a
  // bound of 100000, ids up to 50 go. Gaps in the ids leave fewer rows than the bound.
  trim.prepare(u"DELETE FROM sent_download WHERE id <= (SELECT max(id) FROM sent_download) - ?"_s);
  trim.addBindValue(static_cast<qint64>(kMaxSentRecords));
  return trim.exec() && transaction.Commit();
}

QSet<QString> BrowsingRecord::SentAmong(const std::vector<QString>& addresses) const {
  QSet<QString> sent;
  QSqlQuery query(database_);
  // Prepared once and run for each address in turn. LIMIT 1 stops at the first match.
  query.prepare(u"SELECT 1 FROM sent_download WHERE address = ? LIMIT 1"_s);
  for (const QString& address : addresses) {
    query.addBindValue(address);
    if (query.exec() && query.next()) sent.insert(address);
  }
  return sent;
}

bool BrowsingRecord::KeepRecent(const std::deque<ConversionRecord>& recent) {
  StoreTransaction transaction(database_);
  QSqlQuery clear(database_);
  // Every row is deleted first, in the same transaction, so position equals the deque index, with
  // 0 the newest.
  if (!transaction.Began() || !clear.exec(u"DELETE FROM recent_conversion"_s)) return false;
  QSqlQuery add(database_);
  add.prepare(u"INSERT INTO recent_conversion (position, page, result) VALUES (?, ?, ?)"_s);
  for (std::size_t i = 0; i < recent.size(); ++i) {
    add.addBindValue(static_cast<qint64>(i));
    add.addBindValue(Blob(recent[i].page_address));
    add.addBindValue(Blob(recent[i].result));
    if (!add.exec()) return false;
  }
  return transaction.Commit();
}

std::vector<ConversionRecord> BrowsingRecord::Recent() const {
  std::vector<ConversionRecord> recent;
  QSqlQuery query(database_);
  if (!query.exec(u"SELECT page, result FROM recent_conversion ORDER BY position"_s)) {
    return recent;
  }
  while (query.next()) recent.push_back({FromBlob(query.value(0)), FromBlob(query.value(1))});
  return recent;
}

std::optional<ClearedRecord> BrowsingRecord::Clear() {
  StoreTransaction transaction(database_);
  QSqlQuery conversions(database_);
  QSqlQuery sent(database_);
  if (!transaction.Began() || !conversions.exec(u"DELETE FROM recent_conversion"_s) ||
      !sent.exec(u"DELETE FROM sent_download"_s)) {
    return std::nullopt;
  }
  // Both counts are read before Commit, while the two queries still hold their results.
  const ClearedRecord cleared{Removed(conversions), Removed(sent)};
  if (!transaction.Commit()) return std::nullopt;
  // The removed rows' old pages stay in the WAL until a checkpoint copies the database over them
  // (deleted content is zeroed: secure_delete); truncating it leaves nothing of them behind.
  QSqlQuery checkpoint(database_);
  // A failed checkpoint is not reported; the rows are already gone.
  checkpoint.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
  return cleared;
}

}  // namespace veltrano
