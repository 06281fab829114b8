#include "shell/settings/application_proxy.h"

#include <QNetworkProxyFactory>
#include <QUrl>

namespace veltrano {

using namespace Qt::StringLiterals;

QNetworkProxy ApplicationProxyFor(const QString& setting) {
  const QUrl url(setting, QUrl::StrictMode);
  if (setting.isEmpty() || !url.isValid() || url.port() <= 0) return {};
  const QNetworkProxy::ProxyType type =
      url.scheme() == u"http"_s ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy;
  return QNetworkProxy(type, url.host(), static_cast<quint16>(url.port()),
                       url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
}

void UseProxySetting(const QString& setting) {
  // Setting an application proxy turns Qt's system configuration off, and with it the engine's
  // reading of the environment; an empty setting must turn it back on.
  const QNetworkProxy proxy = ApplicationProxyFor(setting);
  QNetworkProxy::setApplicationProxy(proxy);
  if (proxy.type() == QNetworkProxy::DefaultProxy) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
  }
}

}  // namespace veltrano
