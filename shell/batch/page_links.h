// The links of the page the browser shows, for a batch: read from the engine's own DOM
// (document.links) by a script in an isolated world (QWebEngineScript::ApplicationWorld), so the
// page's scripts neither see the reading nor change it, whatever they did to their own globals.
// Nothing parses HTML here.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "text/text.h"

class QWebEnginePage;

namespace veltrano {

// A batch takes at most this many links of a page.
inline constexpr std::size_t kMaxBatchLinks = 500;
// A link's text is kept to this many characters, white space runs folded to one space.
inline constexpr std::size_t kMaxLinkTextCharacters = 80;

struct PageLink {
  QString text;  // the link's text, at most kMaxLinkTextCharacters
  Text address;  // fully encoded, without its fragment
};

struct PageLinks {
  std::vector<PageLink> links;
  bool more = false;  // the page had more such links than kMaxBatchLinks
};

// Reads `page`'s links as they are now (those a script added after the load included): only
// http and https links whose host is the page's own, each without its "#fragment" and only its
// first time, in page order, at most kMaxBatchLinks. Calls `done` with them on the GUI thread,
// unless `context` has gone first; a page that answers nothing usable gives no links.
void CollectPageLinks(QWebEnginePage& page, QObject* context, std::function<void(PageLinks)> done);

// Reads a page's links as soon as a menu offers the batch, so that the engine's round trip is over
// (or under way) by the time the entry is chosen, instead of delaying the batch window. A read is
// used once: the links a batch gets are those of the page as it was when its menu opened.
class PageLinksAhead : public QObject {
  Q_OBJECT

 public:
  explicit PageLinksAhead(QObject* parent) : QObject(parent) {}

  // Starts reading `page`'s links now, in place of any earlier read.
  void Read(QWebEnginePage& page);
  // Calls `done` with the links of the last Read, as soon as they are in, when that read was of
  // `page` at the address it shows now; otherwise reads them afresh. `done` is not called once
  // this object has gone, nor for a read that a later Read replaced.
  void Take(QWebEnginePage& page, std::function<void(PageLinks)> done);

 private:
  QUrl address_;                  // the address the page showed at the last Read
  const QWebEnginePage* page_{};  // the page of the last Read, compared only, never used
  std::optional<PageLinks> read_;
  std::function<void(PageLinks)> waiting_;
  unsigned generation_ = 0;  // counts Reads, so a replaced read's answer is dropped
};

}  // namespace veltrano
