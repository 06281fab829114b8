#include "shell/browser/page_copy.h"

#include <QByteArray>
#include <QPointer>
#include <QStringEncoder>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <string_view>
#include <utility>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// Runs in the application's own script world, where the page's scripts cannot change what
// document, outerHTML or characterSet answer.
const QString kCopyScript =
    u"(function () {"
    "  var root = document.documentElement;"
    "  var html = root ? root.outerHTML : '';"
    "  return [html.length > %1 ? html.substring(0, %1) : html, document.characterSet];"
    "})()"_s.arg(kMaxCopiedCharacters);

// A page the address was asked of: the same address, whatever fragment or final slash.
bool IsAddress(const QUrl& requested, const QUrl& address) {
  return requested.matches(
      address, QUrl::RemoveFragment | QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
}

bool IsWebAddress(const QUrl& address) {
  return address.scheme() == u"http"_s || address.scheme() == u"https"_s;
}

// The document's text in the charset the engine decoded it from, so that the list's bytes are
// those the server sent. A charset Qt cannot encode (none the engine names, in practice) gives
// UTF-8.
QByteArray Encoded(const QString& html, const QString& charset) {
  QStringEncoder encoder(charset.toLatin1().constData(), QStringConverter::Flag::Stateless);
  if (!encoder.isValid()) return html.toUtf8();
  QByteArray bytes = encoder.encode(html);
  return bytes;
}

}  // namespace

PageCopier::PageCopier(QWebEnginePage& page, const QUrl& address, bool refused, bool load_pending,
                       Done done, QObject* parent)
    : QObject(parent), page_(page), address_(address), refused_(refused), done_(std::move(done)) {
  limit_.setSingleShot(true);
  limit_.setInterval(kPageCopyLimit);
  // A copy without a list made before the limit stands: it says the document had none.
  connect(&limit_, &QTimer::timeout, this, [this] { Finish(last_); });
  grace_.setSingleShot(true);
  grace_.setInterval(kChallengeGrace);
  connect(&grace_, &QTimer::timeout, this, [this] { Finish(last_); });
  connect(&page_, &QWebEnginePage::loadStarted, this, [this] { grace_.stop(); });
  connect(&page_, &QWebEnginePage::loadFinished, this, &PageCopier::LoadEnded);
  limit_.start();
  // Deferred, so `done` never runs inside the constructor. Until a new load commits, the page
  // still shows what it showed before: only a page already showing the address is copied now,
  // any other once its load ends.
  if (!load_pending) {
    QTimer::singleShot(0, this, [this] {
      // Not asked for the address at all (a navigation the window vetoed): nothing will come.
      if (!IsAddress(page_.requestedUrl(), address_)) {
        Finish({PageCopyOutcome::kOtherPage, {}, {}});
      } else if (!page_.isLoading() && IsAddress(page_.url(), address_)) {
        Copy();
      }
    });
  }
}

void PageCopier::LoadEnded(bool ok) {
  // The end of a load that began before the address's, of the start page say, is not its end.
  if (finished_ || !IsWebAddress(page_.url())) return;
  if (ok) {
    Copy();
    return;
  }
  // A challenge may fail a load on its way to the page; otherwise there is nothing to copy.
  if (!refused_) {
    Finish(last_);
    return;
  }
  grace_.start();
}

void PageCopier::Copy() {
  if (finished_) return;
  // A copy under way may be of the document this load replaced.
  if (copying_) {
    copy_again_ = true;
    return;
  }
  // A load that ended on another host: a redirect took the page there, whatever the engine
  // names as asked for after a reload.
  const QUrl shown = page_.url();
  if (shown.host() != address_.host()) {
    Finish({PageCopyOutcome::kOtherHost, {}, shown.adjusted(QUrl::RemoveUserInfo).authority()});
    return;
  }
  if (!IsAddress(page_.requestedUrl(), address_)) {
    Finish({PageCopyOutcome::kOtherPage, {}, {}});
    return;
  }
  copying_ = true;
  page_.runJavaScript(kCopyScript, QWebEngineScript::ApplicationWorld,
                      [self = QPointer(this)](const QVariant& result) {
                        if (self) self->Copied(result);
                      });
}

void PageCopier::Copied(const QVariant& result) {
  copying_ = false;
  if (finished_) return;
  if (copy_again_) {
    copy_again_ = false;
    Copy();
    return;
  }
  const QVariantList parts = result.toList();
  // No answer: the document went while the script ran, and another load has begun.
  if (parts.size() != 2) {
    if (!page_.isLoading()) grace_.start();
    return;
  }
  const QByteArray bytes = Encoded(parts[0].toString(), parts[1].toString());
  PageCopy copy{
      PageCopyOutcome::kCopied,
      ConvertBody(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                  true),
      {}};
  if (copy.conversion.ok() || !refused_) {
    Finish(std::move(copy));
    return;
  }
  last_ = std::move(copy);
  if (!page_.isLoading()) grace_.start();
}

void PageCopier::Finish(PageCopy copy) {
  if (finished_) return;
  finished_ = true;
  limit_.stop();
  grace_.stop();
  disconnect(&page_, nullptr, this, nullptr);
  // May delete this object.
  const Done done = std::move(done_);
  done(copy);
}

}  // namespace veltrano
