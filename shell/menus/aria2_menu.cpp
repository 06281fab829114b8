/*
 * Builds the result box's aria2 entries each time the menu opens. Each entry captures its
 * addresses and page at that moment and passes them to Aria2Downloads::Send when triggered. The
 * single-address entry looks up its page in the conversion history through PageOf. The all-entries
 * entry pairs every address aria2 can take from the last list with the newest conversion's page.
 */
#include "shell/menus/aria2_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <vector>

#include "extract/list_entry.h"
#include "shell/aria2/aria2_downloads.h"
#include "shell/aria2/aria2_request.h"
#include "shell/controls/control_access.h"
#include "shell/controls/controls.h"
#include "shell/conversion/conversion_history.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// The page the decoded address `address` was converted from: the newest conversion that showed
// it, else the last one when its list holds it; empty when this run made none.
Text PageOf(const ConversionHistory& history, const Text& address) {
  // The first match wins, so with Recent() newest first the page is that of the latest conversion
  // that gave this address.
  for (const ConversionRecord& record : history.Recent()) {
    if (record.result == address) return record.page_address;
  }
  // With no conversion there is no page to fall back to, and this check keeps front() below from
  // reading an empty list.
  if (history.Recent().empty()) return {};
  for (const ListEntry& entry : history.LastEntries()) {
    if (entry.address == address) return history.Recent().front().page_address;
  }
  return {};
}

}  // namespace

void AddAria2Download(QMenu& menu, const Aria2MenuSources& sources) {
  QAction* download = menu.addAction(QString::fromUtf8(kAria2DownloadCaption));
  download->setObjectName(QString::fromUtf8(kAria2DownloadName));
  // Taken when the menu opens, as 打开下载地址 takes its address.
  const Text address = GetEditText(sources.result_box);
  const bool can = CanHandToAria2(address);
  download->setEnabled(can);
  // The hint shows only for a non-empty address aria2 refuses; an empty box just leaves the entry
  // disabled, with no tooltip.
  if (!can && !address.bytes().empty()) {
    download->setToolTip(QString::fromUtf8(kAria2SchemesHint));
    menu.setToolTipsVisible(true);
  }
  const Aria2Item item{address, PageOf(sources.history, address)};
  // The item is copied into the lambda, so editing the box after the menu opens changes nothing;
  // result_box as context drops the connection if the box is destroyed first.
  QObject::connect(download, &QAction::triggered, &sources.result_box,
                   [&downloads = sources.downloads, item] { downloads.Send({item}); });
}

void AddAria2DownloadAll(QMenu& every, const Aria2MenuSources& sources) {
  every.addSeparator();
  QAction* download = every.addAction(QString::fromUtf8(kAria2DownloadAllCaption));
  download->setObjectName(QString::fromUtf8(kAria2DownloadAllName));
  std::vector<Aria2Item> items;
  const Text page =
      sources.history.Recent().empty() ? Text() : sources.history.Recent().front().page_address;
  for (const ListEntry& entry : sources.history.LastEntries()) {
    if (CanHandToAria2(entry.address)) items.push_back({entry.address, page});
  }
  download->setEnabled(!items.empty());
  QObject::connect(download, &QAction::triggered, &sources.result_box,
                   [&downloads = sources.downloads, items] { downloads.Send(items); });
}

}  // namespace veltrano
