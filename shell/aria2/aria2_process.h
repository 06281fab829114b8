// The window's own aria2c, for users who have not named an aria2 of their own in the settings.
//
// Started on first use, never before and never through a shell: JSON-RPC on a free loopback port
// with a random secret (given in a configuration file of mode 0600, not on the command line, so
// other users cannot read it), downloads into the download folder, and a session file in the
// user's data folder with --continue, so unfinished downloads resume at the next start. It ends
// with this object, and on its own should the window's process die first.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "shell/aria2/aria2_client.h"

class QProcess;
class QTemporaryFile;
class QTimer;

namespace veltrano {

// The program started, looked up on PATH.
inline constexpr const char* kAria2Program = "aria2c";

class Aria2Process : public QObject {
  Q_OBJECT

 public:
  explicit Aria2Process(QObject* parent);
  // Stops aria2c, giving it a moment to write its session.
  ~Aria2Process() override;

  // The endpoint once aria2c listens, or the reason it does not (error, in Chinese).
  using Ready = std::function<void(const Aria2Endpoint& endpoint, const QString& error)>;

  // Calls `ready` on the event loop once aria2c answers: at once when it runs already, else
  // after starting it with `folder` as its download folder (waiting at most kAria2CallLimit).
  // A start that failed is tried again on the next call, not before.
  void WhenReady(const QString& folder, Ready ready);

 private:
  void Start(const QString& folder);
  void Settle(const QString& error);

  QProcess* process_ = nullptr;
  std::unique_ptr<QTemporaryFile> config_;
  QTimer* start_limit_;
  Aria2Endpoint endpoint_;
  bool listening_ = false;
  QByteArray output_;
  std::vector<Ready> waiting_;
};

}  // namespace veltrano
