// The links of the page the browser shows, for a batch: read from the engine's own DOM
// (document.links) by a script in an isolated world (QWebEngineScript::ApplicationWorld), so the
// page's scripts neither see the reading nor change it, whatever they did to their own globals.
// Nothing parses HTML here.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "text/text.h"

class QObject;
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

}  // namespace veltrano
