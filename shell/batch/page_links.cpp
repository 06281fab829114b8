/*
 * Reads a page's same-host http and https links by running a script in the engine, then turns the
 * script's answer into PageLinks. CollectPageLinks fills in the limits, runs the script and parses
 * what comes back. PageLinksAhead wraps it so that a read started early can be collected later.
 * Read records the page, its address and a generation number. Take hands over the stored result,
 * waits for it, or reads again, and each read is handed out at most once.
 */
#include "shell/batch/page_links.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <utility>

#include "shell/controls/qt_text.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// Runs in the isolated world: the anchors' href, protocol and hostname there are the engine's
// own parse of the link, whatever the page did to its own globals. A serialized address has no
// "#" before its fragment, so the first one starts it. %1 is the most links, %2 the longest text.
const QString kLinkScript =
    uR"js((function (maxLinks, maxText) {
  const own = location.hostname;
  const seen = new Set();
  const links = [];
  for (const anchor of document.links) {
    if ((anchor.protocol !== 'http:' && anchor.protocol !== 'https:') ||
        anchor.hostname !== own) continue;
    const href = anchor.href;
    const fragment = href.indexOf('#');
    const address = fragment < 0 ? href : href.slice(0, fragment);
    if (seen.has(address)) continue;
    if (links.length === maxLinks) return {links: links, more: true};
    seen.add(address);
    let text = (anchor.textContent || anchor.title || '').replace(/\s+/g, ' ').trim();
    if (text.length > maxText) text = Array.from(text).slice(0, maxText).join('');
    links.push([address, text]);
  }
  return {links: links, more: false};
})(%1, %2))js"_s;

constexpr const char* kLinksKey = "links";
constexpr const char* kMoreKey = "more";

// A missing or malformed answer yields no links and `more` false, because toMap, toList and toBool
// give empty or false values. Each item is [address, text], so index 1 is the text; an item of any
// other size is skipped.
PageLinks ReadAnswer(const QVariant& answer) {
  PageLinks read;
  const QVariantMap fields = answer.toMap();
  for (const QVariant& item : fields.value(QString::fromLatin1(kLinksKey)).toList()) {
    const QVariantList pair = item.toList();
    if (pair.size() != 2) continue;
    read.links.push_back({pair[1].toString(), UrlToText(QUrl(pair[0].toString()))});
  }
  read.more = fields.value(QString::fromLatin1(kMoreKey)).toBool();
  return read;
}

}  // namespace

void CollectPageLinks(QWebEnginePage& page, QObject* context, std::function<void(PageLinks)> done) {
  const QString script = kLinkScript.arg(kMaxBatchLinks).arg(kMaxLinkTextCharacters);
  page.runJavaScript(
      script, QWebEngineScript::ApplicationWorld,
      [context = QPointer<QObject>(context), done = std::move(done)](const QVariant& answer) {
        // The QPointer becomes null once `context` is destroyed, so `done` is dropped instead of
        // reaching a deleted receiver.
        if (context != nullptr) done(ReadAnswer(answer));
      });
}

void PageLinksAhead::Read(QWebEnginePage& page) {
  // The number is bumped before the call, so an earlier read's answer sees a mismatch and is
  // dropped. For example, two Reads take 1 and 2, and answer 1 returns at the check below.
  const unsigned generation = ++generation_;
  page_ = &page;
  address_ = page.url();
  read_.reset();
  waiting_ = nullptr;
  CollectPageLinks(page, this, [this, generation](PageLinks links) {
    if (generation != generation_) return;
    // No Take is waiting yet, so the links are kept for one.
    if (!waiting_) {
      read_ = std::move(links);
      return;
    }
    page_ = nullptr;  // used once
    // The exchange empties waiting_ before the call, so `done` may itself call Read or Take.
    std::exchange(waiting_, nullptr)(std::move(links));
  });
}

void PageLinksAhead::Take(QWebEnginePage& page, std::function<void(PageLinks)> done) {
  // A different page, or the same page after navigating, starts a fresh read. Read clears read_,
  // so the code below then waits.
  if (page_ != &page || address_ != page.url()) Read(page);
  if (!read_) {
    // The current read's answer will call this.
    waiting_ = std::move(done);
    return;
  }
  page_ = nullptr;  // used once
  PageLinks links = std::move(*read_);
  read_.reset();
  done(std::move(links));
}

}  // namespace veltrano
