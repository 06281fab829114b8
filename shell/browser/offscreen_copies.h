// Pages loaded without a view, to copy what a site showed the browser after it refused a batch's
// fixed request: the batch's one retry through the browser. Each page belongs to the browser's
// profile, so it carries the browser's cookies and agent, and its document is copied as the
// window's browser's is (PageCopier).
#pragma once

#include <QObject>
#include <QUrl>
#include <cstddef>
#include <deque>
#include <functional>

#include "shell/browser/page_copy.h"

class QWebEngineProfile;

namespace veltrano {

// Pages loading at once; each is bounded by kPageCopyLimit.
inline constexpr std::size_t kOffscreenPages = 2;

class OffscreenCopies : public QObject {
 public:
  // Pages of `profile`, which must outlive this object.
  OffscreenCopies(QWebEngineProfile& profile, QObject* parent);

  // Loads `address` in a page of its own and copies it with every entry of its list (PageCopier,
  // `refused` as there). A request beyond kOffscreenPages waits for a page to end. `done` is
  // called on this object's thread, unless Cancel() or this object's end comes first.
  void Copy(const QUrl& address, bool refused, PageCopier::Done done);

  // Ends every page and drops every waiting request; their `done` are never called.
  void Cancel();

 private:
  struct Request {
    QUrl address;
    bool refused = false;
    PageCopier::Done done;
  };
  void StartNext();

  QWebEngineProfile& profile_;
  std::deque<Request> waiting_;
  std::size_t loading_ = 0;
};

}  // namespace veltrano
