/*
 * Sends aria2 JSON-RPC requests as HTTP POSTs and turns each answer into an Aria2Reply for the
 * caller's callback. Call and MultiCall build the body and put "token:<secret>" first in each
 * parameter list when a secret is set, then hand it to Send. Send posts with no proxy and a
 * transfer limit of kAria2CallLimit. When the reply finishes it is sorted into a refusal, a
 * timeout, a network error, an answer that is not aria2's, or a result.
 */
#include "shell/aria2/aria2_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kNoAnswer = u"aria2 RPC 地址 %1 没有应答：%2"_s;
const QString kRefused = u"aria2 拒绝了请求：%1"_s;
const QString kNotAria2 = u"%1 的应答不是 aria2 的 JSON-RPC 应答。"_s;
const QString kTimedOut = u"%1 秒内没有应答"_s;
constexpr const char* kTokenPrefix = "token:";
constexpr const char* kMultiCall = "system.multicall";

QJsonArray WithToken(const QString& secret, QJsonArray params) {
  // With secret "s", params [a] become ["token:s", a].
  if (!secret.isEmpty()) params.prepend(QString::fromLatin1(kTokenPrefix) + secret);
  return params;
}

QJsonObject Request(const QString& method, const QJsonArray& params) {
  return {{u"jsonrpc"_s, u"2.0"_s},
          {u"id"_s, u"veltrano"_s},
          {u"method"_s, method},
          {u"params"_s, params}};
}

}  // namespace

QString Aria2NoAnswerText(const QUrl& rpc, const QString& reason) {
  return kNoAnswer.arg(rpc.toDisplayString(QUrl::RemoveUserInfo), reason);
}

QString Aria2RefusedText(const QString& message) { return kRefused.arg(message); }

Aria2Client::Aria2Client(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {
  // The secret travels in the body: it goes to the aria2 the user named and nowhere else.
  network_->setProxy(QNetworkProxy::NoProxy);
}

void Aria2Client::Call(const Aria2Endpoint& endpoint, const QString& method, QJsonArray params,
                       QObject* context, Done done) {
  Send(endpoint.rpc, Request(method, WithToken(endpoint.secret, std::move(params))), context,
       std::move(done));
}

void Aria2Client::MultiCall(const Aria2Endpoint& endpoint, const std::vector<Aria2Call>& calls,
                            QObject* context, Done done) {
  QJsonArray list;
  for (const auto& [method, params] : calls) {
    list.append(
        QJsonObject{{u"methodName"_s, method}, {u"params"_s, WithToken(endpoint.secret, params)}});
  }
  QJsonArray params;
  params.append(list);  // one parameter: the list of calls
  Send(endpoint.rpc, Request(QString::fromLatin1(kMultiCall), params), context, std::move(done));
}

void Aria2Client::Send(const QUrl& rpc, const QJsonValue& body, QObject* context, Done done) {
  QNetworkRequest request(rpc);
  request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
  // Qt cancels a transfer that makes no progress for this many milliseconds, which is why
  // OperationCanceledError below is reported as a timeout.
  request.setTransferTimeout(static_cast<int>(kAria2CallLimit.count()));
  QNetworkReply* reply =
      network_->post(request, QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
  // The reply deletes itself once it has finished; the handler below is tied to context, so it
  // never runs if context is destroyed first.
  connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  connect(reply, &QNetworkReply::finished, context, [reply, rpc, done = std::move(done)] {
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    // aria2 answers a refused call (a wrong secret among others) with an HTTP error status and
    // a JSON-RPC error object; its message is the useful part.
    const QJsonObject error = answer.value(u"error"_s).toObject();
    // The JSON error is checked before the network error, so aria2's own message is shown rather
    // than the HTTP status that comes with it.
    if (!error.isEmpty()) {
      done({{}, Aria2RefusedText(error.value(u"message"_s).toString())});
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
      // 5000 ms is shown as 5 seconds.
      done({{}, Aria2NoAnswerText(rpc, kTimedOut.arg(kAria2CallLimit.count() / 1000))});
    } else if (reply->error() != QNetworkReply::NoError) {
      done({{}, Aria2NoAnswerText(rpc, reply->errorString())});
    } else if (!answer.contains(u"result"_s)) {
      // No result key, or a body that is not a JSON object, counts as an answer that is not
      // aria2's.
      done({{}, kNotAria2.arg(rpc.toDisplayString(QUrl::RemoveUserInfo))});
    } else {
      done({answer.value(u"result"_s), {}});
    }
  });
}

}  // namespace veltrano
