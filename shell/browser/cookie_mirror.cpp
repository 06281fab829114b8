#include "shell/browser/cookie_mirror.h"

#include <QDateTime>
#include <QNetworkCookieJar>
#include <QWebEngineCookieStore>
#include <string_view>
#include <utility>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// libcurl's marker for an HttpOnly cookie in a cookie-file line.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::string_view kTrue = "TRUE";
constexpr std::string_view kFalse = "FALSE";

bool FitsOnOneField(const QByteArray& field) {
  return !field.contains('\t') && !field.contains('\r') && !field.contains('\n');
}

}  // namespace

std::string NetscapeCookieLine(const QNetworkCookie& cookie) {
  const QByteArray domain = cookie.domain().toUtf8();
  const QByteArray path = cookie.path().isEmpty() ? QByteArray("/") : cookie.path().toUtf8();
  const QByteArray name = cookie.name();
  const QByteArray value = cookie.value();
  if (domain.isEmpty() || name.isEmpty()) return {};
  for (const QByteArray* field : {&domain, &path, &name, &value}) {
    if (!FitsOnOneField(*field)) return {};
  }
  // The browser writes a cookie that also serves subdomains with a leading dot, a host-only one
  // without; libcurl reads the same convention from the flag.
  const bool subdomains = domain.startsWith('.');
  const long long expiry =
      cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
  std::string line;
  if (cookie.isHttpOnly()) line += kHttpOnlyPrefix;
  line += domain.toStdString();
  line += '\t';
  line += subdomains ? kTrue : kFalse;
  line += '\t';
  line += path.toStdString();
  line += '\t';
  line += cookie.isSecure() ? kTrue : kFalse;
  line += '\t';
  line += std::to_string(expiry);
  line += '\t';
  line += name.toStdString();
  line += '\t';
  line += value.toStdString();
  return line;
}

CookieMirror::CookieMirror(QWebEngineCookieStore& store, QObject* parent) : QObject(parent) {
  connect(&store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
    cookies_.insert_or_assign(KeyOf(cookie), cookie);
  });
  connect(&store, &QWebEngineCookieStore::cookieRemoved, this,
          [this](const QNetworkCookie& cookie) { cookies_.erase(KeyOf(cookie)); });
  // Cookies the store held before the mirror existed arrive as cookieAdded too.
  store.loadAllCookies();
}

std::vector<std::string> CookieMirror::CookieLines() const {
  FetchOptions fetch;
  HandTo(fetch);
  return std::move(fetch.cookies);
}

void CookieMirror::HandTo(FetchOptions& fetch) const {
  fetch.cookies.clear();
  fetch.same_site_cookies.clear();
  fetch.cookies.reserve(cookies_.size());
  for (const auto& [key, cookie] : cookies_) {
    std::string line = NetscapeCookieLine(cookie);
    if (line.empty()) continue;
    // The engine's store hands cookies on without their SameSite attribute, so a cookie whose
    // policy is not known to allow cross-site requests is kept as strictly as a Strict one.
    const QNetworkCookie::SameSite policy = cookie.sameSitePolicy();
    if (policy != QNetworkCookie::SameSite::Lax && policy != QNetworkCookie::SameSite::None) {
      fetch.same_site_cookies.push_back(line);
    }
    fetch.cookies.push_back(std::move(line));
  }
}

QString CookieMirror::CookieHeaderFor(const QUrl& address) const {
  QNetworkCookieJar jar;
  for (const auto& [key, cookie] : cookies_) jar.insertCookie(cookie);
  QStringList pairs;
  for (const QNetworkCookie& cookie : jar.cookiesForUrl(address)) {
    pairs.append(QString::fromUtf8(cookie.name() + '=' + cookie.value()));
  }
  return pairs.isEmpty() ? QString() : u"Cookie: "_s + pairs.join(u"; "_s);
}

CookieMirror::Key CookieMirror::KeyOf(const QNetworkCookie& cookie) {
  return {cookie.name(), cookie.domain(), cookie.path()};
}

}  // namespace veltrano
