#include "shell/batch/page_links.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <utility>

#include "shell/controls/text_conversion.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// Runs in the isolated world: URL, Set and the anchors' href are the engine's own there, not
// what the page may have put in their place. %1 is the most links, %2 the longest text.
const QString kLinkScript =
    uR"js((function (maxLinks, maxText) {
  const own = location.hostname;
  const seen = new Set();
  const links = [];
  for (const anchor of document.links) {
    let url;
    try { url = new URL(anchor.href); } catch (e) { continue; }
    if ((url.protocol !== 'http:' && url.protocol !== 'https:') || url.hostname !== own) continue;
    url.hash = '';
    if (seen.has(url.href)) continue;
    if (links.length === maxLinks) return {links: links, more: true};
    seen.add(url.href);
    const text = (anchor.textContent || anchor.title || '').replace(/\s+/g, ' ').trim();
    links.push([url.href, Array.from(text).slice(0, maxText).join('')]);
  }
  return {links: links, more: false};
})(%1, %2))js"_s;

constexpr const char* kLinksKey = "links";
constexpr const char* kMoreKey = "more";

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
        if (context != nullptr) done(ReadAnswer(answer));
      });
}

}  // namespace veltrano
