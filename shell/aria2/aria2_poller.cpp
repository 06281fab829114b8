/*
 * Follow adds rows and starts the timer, and each timeout runs Poll. Poll drops destroyed rows,
 * groups those still Following by aria2 (address and secret), and sends one multicall of
 * aria2.tellStatus per aria2 that is not in asking_. The reply hands each result to its row by
 * position: Show, Lose, or NoAnswer when the call failed. Once no row follows, the timer stops
 * until the next Follow.
 */
#include "shell/aria2/aria2_poller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <map>
#include <utility>

#include "shell/aria2/aria2_client.h"
#include "shell/aria2/aria2_row.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// The newline keeps an address apart from its secret, so one address with two secrets counts as
// two aria2s.
QString EndpointKey(const Aria2Endpoint& endpoint) {
  return endpoint.rpc.toString() + u'\n' + endpoint.secret;
}

}  // namespace

Aria2Poller::Aria2Poller(Aria2Client& client, QObject* parent)
    : QObject(parent), client_(client), timer_(new QTimer(this)) {
  timer_->setInterval(kAria2PollInterval);
  connect(timer_, &QTimer::timeout, this, &Aria2Poller::Poll);
}

void Aria2Poller::Follow(Aria2Row* row) {
  rows_.emplace_back(row);
  if (timer_->isActive()) return;
  timer_->start();
  // A new row shows its state at once rather than after a whole interval.
  QTimer::singleShot(0, this, &Aria2Poller::Poll);
}

void Aria2Poller::Poll() {
  std::erase_if(rows_, [](const QPointer<Aria2Row>& row) { return row == nullptr; });
  std::map<QString, std::vector<QPointer<Aria2Row>>> by_endpoint;
  for (const QPointer<Aria2Row>& row : rows_) {
    if (row->Following()) by_endpoint[EndpointKey(row->Download().endpoint)].push_back(row);
  }
  // Clearing also drops rows that no longer Follow, so they are never asked again.
  if (by_endpoint.empty()) {
    rows_.clear();
    timer_->stop();
    return;
  }
  for (auto& [key, rows] : by_endpoint) {
    // A key still in asking_ is skipped this tick; its rows are asked again on a later tick.
    if (!asking_.insert(key).second) continue;
    std::vector<Aria2Call> calls;
    calls.reserve(rows.size());
    for (const QPointer<Aria2Row>& row : rows) {
      calls.push_back({u"aria2.tellStatus"_s, {row->Download().gid, Aria2StatusKeys()}});
    }
    const Aria2Endpoint endpoint = rows.front()->Download().endpoint;
    client_.MultiCall(
        endpoint, calls, this, [this, key, rows = std::move(rows)](const Aria2Reply& reply) {
          asking_.erase(key);
          const QJsonArray results = reply.result.toArray();
          // Results come in call order, so result i belongs to rows[i]; a row destroyed meanwhile
          // is null.
          for (std::size_t i = 0; i < rows.size(); ++i) {
            Aria2Row* row = rows[i];
            if (row == nullptr) continue;
            if (!reply.ok()) {
              row->NoAnswer(reply.error);
              continue;
            }
            // Per call: [status], or a fault such as an unknown gid.
            const QJsonValue result = results.at(static_cast<qsizetype>(i));
            if (result.isArray()) {
              row->Show(result.toArray().first().toObject());
            } else {
              row->Lose(Aria2RefusedText(result.toObject().value(u"message"_s).toString()));
            }
          }
        });
  }
}

}  // namespace veltrano
