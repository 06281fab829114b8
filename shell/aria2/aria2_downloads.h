// The one way downloads reach aria2: the menus, the batch and anything else hand Send their
// decoded entries with their pages, and this room makes the requests (Aria2RequestFor), follows
// the redirects of those that carry cookies (Aria2Redirects), asks once per run before the first
// magnet, and talks to aria2: the one the settings name (with its secret), or else the window's own aria2c
// (Aria2Process). Each accepted download gets a row in the 下载 window; a failure is said in a
// short message over the window. Nothing waits: the window keeps running throughout.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "text/text.h"

class QWidget;

namespace veltrano {

class Aria2Client;
class Aria2Process;
class Aria2Redirects;
struct Aria2Request;
class CookieMirror;
class Settings;

// objectName of the message that says why aria2 took nothing, for tests and accessibility.
inline constexpr const char* kAria2MessageName = "aria2 消息";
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
  // system.multicall for several), each into the settings' download folder. Before the first
  // magnet of the run it asks; on 取消 the magnets are left out. Returns at once.
  void Send(const std::vector<Aria2Item>& items);

 private:
  void Resolve(std::vector<Aria2Request> requests);
  void Hand(const std::vector<Aria2Request>& requests);
  void Say(const QString& text);

  const Settings& settings_;
  const CookieMirror& cookies_;
  QWidget* window_;
  Aria2Client* client_;
  Aria2Process* own_aria2_;
  Aria2Redirects* redirects_;
  bool bittorrent_agreed_ = false;
};

}  // namespace veltrano
