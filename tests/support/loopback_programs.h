// aria2c for the window's tests, started on 127.0.0.1 at a port the system picks, with JSON-RPC
// and a secret, and stopped with its object.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTest>
#include <chrono>
#include <string>

namespace veltrano::test {

inline constexpr std::chrono::milliseconds kProgramStartLimit{20000};

// A program that prints a line once it serves; stopped (and waited for) with the object.
class LoopbackProgram {
 public:
  // Starts `program` with `arguments` and waits until its merged output holds `ready`. Check
  // ok() for the outcome.
  LoopbackProgram(const QString& program, const QStringList& arguments, const QByteArray& ready) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    ok_ = QTest::qWaitFor(
        [&] {
          output_ += process_.readAll();
          return output_.contains(ready) || process_.state() == QProcess::NotRunning;
        },
        static_cast<int>(kProgramStartLimit.count()));
    ok_ = ok_ && output_.contains(ready);
  }
  ~LoopbackProgram() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }
  LoopbackProgram(const LoopbackProgram&) = delete;
  LoopbackProgram& operator=(const LoopbackProgram&) = delete;

  bool ok() const { return ok_; }
  // What the program printed so far.
  const QByteArray& output() const { return output_; }

 private:
  QProcess process_;
  QByteArray output_;
  bool ok_ = false;
};

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
inline quint16 FreeLoopbackPort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// aria2c with JSON-RPC on a free loopback port and the secret `secret`, saving into `folder`.
class Aria2Daemon {
 public:
  Aria2Daemon(const QString& secret, const QString& folder)
      : port_(FreeLoopbackPort()),
        program_(QStringLiteral("aria2c"),
                 {QStringLiteral("--enable-rpc"), QStringLiteral("--rpc-listen-port=%1").arg(port_),
                  QStringLiteral("--rpc-secret=") + secret, QStringLiteral("--dir=") + folder,
                  QStringLiteral("--stop-with-process=%1").arg(QCoreApplication::applicationPid()),
                  QStringLiteral("--enable-color=false")},
                 "RPC: listening on TCP port") {}
  bool ok() const { return program_.ok(); }
  QString RpcAddress() const { return QStringLiteral("http://127.0.0.1:%1/jsonrpc").arg(port_); }

 private:
  quint16 port_;
  LoopbackProgram program_;
};

}  // namespace veltrano::test
