// 保存浏览数据: what the window keeps of browsing when the user turns the setting on, and
// 清除浏览数据, which removes all of it at once.
//
// With the setting on, 最近的转换 is read back at start and written after each conversion, and
// every download aria2 accepts, and every one that completes unrecorded (resumed from an earlier
// run), is recorded (address, page, name, time) so lists can mark it 已发送; the browser's
// profile on disk is chosen at start (MakeBrowserProfile). With it off, nothing here reads or
// writes the store. The setting is read at each use, so a change in 设置 counts at once for the
// conversions and the record, and at the next start for the profile.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <vector>

#include "shell/aria2/aria2_downloads.h"

class QWebEngineProfile;

namespace veltrano {

class Aria2Downloads;
class BrowsingRecord;
class ConversionHistory;
class Settings;

class BrowsingData : public QObject {
  Q_OBJECT

 public:
  // Hooks into `history` and `aria2`; everything given must outlive this object. `profile` is
  // the browser's.
  BrowsingData(BrowsingRecord& record, const Settings& settings, ConversionHistory& history,
               Aria2Downloads& aria2, QWebEngineProfile* profile, QObject* parent);

  // Those of `addresses` (as handed to aria2) already sent; empty while the setting is off.
  QSet<QString> SentAmong(const std::vector<QString>& addresses) const;
  // SentAmong as a lookup for lists, taken when a list is made: empty while the setting is off,
  // so the list shows no marks and offers no 只下载新的.
  SentLookup Lookup() const;

  // Removes the profile on disk, the kept conversions (and this run's) and the record, and says
  // what was removed, in Chinese.
  QString Clear();

 private:
  bool Keeping() const;

  BrowsingRecord& record_;
  const Settings& settings_;
  ConversionHistory& history_;
  QWebEngineProfile* profile_;
};

}  // namespace veltrano
