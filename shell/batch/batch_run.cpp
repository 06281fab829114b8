#include "shell/batch/batch_run.h"

#include <QUrl>
#include <QWebEnginePage>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "extract/fetch/ordered_jobs.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/browser/html_viewer.h"
#include "shell/browser/offscreen_copies.h"
#include "shell/controls/qt_text.h"
#include "shell/conversion/action_target.h"
#include "shell/settings/settings.h"

namespace veltrano {
namespace {

// A worker's wait for its copy, shared with the GUI thread's handler, which may outlive it.
struct CopyWait {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<PageCopy> copy;
};

}  // namespace

BatchFetch BatchFetchFor(const ActionTarget& target) {
  BatchFetch fetch;
  target.cookies.HandTo(fetch.options);
  fetch.options.proxy = target.settings.FetchProxy();
  fetch.browser = target.browser.page()->profile();
  return fetch;
}

BatchRun::BatchRun(std::vector<Text> addresses, BatchFetch fetch, RowHandler row, DoneHandler done,
                   QObject* parent)
    : QObject(parent),
      row_(std::move(row)),
      done_(std::move(done)),
      copies_(fetch.browser != nullptr ? new OffscreenCopies(*fetch.browser, this) : nullptr),
      thread_([this, addresses = std::move(addresses), fetch = std::move(fetch)] {
        Run(addresses, fetch);
      }) {}

BatchRun::~BatchRun() { Cancel(); }

void BatchRun::Cancel() {
  cancelled_ = true;
  if (copies_ != nullptr) copies_->Cancel();
}

std::optional<Conversion> BatchRun::CopyThroughBrowser(const Text& address,
                                                       const Conversion& refused) {
  auto wait = std::make_shared<CopyWait>();
  const QUrl url = TextToUrl(address);
  const bool refused_by_status = !IsSuccessStatus(refused.http_status);
  // Queued to the pages' thread; dropped if the run has gone by then.
  QMetaObject::invokeMethod(
      copies_,
      [this, url, refused_by_status, wait] {
        if (cancelled_) return;
        copies_->Copy(url, refused_by_status, [wait](const PageCopy& copy) {
          {
            const std::lock_guard lock(wait->mutex);
            wait->copy = copy;
          }
          wait->ready.notify_all();
        });
      },
      Qt::QueuedConnection);
  std::unique_lock lock(wait->mutex);
  while (!wait->copy && !cancelled_) wait->ready.wait_for(lock, kFetchWakeInterval);
  if (!wait->copy) {
    Conversion cancelled;
    cancelled.failure = ConversionFailure::kCancelled;
    return cancelled;
  }
  if (wait->copy->outcome != PageCopyOutcome::kCopied || !wait->copy->conversion.ok()) {
    return std::nullopt;
  }
  return std::move(wait->copy->conversion);
}

void BatchRun::Run(const std::vector<Text>& addresses, const BatchFetch& fetch) {
  ConversionOptions options;
  options.fetch = fetch.options;
  options.fetch.cancelled = [this] { return cancelled_.load(); };
  options.every_entry = true;
  // Queued calls with this object as context: Qt drops the ones still waiting when it goes.
  const auto hand_over = [this](std::size_t i, const BatchOutcome& row) {
    QMetaObject::invokeMethod(
        this, [this, i, row] { row_(i, row); }, Qt::QueuedConnection);
  };
  try {
    RunInOrder<BatchOutcome>(
        addresses.size(), kBatchJobs,
        [&](std::size_t i) {
          Conversion conversion;
          conversion.failure = ConversionFailure::kCancelled;
          if (!cancelled_) conversion = ConvertPage(addresses[i], options);
          bool via_browser = false;
          // Only a refusal: a batch's many pages without a list (a category's other links) would
          // each hold a browser page for nothing.
          if (copies_ != nullptr && !cancelled_ && MayBeGated(conversion) &&
              !IsSuccessStatus(conversion.http_status)) {
            // The fetch's own failure stands where the browser had nothing better.
            if (std::optional<Conversion> copied = CopyThroughBrowser(addresses[i], conversion)) {
              via_browser = copied->ok();
              conversion = std::move(*copied);
            }
          }
          BatchOutcome outcome = OutcomeOf(std::move(conversion));
          outcome.via_browser = via_browser;
          return outcome;
        },
        hand_over,
        [&](std::size_t i, std::exception_ptr error) {
          hand_over(i, OutcomeOf(FailedPage(error)));
        });
  } catch (...) {
    // Only a failed hand-over gets here (no memory for a queued call): the rows that did go
    // stand, and the window is told the run is over rather than left waiting.
  }
  QMetaObject::invokeMethod(
      this, [this] { done_(); }, Qt::QueuedConnection);
}

}  // namespace veltrano
