#include "shell/startup/single_instance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

constexpr int kAnswerTimeoutMs = 2000;
const QByteArray kComeForward = "forward\n";

// A socket in the user's own runtime folder, named after the data folder, so each set of data
// (a test's, another XDG_DATA_HOME) has its own window.
QString ServerName() {
  const QByteArray data =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toUtf8();
  const QString hash = QString::fromLatin1(
      QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16));
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/veltrano-"_s +
         hash;
}

}  // namespace

bool HandOverToRunningWindow() {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  if (!socket.waitForConnected(kAnswerTimeoutMs)) return false;
  socket.write(kComeForward);
  return socket.waitForBytesWritten(kAnswerTimeoutMs);
}

void ListenForLaterStarts(QWidget& window) {
  auto* server = new QLocalServer(&window);
  // Only this user may connect; a socket left by a window that crashed is replaced.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(ServerName());
  if (!server->listen(ServerName())) return;
  QObject::connect(server, &QLocalServer::newConnection, &window, [server, &window] {
    while (QLocalSocket* later = server->nextPendingConnection()) {
      QObject::connect(later, &QLocalSocket::disconnected, later, &QObject::deleteLater);
      window.showNormal();
      window.raise();
      window.activateWindow();
    }
  });
}

}  // namespace veltrano
