// BatchRun: converts a list of page addresses off the GUI thread and hands each page's row back
// to it, in order, as soon as the row and all before it are ready.
//
// The pages go through RunInOrder (extract/fetch/ordered_jobs.h) on a thread of the run's own,
// kBatchJobs at a time, each fetched as the Convert action fetches (ConvertPage, every entry, the
// same FetchOptions). Rows reach the GUI thread through queued calls, so the window and its single
// Convert action go on meanwhile; an exception on a worker becomes that page's failed row.
#pragma once

#include <QObject>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "extract/fetch/fetch.h"
#include "shell/batch/batch_rows.h"
#include "text/text.h"

namespace veltrano {

// Pages fetched at once: the command line's default. Each fetch holds one connection, so this is
// also the most connections a batch opens to one host.
inline constexpr std::size_t kBatchJobs = 4;

class BatchRun : public QObject {
  Q_OBJECT

 public:
  // Called on the GUI thread with each page's index and row, in order.
  using RowHandler = std::function<void(std::size_t index, const BatchOutcome& row)>;
  // Called on the GUI thread once, after the last row.
  using DoneHandler = std::function<void()>;

  // Starts converting `addresses` at once, each fetched with `fetch` (its cookies, per-hop rules
  // and limits; its cancel check is replaced by the run's own), as the Convert action fetches.
  // The handlers are called only while this object lives.
  BatchRun(std::vector<Text> addresses, FetchOptions fetch, RowHandler row, DoneHandler done,
           QObject* parent);
  // Cancels and waits for the thread, which takes about kFetchWakeInterval.
  ~BatchRun() override;
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // No page starts after this, and the fetches under way end at their next cancel check; their
  // rows, and those of the pages not started, come as kCancelled failures.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }

 private:
  void Run(const std::vector<Text>& addresses, FetchOptions fetch);

  RowHandler row_;
  DoneHandler done_;
  std::atomic<bool> cancelled_{false};
  // Last, so it is joined (on destruction, after the cancel) before anything it uses goes.
  std::jthread thread_;
};

}  // namespace veltrano
