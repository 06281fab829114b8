#include "shell/menus/aria2_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QUrl>
#include <vector>

#include "extract/download_address.h"
#include "extract/download_name.h"
#include "extract/list_entry.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/controls/control_access.h"
#include "shell/controls/controls.h"
#include "shell/controls/text_conversion.h"
#include "shell/conversion/conversion_history.h"
#include "shell/desktop/aria2_downloads.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// The page the decoded address `address` was converted from: the newest conversion that showed
// it, else the last one when its list holds it; empty when this run made none.
Text PageOf(const ConversionHistory& history, const Text& address) {
  for (const ConversionRecord& record : history.Recent()) {
    if (record.result == address) return record.page_address;
  }
  if (history.Recent().empty()) return {};
  for (const ListEntry& entry : history.LastEntries()) {
    if (entry.address == address) return history.Recent().front().page_address;
  }
  return {};
}

}  // namespace

Aria2Request Aria2RequestFor(const Text& address, const Text& page, const CookieMirror& cookies) {
  const QString url = QString::fromLatin1(DownloadAddress(address));
  const QUrl parsed = QUrl::fromEncoded(url.toLatin1());
  const bool http = parsed.scheme() == u"http"_s || parsed.scheme() == u"https"_s;
  return {url, QString::fromStdString(DownloadName(address)),
          TextToUrl(page).toString(QUrl::FullyEncoded),
          http ? cookies.CookieHeaderFor(parsed) : QString()};
}

bool HasDownloadScheme(const Text& address) {
  return !QUrl::fromEncoded(QByteArray::fromStdString(DownloadAddress(address))).scheme().isEmpty();
}

void AddAria2Download(QMenu& menu, const Aria2MenuSources& sources) {
  QAction* download = menu.addAction(QString::fromUtf8(kAria2DownloadCaption));
  download->setObjectName(QString::fromUtf8(kAria2DownloadName));
  // Taken when the menu opens, as 打开下载地址 takes its address.
  const Text address = GetEditText(sources.result_box);
  download->setEnabled(HasDownloadScheme(address));
  const Aria2Request request =
      Aria2RequestFor(address, PageOf(sources.history, address), sources.cookies);
  QObject::connect(download, &QAction::triggered, &sources.result_box,
                   [&downloads = sources.downloads, request] { downloads.Add({request}); });
}

void AddAria2DownloadAll(QMenu& every, const Aria2MenuSources& sources) {
  every.addSeparator();
  QAction* download = every.addAction(QString::fromUtf8(kAria2DownloadAllCaption));
  download->setObjectName(QString::fromUtf8(kAria2DownloadAllName));
  std::vector<Aria2Request> requests;
  const Text page =
      sources.history.Recent().empty() ? Text() : sources.history.Recent().front().page_address;
  for (const ListEntry& entry : sources.history.LastEntries()) {
    if (HasDownloadScheme(entry.address)) {
      requests.push_back(Aria2RequestFor(entry.address, page, sources.cookies));
    }
  }
  download->setEnabled(!requests.empty());
  QObject::connect(download, &QAction::triggered, &sources.result_box,
                   [&downloads = sources.downloads, requests] { downloads.Add(requests); });
  if (!sources.sent) return;
  std::vector<QString> addresses;
  for (const Aria2Request& request : requests) addresses.push_back(request.url);
  const QSet<QString> sent = sources.sent(addresses);
  std::vector<Aria2Request> fresh;
  for (const Aria2Request& request : requests) {
    if (!sent.contains(request.url)) fresh.push_back(request);
  }
  QAction* download_new = every.addAction(QString::fromUtf8(kAria2DownloadNewCaption));
  download_new->setObjectName(QString::fromUtf8(kAria2DownloadNewName));
  download_new->setEnabled(!fresh.empty());
  QObject::connect(download_new, &QAction::triggered, &sources.result_box,
                   [&downloads = sources.downloads, fresh] { downloads.Add(fresh); });
}

}  // namespace veltrano
