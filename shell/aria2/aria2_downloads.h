// The one way downloads reach aria2: the menus, the batch and anything else hand Send their
// decoded entries with their pages, and this room makes the requests (Aria2RequestFor), follows
// the redirects of those that carry cookies (Aria2Redirects), asks once per run before the first
// magnet, and talks to aria2: the one the settings name (with its secret), or else the window's own aria2c
// (Aria2Process). Each accepted download gets a row in the 下载 window; a failure is said in a
// short message over the window. Nothing waits: the window keeps running throughout.
//
// An address already downloading, paused or complete in this run is not sent again: a message
// says so and offers its row. When the own aria2c's session holds unfinished downloads, it is
// started with the window and each download it resumes gets its row.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "shell/aria2/aria2_request.h"
#include "text/text.h"

class QWidget;

namespace veltrano {

class Aria2Client;
struct Aria2Download;
struct Aria2Endpoint;
class Aria2Poller;
class Aria2Process;
class Aria2Redirects;
class Aria2Row;
class CookieMirror;
class Settings;

// objectName of the message that says why aria2 took nothing, for tests and accessibility.
inline constexpr const char* kAria2MessageName = "aria2 消息";
// objectName of the message that says an address is listed already, and its button to the row.
inline constexpr const char* kAria2ListedName = "aria2 已在列表";
inline constexpr const char* kAria2ShowRowName = "查看下载";

// Which of `addresses` (Aria2Address forms) were handed to aria2 before, as far as a record is
// kept; an empty function where none is.
using SentLookup = std::function<QSet<QString>(const std::vector<QString>& addresses)>;
// After an entry that was handed to aria2 before, in lists that show entries.
inline constexpr const char* kSentMark = "（已发送）";

// objectName of the question asked before the first magnet (继续 or 取消).
inline constexpr const char* kBitTorrentQuestionName = "BitTorrent 提问";


// One download to hand over: a decoded list entry and the film page it was converted from
// (empty when unknown).
struct Aria2Item {
  Text address;
  Text page;
};

class Aria2Downloads : public QObject {
  Q_OBJECT

 public:
  // `window` parents the 下载 window and the messages; `settings` and `cookies` (the browser's,
  // for each http(s) address's host) must outlive this object.
  Aria2Downloads(const Settings& settings, const CookieMirror& cookies, QWidget* window);

  // Sends every item that CanHandToAria2 to aria2 in one call (aria2.addUri, or
  // system.multicall for several), each into the settings' download folder. Returns at once.
  // Items whose address a row of this run Holds are left out and said instead. Before the first
  // magnet of the run it asks; on 取消 the magnets are left out.
  void Send(const std::vector<Aria2Item>& items);

  // How many downloads of the window's own aria2c are queued or running: what closing the window
  // pauses until the next start.
  int RunningOnOwnAria2() const;

 signals:
  // The requests of one Send that aria2 accepted, once it has.
  void Accepted(const std::vector<Aria2Request>& accepted);
  // Once for each row whose download completes, resumed ones included: its address as its row
  // holds it, its name and its page as referer (no cookie).
  void Completed(const Aria2Request& completed);

 private:
  // An item on its way: its request as made for it (what the rows and the record hold).
  struct Pending;
  // Follows the redirects of those that carry cookies, then hands them over.
  void Resolve(std::vector<Pending> pending);
  // `handed`: what aria2 gets for each of `pending`, in order (at the end of its redirects).
  void Hand(const std::vector<Pending>& pending, const std::vector<Aria2Request>& handed);
  void Say(const QString& text);
  // Says that `row`'s address is listed already, with a button that shows the row.
  void SayListed(Aria2Row* row);
  Aria2Row* AddRow(Aria2Download download);
  void Retry(Aria2Row* row);
  // Lists what the own aria2c resumed from its session: aria2.tellActive, aria2.tellWaiting and
  // aria2.tellStopped (in a fresh aria2c, only resumed downloads have stopped).
  void ListResumed(const Aria2Endpoint& endpoint);

  const Settings& settings_;
  const CookieMirror& cookies_;
  QWidget* window_;
  Aria2Client* client_;
  Aria2Process* own_aria2_;
  Aria2Poller* poller_;
  Aria2Redirects* redirects_;
  std::vector<QPointer<Aria2Row>> rows_;
  bool bittorrent_agreed_ = false;
  // Addresses sent that aria2 has not answered for yet: asked about, their redirects being
  // followed, or the call under way.
  QSet<QString> on_the_way_;
};

}  // namespace veltrano
