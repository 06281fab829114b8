#include "shell/batch/batch_run.h"

#include <exception>
#include <utility>

#include "extract/fetch/conversion.h"
#include "extract/fetch/ordered_jobs.h"

namespace veltrano {

BatchRun::BatchRun(std::vector<Text> addresses, FetchOptions fetch, RowHandler row,
                   DoneHandler done, QObject* parent)
    : QObject(parent),
      row_(std::move(row)),
      done_(std::move(done)),
      thread_([this, addresses = std::move(addresses), fetch = std::move(fetch)]() mutable {
        Run(addresses, std::move(fetch));
      }) {}

BatchRun::~BatchRun() { Cancel(); }

void BatchRun::Run(const std::vector<Text>& addresses, FetchOptions fetch) {
  ConversionOptions options;
  options.fetch = std::move(fetch);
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
          return OutcomeOf(std::move(conversion));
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
