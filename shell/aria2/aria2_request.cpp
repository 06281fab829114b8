#include "shell/aria2/aria2_request.h"

#include <QUrl>

#include "extract/download_address.h"
#include "extract/download_name.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/controls/text_conversion.h"

namespace veltrano {

using namespace Qt::StringLiterals;

QString Aria2Address(const Text& address) { return QString::fromLatin1(DownloadAddress(address)); }

Aria2Request Aria2RequestFor(const Text& address, const Text& page, const CookieMirror& cookies) {
  const QString url = Aria2Address(address);
  const QUrl parsed = QUrl::fromEncoded(url.toLatin1());
  const bool http = parsed.scheme() == u"http"_s || parsed.scheme() == u"https"_s;
  return {url, QString::fromStdString(DownloadName(address)),
          TextToUrl(page).toString(QUrl::FullyEncoded),
          http ? cookies.CookieHeaderFor(parsed) : QString()};
}

bool CanHandToAria2(const Text& address) {
  return !QUrl::fromEncoded(QByteArray::fromStdString(DownloadAddress(address))).scheme().isEmpty();
}

}  // namespace veltrano
