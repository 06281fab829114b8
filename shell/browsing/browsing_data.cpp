/*
 * Ties the keep-browsing-data setting to the conversion history, aria2's signals and the browsing
 * record. The constructor loads the kept conversions once and installs hooks that each test
 * Keeping() when they run, so turning the setting on or off needs no reconnection. Clear wipes the
 * profile on disk and the record independently, forgets this run's history, and builds a summary
 * of counts and failures.
 */
#include "shell/browsing/browsing_data.h"

#include <QDateTime>

#include "shell/aria2/aria2_downloads.h"
#include "shell/aria2/aria2_request.h"
#include "shell/browser/browser_profile.h"
#include "shell/conversion/conversion_history.h"
#include "shell/settings/settings.h"
#include "shell/store/browsing_record.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kCleared =
    u"已清除浏览数据：浏览器的 Cookie、网站存储和缓存，%1 条最近的转换，%2 条发送记录"_s;
const QString kClearFailed = u"；但有些数据未能删除：%1"_s;
const QString kProfilePart = u"浏览器资料"_s;
const QString kRecordPart = u"转换和发送记录"_s;

}  // namespace

BrowsingData::BrowsingData(BrowsingRecord& record, const Settings& settings,
                           ConversionHistory& history, Aria2Downloads& aria2,
                           QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), record_(record), settings_(settings), history_(history), profile_(profile) {
  // Kept conversions are read back only here: with the setting off at start, turning it on later
  // restores nothing.
  if (Keeping()) history.Restore(record.Recent());
  history.SetKeeper([this](const std::deque<ConversionRecord>& recent) {
    if (Keeping()) record_.KeepRecent(recent);
  });
  connect(&aria2, &Aria2Downloads::Accepted, this, [this](const std::vector<Aria2Request>& accepted) {
    if (!Keeping()) return;
    // One time stamp serves the whole batch aria2 accepted together.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<SentDownload> sent;
    for (const Aria2Request& request : accepted) {
      sent.push_back({request.url, request.referer, request.name, now});
    }
    record_.RecordSent(sent);
  });
  // A download resumed from an earlier run, or sent while the setting was off, is recorded once
  // it completes; one recorded when it was sent is not recorded twice.
  connect(&aria2, &Aria2Downloads::Completed, this, [this](const Aria2Request& completed) {
    if (!Keeping() || !record_.SentAmong({completed.url}).isEmpty()) return;
    record_.RecordSent({{completed.url, completed.referer, completed.name,
                         QDateTime::currentDateTimeUtc()}});
  });
}

bool BrowsingData::Keeping() const { return settings_.values().keep_browsing_data; }

QSet<QString> BrowsingData::SentAmong(const std::vector<QString>& addresses) const {
  return Keeping() ? record_.SentAmong(addresses) : QSet<QString>();
}

SentLookup BrowsingData::Lookup() const {
  // Keeping() is read once, when the lookup is taken; the returned function captures this and
  // skips that check, so a list made with the setting on keeps its marks after it is turned off.
  if (!Keeping()) return {};
  return [this](const std::vector<QString>& addresses) { return record_.SentAmong(addresses); };
}

QString BrowsingData::Clear() {
  const bool profile_cleared = ClearProfileOnDisk(profile_);
  const std::optional<ClearedRecord> cleared = record_.Clear();
  // This run's conversions go too: with the setting on they are the kept ones.
  history_.ForgetRecent();
  // A failed record clear gives nullopt, counted as 0. For example, 3 conversions, 5 sent and a
  // failed profile clear give both counts, then kClearFailed naming kProfilePart.
  QString said = kCleared.arg(cleared ? cleared->conversions : 0).arg(cleared ? cleared->sent : 0);
  QStringList failed;
  if (!profile_cleared) failed << kProfilePart;
  if (!cleared) failed << kRecordPart;
  if (!failed.isEmpty()) said += kClearFailed.arg(failed.join(u'、'));
  return said;
}

}  // namespace veltrano
