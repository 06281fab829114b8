/*
 * Wires the follow feature into the window. The constructor builds a FollowChecker that reports
 * what it finds back through Send. It also passes the browser's follow requests and each check's
 * summary to the notice, and binds the list key to OpenWindow. Send keeps only the new entries
 * aria2 can take and hands them, each paired with its page, to Aria2Downloads in one call.
 * OpenWindow gives the follow window the same Send and the sent lookup, so checks from the window
 * and timed checks share one hand-off.
 */
#include "shell/follow/following.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <chrono>
#include <utility>

#include "shell/aria2/aria2_downloads.h"
#include "shell/aria2/aria2_request.h"
#include "shell/browser/html_viewer.h"
#include "shell/browser/notice.h"
#include "shell/follow/follow_entry.h"
#include "shell/follow/follow_window.h"

namespace veltrano {
namespace {

constexpr std::chrono::seconds kStartCheckDelay{2};

}  // namespace

Following::Following(FollowedPages& pages, HtmlViewer& browser, FollowChecker::FetchFor fetch_for,
                     Aria2Downloads& aria2, Notice& notice, SentLookup sent, int interval_hours,
                     QWidget& window)
    : QObject(&window),
      pages_(pages),
      aria2_(aria2),
      notice_(notice),
      sent_(std::move(sent)),
      window_(window),
      checker_(new FollowChecker(
          pages, std::move(fetch_for), [this](const std::vector<PageNews>& news) { return Send(news); }, this)) {
  // The lambda holds `browser` by reference, so the HtmlViewer must outlive this object; the title
  // is read when the user follows a page, not here.
  browser.SetFollowHandler([this, &browser](const Text& address) {
    notice_.Show(FollowPage(pages_, address, browser.title()));
  });
  connect(checker_, &FollowChecker::CheckDone, this, [this](const FollowCheckSummary& summary) {
    const QString said = FollowCheckNotice(summary);
    // An empty text means the check found nothing worth saying, so no notice is shown.
    if (!said.isEmpty()) notice_.Show(said);
  });
  auto* open = new QShortcut(QKeySequence(QString::fromLatin1(kFollowListKey)), &window);
  connect(open, &QShortcut::activated, this, &Following::OpenWindow);
  checker_->SetInterval(interval_hours);
  // The cookie mirror fills from the profile after the window is built, and a check sends the
  // cookies it holds: the check at start gives a profile on disk time to hand over its logins.
  if (interval_hours > 0) QTimer::singleShot(kStartCheckDelay, checker_, &FollowChecker::CheckAll);
}

void Following::AddEntries(QMenu& menu, const ConversionHistory& history) {
  AddFollowEntry(menu, history, pages_, [this](const QString& said) { notice_.Show(said); });
  QAction* list = menu.addAction(QString::fromUtf8(kFollowListCaption));
  list->setObjectName(QString::fromUtf8(kFollowListName));
  list->setShortcut(QKeySequence(QString::fromLatin1(kFollowListKey)));
  connect(list, &QAction::triggered, this, &Following::OpenWindow);
}

void Following::OpenWindow() {
  OpenFollowWindow(
      window_, pages_, *checker_, [this](const std::vector<PageNews>& news) { return Send(news); },
      sent_);
}

std::size_t Following::Send(const std::vector<PageNews>& news) {
  std::vector<Aria2Item> items;
  for (const PageNews& page : news) {
    for (const Text& entry : page.entries) {
      // Entries aria2 cannot take are dropped, so the count returned can be smaller than the
      // number of new entries.
      if (CanHandToAria2(entry)) items.push_back({entry, page.page});
    }
  }
  aria2_.Send(items);
  return items.size();
}

}  // namespace veltrano
