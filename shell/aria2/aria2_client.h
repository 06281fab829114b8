// A JSON-RPC client for aria2 over HTTP (Qt Network): never blocks the window, gives up after
// kAria2CallLimit, and words every failure in one short Chinese sentence. Nothing is retried.
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace veltrano {

inline constexpr std::chrono::milliseconds kAria2CallLimit{5000};

// One aria2 to talk to: its JSON-RPC address and its secret token (may be empty).
struct Aria2Endpoint {
  QUrl rpc;
  QString secret;
};

// The outcome of one call: its result, or why there is none.
struct Aria2Reply {
  QJsonValue result;  // undefined on failure
  QString error;      // empty on success; else one sentence in Chinese, with aria2's own text
  bool ok() const { return error.isEmpty(); }
};

// One method call of a system.multicall: the method's name and its parameters, without the token.
using Aria2Call = std::pair<QString, QJsonArray>;

// The words for an aria2 that the window could not reach at `rpc`, with Qt's reason.
QString Aria2NoAnswerText(const QUrl& rpc, const QString& reason);
// The words for a call that aria2 refused, with aria2's own message (e.g. "Unauthorized").
QString Aria2RefusedText(const QString& message);

class Aria2Client : public QObject {
  Q_OBJECT

 public:
  explicit Aria2Client(QObject* parent);

  using Done = std::function<void(const Aria2Reply&)>;

  // Calls `method` with "token:<secret>" put before `params`. `done` runs once, on the event
  // loop, unless `context` is destroyed first.
  void Call(const Aria2Endpoint& endpoint, const QString& method, QJsonArray params,
            QObject* context, Done done);

  // All of `calls` in one system.multicall, the token put before each one's parameters. The
  // result is aria2's array: per call, [result] or a fault object {"code", "message"}.
  void MultiCall(const Aria2Endpoint& endpoint, const std::vector<Aria2Call>& calls,
                 QObject* context, Done done);

 private:
  void Send(const QUrl& rpc, const QJsonValue& body, QObject* context, Done done);

  QNetworkAccessManager* network_;
};

}  // namespace veltrano
