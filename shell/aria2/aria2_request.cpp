/*
 * Builds the Aria2Request for a decoded list entry and re-points it after redirects, so the cookie
 * header always matches the exact address aria2 will fetch; CanHandToAria2 checks the scheme
 * before any request is made.
 */
#include "shell/aria2/aria2_request.h"

#include <QUrl>
#include <array>

#include "extract/download_address.h"
#include "extract/download_name.h"
#include "shell/browser/cookie_mirror.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// What aria2 downloads; anything else (ed2k:, thunder:, ...) it would take and fail without a word.
constexpr std::array kAria2Schemes = {"http", "https", "ftp", "sftp", "magnet"};

// Parsed from the Latin-1 bytes as an already encoded address, so the ASCII form that
// DownloadAddress gives is taken as it stands rather than encoded again.
QUrl Parsed(const QString& url) { return QUrl::fromEncoded(url.toLatin1()); }

bool IsHttp(const QUrl& url) { return url.scheme() == u"http"_s || url.scheme() == u"https"_s; }

}  // namespace

QString Aria2Address(const Text& address) { return QString::fromLatin1(DownloadAddress(address)); }

// Cookies are looked up only for http and https, so an ftp, sftp or magnet request carries an
// empty header; the magnet flag comes from the same parsed scheme.
Aria2Request Aria2RequestFor(const Text& address, const Text& page, const CookieMirror& cookies) {
  const QString url = Aria2Address(address);
  const QUrl parsed = Parsed(url);
  return {url, QString::fromStdString(DownloadName(address)),
          QString::fromLatin1(RefererAddress(page.bytes())),
          IsHttp(parsed) ? cookies.CookieHeaderFor(parsed) : QString(),
          parsed.scheme() == u"magnet"_s};
}

Aria2Request AtFinalAddress(Aria2Request request, const std::string& final_address,
                            const CookieMirror& cookies) {
  // An empty final address means the redirects could not be followed, so the cookies go and the
  // address stays.
  if (final_address.empty()) {
    request.cookie_header.clear();
    return request;
  }
  request.url = QString::fromLatin1(final_address);
  const QUrl parsed = Parsed(request.url);
  // The header is worked out again for the final address, so a redirect to another host never
  // carries the first host's cookies.
  request.cookie_header = IsHttp(parsed) ? cookies.CookieHeaderFor(parsed) : QString();
  return request;
}

bool CanHandToAria2(const Text& address) {
  // Checks the scheme of the same ASCII address that Aria2Address hands over; an address without a
  // scheme gives an empty scheme, which matches none of the list.
  const QString scheme =
      QUrl::fromEncoded(QByteArray::fromStdString(DownloadAddress(address))).scheme();
  for (const char* known : kAria2Schemes) {
    if (scheme == QLatin1StringView(known)) return true;
  }
  return false;
}

}  // namespace veltrano
