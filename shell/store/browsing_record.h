// What the store keeps of browsing when the user has asked for it (保存浏览数据): the last
// conversions of 最近的转换, and a record of every download handed to aria2 (address, page, name,
// time), so lists can mark what was already sent. Nothing here is written unless the caller
// decides the setting is on; Clear removes all of it. Every value is a bound parameter.
#pragma once

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "shell/conversion/conversion_history.h"

namespace veltrano {

// The record keeps at most this many hand-offs; the oldest go first.
inline constexpr std::size_t kMaxSentRecords = 100000;

struct SentDownload {
  QString address;  // as handed to aria2: pure ASCII
  QString page;     // the referer handed with it; may be empty
  QString name;     // the file name handed with it; may be empty
  QDateTime when;
};

struct ClearedRecord {
  std::size_t conversions = 0;
  std::size_t sent = 0;
};

class BrowsingRecord {
 public:
  // Works on `database` (an open StoreFile's), which must outlive this object.
  explicit BrowsingRecord(QSqlDatabase database);

  // Adds `downloads` in one transaction, then drops the oldest beyond kMaxSentRecords. False
  // when nothing was written.
  bool RecordSent(const std::vector<SentDownload>& downloads);
  // Those of `addresses` the record holds.
  QSet<QString> SentAmong(const std::vector<QString>& addresses) const;

  // Replaces the kept conversions with `recent`, newest first. False when nothing was written.
  bool KeepRecent(const std::deque<ConversionRecord>& recent);
  // The kept conversions, newest first.
  std::vector<ConversionRecord> Recent() const;

  // Removes the kept conversions and the whole record, and says how many of each went; none
  // when nothing could be removed.
  std::optional<ClearedRecord> Clear();

 private:
  QSqlDatabase database_;
};

}  // namespace veltrano
