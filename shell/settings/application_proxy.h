// The proxy setting for the browser's engine, which follows Qt's application proxy. With the
// setting empty, Qt's system configuration stands, under which the engine reads the environment's
// proxy variables (http_proxy, https_proxy, all_proxy, no_proxy), as the window's fetches do
// through libcurl.
#pragma once

#include <QNetworkProxy>
#include <QString>

namespace veltrano {

// The application proxy for `setting` (a value SettingProblem accepts for kProxyKey): an HTTP
// proxy for http://, a SOCKS5 proxy for socks5:// and socks5h:// (the engine hands host names to
// a SOCKS5 proxy either way), with the setting's user and password; Qt's default proxy for an
// empty or malformed setting.
QNetworkProxy ApplicationProxyFor(const QString& setting);

// Makes ApplicationProxyFor(setting) the application proxy, or for an empty setting Qt's system
// configuration again. The engine reads it when its profile is made: call before the browser.
void UseProxySetting(const QString& setting);

}  // namespace veltrano
