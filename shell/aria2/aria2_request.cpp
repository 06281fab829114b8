#include "shell/aria2/aria2_request.h"

#include <QUrl>
#include <array>

#include "extract/download_address.h"
#include "extract/download_name.h"
#include "shell/browser/cookie_mirror.h"

namespace veltrano {

using namespace Qt::StringLiterals;

namespace {

// What aria2 downloads; anything else (ed2k:, thunder:, ...) it would take and fail without a word.
constexpr std::array kAria2Schemes = {"http", "https", "ftp", "sftp", "magnet"};

}  // namespace

QString Aria2Address(const Text& address) { return QString::fromLatin1(DownloadAddress(address)); }

Aria2Request Aria2RequestFor(const Text& address, const Text& page, const CookieMirror& cookies) {
  const QString url = Aria2Address(address);
  const QUrl parsed = QUrl::fromEncoded(url.toLatin1());
  const bool http = parsed.scheme() == u"http"_s || parsed.scheme() == u"https"_s;
  return {url, QString::fromStdString(DownloadName(address)),
          QString::fromLatin1(RefererAddress(page.bytes())),
          http ? cookies.CookieHeaderFor(parsed) : QString()};
}

bool CanHandToAria2(const Text& address) {
  const QString scheme =
      QUrl::fromEncoded(QByteArray::fromStdString(DownloadAddress(address))).scheme();
  for (const char* known : kAria2Schemes) {
    if (scheme == QLatin1StringView(known)) return true;
  }
  return false;
}

}  // namespace veltrano
