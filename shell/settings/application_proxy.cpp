#include "shell/settings/application_proxy.h"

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
  QNetworkProxy::setApplicationProxy(ApplicationProxyFor(setting));
}

}  // namespace veltrano
