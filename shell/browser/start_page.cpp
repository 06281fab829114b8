#include "shell/browser/start_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>
#include <utility>

#include "shell/browser/address_bar.h"
#include "shell/browser/html_viewer.h"
#include "shell/controls/qt_text.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// The form's field, as start.html names it, and the page's function that fills the list.
const QString kSiteField = u"site"_s;
const QString kShowSites = u"showSites(%1);"_s;

QUrl StartAddress(const HtmlViewer& viewer) {
  return TextToUrl(viewer.ViewerSettings().start_address);
}

bool IsStartPage(const HtmlViewer& viewer, const QUrl& address) {
  const QUrl start = StartAddress(viewer);
  return !start.isEmpty() && address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) == start;
}

// "http://host:port/" of `page`, or an empty string for an address without a host.
QString SiteOf(const Text& page) {
  const QUrl url = TextToUrl(page);
  if (url.host().isEmpty()) return {};
  return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                      QUrl::RemoveFragment)
             .toString(QUrl::FullyEncoded) +
         u'/';
}

}  // namespace

bool OpenSiteFromStartPage(HtmlViewer& viewer, const QUrl& request) {
  if (!IsStartPage(viewer, request) || !IsStartPage(viewer, viewer.url())) return false;
  const QUrlQuery query(request);
  if (!query.hasQueryItem(kSiteField)) return false;
  // A form writes a space as "+" and a typed "+" as "%2B".
  QString typed = query.queryItemValue(kSiteField, QUrl::FullyEncoded);
  typed = QUrl::fromPercentEncoding(typed.replace(u'+', u"%20"_s).toLatin1());
  // The navigation is being decided: the site's own one starts once it is over.
  QTimer::singleShot(0, &viewer,
                     [&viewer, site = QStringToText(typed)] { OpenTypedAddress(viewer, site); });
  return true;
}

void ListConvertedSites(HtmlViewer& viewer, ConvertedPages converted) {
  QObject::connect(&viewer, &QWebEngineView::loadFinished, &viewer,
                   [&viewer, converted = std::move(converted)](bool ok) {
                     if (!ok || !IsStartPage(viewer, viewer.url())) return;
                     QJsonArray sites;
                     for (const Text& page : converted()) {
                       const QString site = SiteOf(page);
                       if (!site.isEmpty() && !sites.contains(site)) sites.append(site);
                     }
                     const QString list =
                         QString::fromUtf8(QJsonDocument(sites).toJson(QJsonDocument::Compact));
                     viewer.page()->runJavaScript(kShowSites.arg(list));
                   });
}

}  // namespace veltrano
