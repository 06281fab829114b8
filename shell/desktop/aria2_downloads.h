// Downloads handed to aria2: the one the settings name (with its secret), or else the window's
// own aria2c (Aria2Process). Each accepted download gets a row in the 下载 window; a failure is
// said in a short message over the window. Nothing waits: the window keeps running throughout.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace veltrano {

class Aria2Client;
class Aria2Process;
class Settings;

// objectName of the message that says why aria2 took nothing, for tests and accessibility.
inline constexpr const char* kAria2MessageName = "aria2 消息";

// Which of `addresses` (Aria2Request::url forms) were handed to aria2 before, as far as a record
// is kept; an empty function where none is.
using SentLookup = std::function<QSet<QString>(const std::vector<QString>& addresses)>;
// After an entry that was handed to aria2 before, in lists that show entries.
inline constexpr const char* kSentMark = "（已发送）";

// One download as aria2.addUri gets it.
struct Aria2Request {
  QString url;            // the address, pure ASCII (DownloadAddress)
  QString name;           // the file name to save under (DownloadName); empty: aria2's choice
  QString referer;        // the film page's address; empty: none
  QString cookie_header;  // "Cookie: ..." for an http(s) address; empty: none
};

class Aria2Downloads : public QObject {
  Q_OBJECT

 public:
  // `window` parents the 下载 window and the messages; `settings` must outlive this object.
  Aria2Downloads(const Settings& settings, QWidget* window);

  // Sends every request to aria2 in one call (aria2.addUri, or system.multicall for several),
  // each into the settings' download folder. Returns at once.
  void Add(const std::vector<Aria2Request>& requests);

  // Called with the requests of one Add that aria2 accepted, once it has; empty: none.
  using AcceptedHandler = std::function<void(const std::vector<Aria2Request>& accepted)>;
  void SetAcceptedHandler(AcceptedHandler handler) { accepted_ = std::move(handler); }

 private:
  void Say(const QString& text);

  const Settings& settings_;
  QWidget* window_;
  Aria2Client* client_;
  Aria2Process* own_aria2_;
  AcceptedHandler accepted_;
};

}  // namespace veltrano
