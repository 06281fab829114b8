// Runs jobs on a few threads and hands their results back in input order as they become ready:
// the command-line batch, and any other batch of pages.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace veltrano {

// How many results per thread may be worked out ahead of the one delivery waits for: a page that
// stalls must not let the rest of a long batch pile up in memory behind it.
inline constexpr std::size_t kResultsAheadPerThread = 2;
// The same when the caller weighs its results, with kResultBytesAhead as the bound on their
// bytes. Small results may then run far ahead, so one page that is late does not leave every
// other thread idle: a server whose accept queue is full drops a connection, which costs that
// page a second (TCP's first SYN retransmit), and threads freed all at once by its delivery would
// connect all at once and overflow the queue again.
inline constexpr std::size_t kWeighedResultsAheadPerThread = 64;
inline constexpr std::size_t kResultBytesAhead = std::size_t{32} << 20;

// The bytes a result holds, as its caller counts them.
template <typename Result>
using ResultWeigher = std::function<std::size_t(const Result&)>;

// Calls work(i) for every i in [0, count) on up to `jobs` threads (at least one), and
// deliver(i, result) on the calling thread for i = 0, 1, 2, ... in order, each as soon as it and
// every earlier result are ready. work(i) starts only once fewer than kResultsAheadPerThread
// results per thread wait between it and the next delivery, so memory stays bounded however
// long the batch; with `weigh`, once fewer than kWeighedResultsAheadPerThread per thread wait and
// the finished ones among them weigh less than kResultBytesAhead. `work` must be safe to call
// concurrently.
//
// An exception never hangs or ends the program: when work(i) throws, fail(i, exception) is called
// in deliver's place, in order on the calling thread; when deliver(i, ...) throws, fail(i,
// exception) follows it. The batch then goes on. When fail throws, the workers are stopped
// (those in the middle of work(i) finish it first) and the exception reaches the caller.
template <typename Result>
void RunInOrder(std::size_t count, std::size_t jobs, const std::function<Result(std::size_t)>& work,
                const std::function<void(std::size_t, Result&)>& deliver,
                const std::function<void(std::size_t, std::exception_ptr)>& fail,
                const ResultWeigher<Result>& weigh = {}) {
  struct Slot {
    bool ready = false;
    std::optional<Result> result;  // unless work threw
    std::exception_ptr error;      // what work threw
    std::size_t bytes = 0;         // what weigh gave for result
  };
  // Not "slots": Qt defines that word as a macro, and Qt code includes this header too.
  std::vector<Slot> results(count);
  std::mutex mutex;
  std::condition_variable_any ready;  // a result came in
  std::condition_variable_any room;   // a result was delivered, or the workers are stopped
  std::size_t next = 0;               // the next index to work on; guarded by mutex
  std::size_t delivered = 0;          // guarded by mutex
  std::size_t waiting_bytes = 0;      // of finished results not yet delivered; guarded by mutex
  const std::size_t thread_count =
      std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
  const std::size_t ahead =
      thread_count * (weigh ? kWeighedResultsAheadPerThread : kResultsAheadPerThread);

  auto worker = [&](const std::stop_token& stop) {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(mutex);
        room.wait(lock, stop, [&] {
          return next >= count || (next < delivered + ahead && waiting_bytes < kResultBytesAhead);
        });
        if (stop.stop_requested() || next >= count) return;
        i = next++;
      }
      Slot slot;
      try {
        slot.result.emplace(work(i));
        if (weigh) slot.bytes = weigh(*slot.result);
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.ready = true;
      {
        const std::lock_guard lock(mutex);
        waiting_bytes += slot.bytes;
        results[i] = std::move(slot);
      }
      ready.notify_one();
    }
  };
  // Declared after everything the workers use, so it is destroyed first: each jthread asks its
  // worker to stop and joins it, also when an exception leaves this function.
  std::vector<std::jthread> threads;
  for (std::size_t t = 0; t < thread_count; ++t) threads.emplace_back(worker);

  for (std::size_t i = 0; i < count; ++i) {
    Slot slot;
    {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] { return results[i].ready; });
      slot = std::move(results[i]);
      results[i] = Slot();  // a delivered page's result is not kept for the rest of the batch
      ++delivered;
      waiting_bytes -= slot.bytes;
    }
    room.notify_all();
    if (slot.error) {
      fail(i, slot.error);
      continue;
    }
    try {
      deliver(i, *slot.result);
    } catch (...) {
      fail(i, std::current_exception());
    }
  }
}

}  // namespace veltrano
