// The window's own aria2c, for users who have not named an aria2 of their own in the settings.
//
// Started on first use, never before and never through a shell, with umask 077: JSON-RPC on a free
// port of 127.0.0.1 with a random secret (given in a configuration file, not on the command line;
// aria2_files.h says where its files go), downloads into the download folder without ever
// writing into a file it did not start, and unfinished downloads resume at the next start. It is
// called only once it listens on 127.0.0.1 itself; should another program hold the port, it is
// started again on another one. It ends with this object, and on its own should the window's
// process die first.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "shell/aria2/aria2_client.h"
#include "shell/aria2/aria2_files.h"

class QProcess;
class QTemporaryFile;
class QTimer;

namespace veltrano {

// The program started, looked up on PATH.
inline constexpr const char* kAria2Program = "aria2c";

class Aria2Process : public QObject {
  Q_OBJECT

 public:
  // Picks a port on 127.0.0.1 for aria2c's RPC; 0 when none could be had.
  using PortChoice = std::function<quint16()>;

  // `choose_port` defaults to one that nothing listens on at the moment. Removes the secret files
  // left by windows that were killed (RemoveStaleAria2SecretFiles).
  explicit Aria2Process(QObject* parent, PortChoice choose_port = {});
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
  // Ends an aria2c that could not bind its port and starts one on another.
  void Restart(const QString& folder);
  void Settle(const QString& error);

  PortChoice choose_port_;
  QProcess* process_ = nullptr;
  std::unique_ptr<QTemporaryFile> config_;
  QTimer* start_limit_;
  Aria2Endpoint endpoint_;
  Aria2SessionFiles session_;
  bool listening_ = false;
  int attempts_ = 0;
  QByteArray output_;
  std::vector<Ready> waiting_;
};

}  // namespace veltrano
