// CookieMirror: a copy of the embedded browser's cookies, so the Convert action's own fetch sees
// what the browser sees (a login, or an anti-robot gate the browser has passed).
//
// The mirror follows the browser profile's cookie store (added and removed cookies, HttpOnly ones
// included) and hands the cookies out as plain lines for the fetch; libcurl's cookie engine does
// all matching by domain, path, secure flag and expiry. Nothing is written to disk, and cookies
// the fetch receives never come back into the mirror or the browser.
#pragma once

#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QUrl>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "extract/fetch/fetch.h"

class QWebEngineCookieStore;

namespace veltrano {

// `cookie` as one Netscape cookie-file line (domain, subdomains flag, path, secure flag, expiry in
// seconds since 1970 or 0 for a session cookie, name, value; tab-separated), prefixed
// "#HttpOnly_" for an HttpOnly cookie. Empty when the cookie has no name or domain, or when a
// field holds a tab or a line break and so cannot be written as one line.
std::string NetscapeCookieLine(const QNetworkCookie& cookie);

class CookieMirror : public QObject {
  Q_OBJECT

 public:
  // Starts following `store`, which must outlive the mirror, and asks it for the cookies it holds
  // already.
  CookieMirror(QWebEngineCookieStore& store, QObject* parent);

  // Every mirrored cookie as a NetscapeCookieLine, in no particular order; unwritable ones left
  // out.
  std::vector<std::string> CookieLines() const;

  // Gives `fetch` the cookies the browser would consider: every CookieLine, and among them as
  // same_site_cookies every cookie not known to be SameSite=Lax or None (the store does not say,
  // so in practice all): after a redirect to another host, the fetch sends none of them.
  void HandTo(FetchOptions& fetch) const;

  // The "Cookie: name=value; ..." header the browser would send to `address` (matched by domain,
  // path, secure flag and expiry, as QNetworkCookieJar matches), or empty when none matches.
  QString CookieHeaderFor(const QUrl& address) const;

 private:
  // A cookie's identity: a later cookie with the same name, domain and path replaces it.
  using Key = std::tuple<QByteArray, QString, QString>;
  static Key KeyOf(const QNetworkCookie& cookie);

  std::map<Key, QNetworkCookie> cookies_;
};

}  // namespace veltrano
