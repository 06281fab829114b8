// The list of a film page as the browser was let in to see it: when a site's gate refuses the
// fixed request but let the browser's engine in, the document the engine holds is the page.
//
// PageCopier waits for a page (the window's browser, or one without a view) to finish loading an
// address, copies its main frame's document, encodes it back to the document's own charset (so
// the bytes are those the server sent, as far as the list is concerned) and cuts the list from it
// (ConvertBody). Only the document loaded for that address counts: another page, a frame, or a
// page a redirect took to another host never does.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>

#include "extract/fetch/conversion.h"

class QWebEnginePage;

namespace veltrano {

// How long a copy waits for the page at most, challenges and their reloads included.
inline constexpr std::chrono::milliseconds kPageCopyLimit{std::chrono::seconds(20)};
// After a refused fetch, how long a loaded page without a list is given to load again: a gate's
// challenge page reloads itself once it has passed.
inline constexpr std::chrono::milliseconds kChallengeGrace{std::chrono::seconds(5)};
// Characters of a document copied at most; the list sits near a film page's top, and a hostile
// page must not grow the copy without end.
inline constexpr qsizetype kMaxCopiedCharacters = qsizetype{16} << 20;

enum class PageCopyOutcome {
  kCopied,     // the document was copied and cut: see the conversion
  kOtherHost,  // the page ended on another host after a redirect; nothing was copied
  kOtherPage,  // the page shows or loads another address; nothing was copied
  kNotLoaded,  // the load failed, or did not end within kPageCopyLimit
};

struct PageCopy {
  PageCopyOutcome outcome = PageCopyOutcome::kNotLoaded;
  // With kCopied: the document's conversion with every entry (http_status 0), a failure when it
  // holds no list.
  Conversion conversion;
  // With kOtherHost: host[:port] the page ended on.
  QString host;
};

class PageCopier : public QObject {
 public:
  using Done = std::function<void(const PageCopy& copy)>;

  // Starts at once: waits while `page` loads, or with `load_pending` until the load it was just
  // told to start ends (at most kPageCopyLimit in all), then copies the document, with every
  // entry of its list, if `page` was asked for `address`. With `refused` (the site refused the
  // fixed request), a copy without a list waits up to kChallengeGrace for the page to load again
  // and is made again. `done` is called once, on this thread, unless this object goes first, and
  // may delete this object; `page` must outlive it.
  PageCopier(QWebEnginePage& page, const QUrl& address, bool refused, bool load_pending, Done done,
             QObject* parent);

 private:
  void LoadEnded(bool ok);
  void Copy();
  void Copied(const QVariant& result);
  void Finish(PageCopy copy);

  QWebEnginePage& page_;
  QUrl address_;
  bool refused_;
  Done done_;
  QTimer limit_;
  QTimer grace_;
  // The last copy made, kept while the page is given time to load again; kNotLoaded before.
  PageCopy last_;
  bool copying_ = false;
  // A load ended while a copy was under way: that copy may be of the document it replaced.
  bool copy_again_ = false;
  bool finished_ = false;
};

}  // namespace veltrano
