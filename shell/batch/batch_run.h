// BatchRun: converts a list of page addresses off the GUI thread and hands each page's row back
// to it, in order, as soon as the row and all before it are ready.
//
// The pages go through RunInOrder (extract/fetch/ordered_jobs.h) on a thread of the run's own,
// kBatchJobs at a time, each fetched as the Convert action fetches (ConvertPage, every entry, the
// browser's cookies, the proxy setting). A page whose fetch a site's gate refused (MayBeGated with
// a status other than a success) gets one retry through the browser: its worker waits while a page of the browser's
// profile without a view loads it (OffscreenCopies, on the GUI thread), and the row is marked.
// Rows reach the GUI thread through queued calls, so the window and its single Convert action go
// on meanwhile; an exception on a worker becomes that page's failed row.
#pragma once

#include <QObject>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "extract/fetch/conversion.h"
#include "shell/batch/batch_rows.h"
#include "text/text.h"

class QWebEngineProfile;

namespace veltrano {

// Pages fetched at once: the command line's default. Each fetch holds one connection, so this is
// also the most connections a batch opens to one host.
inline constexpr std::size_t kBatchJobs = 4;

class OffscreenCopies;
struct ActionTarget;

// What a batch's pages are fetched with.
struct BatchFetch {
  // As the Convert action fetches: its cookies, per-hop rules, proxy and limits; its cancel check
  // is replaced by the run's own.
  FetchOptions options;
  // The profile of the retries through the browser; none without it.
  QWebEngineProfile* browser = nullptr;
};

// A batch of `target`'s window: the browser's cookies (CookieMirror::HandTo) and profile, the
// proxy setting.
BatchFetch BatchFetchFor(const ActionTarget& target);

class BatchRun : public QObject {
  Q_OBJECT

 public:
  // Called on the GUI thread with each page's index and row, in order.
  using RowHandler = std::function<void(std::size_t index, const BatchOutcome& row)>;
  // Called on the GUI thread once, after the last row.
  using DoneHandler = std::function<void()>;

  // Starts converting `addresses` at once with `fetch`, whose profile must outlive this object.
  // The handlers are called only while this object lives.
  BatchRun(std::vector<Text> addresses, BatchFetch fetch, RowHandler row, DoneHandler done,
           QObject* parent);
  // Cancels and waits for the thread, which takes about kFetchWakeInterval.
  ~BatchRun() override;
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // No page starts after this, the fetches under way end at their next cancel check and the
  // retries through the browser at once; their rows, and those of the pages not started, come as
  // kCancelled failures.
  void Cancel();
  bool Cancelled() const { return cancelled_; }

 private:
  void Run(const std::vector<Text>& addresses, const BatchFetch& fetch);
  // On a worker: the conversion of the browser's copy of `address`, whose fetch gave `refused`,
  // when it holds a list; a kCancelled one when the run was cancelled first; else nothing.
  std::optional<Conversion> CopyThroughBrowser(const Text& address, const Conversion& refused);

  RowHandler row_;
  DoneHandler done_;
  std::atomic<bool> cancelled_{false};
  // Null without a profile; a child of this object, on the GUI thread.
  OffscreenCopies* copies_;
  // Last, so it is joined (on destruction, after the cancel) before anything it uses goes.
  std::jthread thread_;
};

}  // namespace veltrano
