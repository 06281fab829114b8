// Keeps the 下载 window's aria2 rows up to date: every kAria2PollInterval one system.multicall of
// aria2.tellStatus per aria2 for all its rows still running, so a window of 500 rows asks twice
// a second at most, not 500 times. An aria2 that has not answered gets no second question.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <set>
#include <vector>

class QTimer;

namespace veltrano {

class Aria2Client;
class Aria2Row;

class Aria2Poller : public QObject {
  Q_OBJECT

 public:
  // `client` must outlive the poller.
  Aria2Poller(Aria2Client& client, QObject* parent);

  // Asks about `row`'s download from now on (the first time on the event loop's next turn),
  // until the row no longer Follows or is destroyed.
  void Follow(Aria2Row* row);

 private:
  void Poll();

  Aria2Client& client_;
  QTimer* timer_;
  std::vector<QPointer<Aria2Row>> rows_;
  // The aria2s (by address and secret) asked and not yet answered.
  std::set<QString> asking_;
};

}  // namespace veltrano
