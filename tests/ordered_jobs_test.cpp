// The ordered bounded-parallel runner: order, the bound on work ahead, and exceptions that
// become a page's failure instead of a hang or an abort.
#include "extract/fetch/ordered_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltrano {
namespace {

using namespace std::chrono_literals;

// The first page stalls until every page the bound lets start has started: the others must not
// run on through the batch and pile their results up behind it. Results the caller weighs may run
// further ahead, as far as their bytes allow.
TEST(RunInOrder, DeliversInOrderAndWorksOnlyABoundedWayAhead) {
  constexpr std::size_t kPages = 300;
  constexpr std::size_t kJobs = 2;
  const struct {
    const char* name;
    ResultWeigher<std::size_t> weigh;
    std::size_t ahead;  // pages at most between one that starts and the next delivery
  } cases[] = {
      {"unweighed", {}, kJobs * kResultsAheadPerThread},
      {"light results", [](std::size_t) { return std::size_t{1}; },
       kJobs * kWeighedResultsAheadPerThread},
      // Two finished results fill the budget: besides the stalled page, the other thread finishes
      // two and starts no third.
      {"heavy results", [](std::size_t) { return kResultBytesAhead / 2; }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::condition_variable started_changed;
    std::size_t others_started = 0;
    std::atomic<std::size_t> delivered{0};
    std::atomic<std::size_t> most_ahead{0};
    std::vector<std::size_t> order;
    RunInOrder<std::size_t>(
        kPages, kJobs,
        [&](std::size_t i) {
          const std::size_t ahead = i - delivered.load();
          std::size_t most = most_ahead.load();
          while (ahead > most && !most_ahead.compare_exchange_weak(most, ahead)) {
          }
          std::unique_lock lock(mutex);
          if (i == 0) {
            EXPECT_TRUE(
                started_changed.wait_for(lock, 20s, [&] { return others_started >= c.ahead - 1; }));
          } else {
            ++others_started;
            started_changed.notify_all();
          }
          return i;
        },
        [&](std::size_t i, std::size_t& result) {
          EXPECT_EQ(result, i);
          order.push_back(i);
          ++delivered;
        },
        [](std::size_t i, std::exception_ptr) { ADD_FAILURE() << "page " << i << " failed"; },
        c.weigh);
    ASSERT_EQ(order.size(), kPages);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The count here rises only when deliver runs, a step after RunInOrder's own.
    EXPECT_LE(most_ahead.load(), c.ahead);
  }
}

std::string MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// A throw in work or in deliver, early in the batch (while other pages are in flight) or at its
// end: that page alone fails, with the exception, in order, and every other page is delivered.
TEST(RunInOrder, AThrowBecomesThatPagesFailure) {
  constexpr std::size_t kPages = 12;
  constexpr std::size_t kNone = kPages;
  const struct {
    const char* name;
    std::size_t work_throws_at;
    std::size_t deliver_throws_at;
    std::size_t jobs;
  } cases[] = {
      {"work, first page", 0, kNone, 2},
      {"work, mid-batch", 5, kNone, 3},
      {"work, last page, one thread", kPages - 1, kNone, 1},
      {"deliver, first page", kNone, 0, 2},
      {"deliver, mid-batch, one thread", kNone, 5, 1},
      {"deliver, last page", kNone, kPages - 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;  // "ok i", "failed i: message", in the order they came
    RunInOrder<std::size_t>(
        kPages, c.jobs,
        [&](std::size_t i) -> std::size_t {
          if (i == c.work_throws_at) throw std::runtime_error("work " + std::to_string(i));
          return i;
        },
        [&](std::size_t i, std::size_t& result) {
          EXPECT_EQ(result, i);
          if (i == c.deliver_throws_at) throw std::runtime_error("deliver " + std::to_string(i));
          seen.push_back("ok " + std::to_string(i));
        },
        [&](std::size_t i, std::exception_ptr error) {
          seen.push_back("failed " + std::to_string(i) + ": " + MessageOf(error));
        });
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kPages; ++i) {
      if (i == c.work_throws_at) {
        expected.push_back("failed " + std::to_string(i) + ": work " + std::to_string(i));
      } else if (i == c.deliver_throws_at) {
        expected.push_back("failed " + std::to_string(i) + ": deliver " + std::to_string(i));
      } else {
        expected.push_back("ok " + std::to_string(i));
      }
    }
    EXPECT_EQ(seen, expected);
  }
}

// When the failure handler throws too, the runner stops its workers (asleep on the bound or
// busy) and hands the exception on: the call returns instead of waiting for ever.
TEST(RunInOrder, AThrowingFailureReachesTheCaller) {
  constexpr std::size_t kPages = 100;
  std::atomic<std::size_t> worked{0};
  EXPECT_THROW(RunInOrder<std::size_t>(
                   kPages, 2,
                   [&](std::size_t i) -> std::size_t {
                     ++worked;
                     if (i == 1) throw std::runtime_error("work");
                     return i;
                   },
                   [](std::size_t, std::size_t&) {},
                   [](std::size_t, std::exception_ptr error) { std::rethrow_exception(error); }),
               std::runtime_error);
  // Stopped within the bound of work ahead, not run through the batch.
  EXPECT_LE(worked.load(), 2 + 2 * kResultsAheadPerThread + 2);
}

}  // namespace
}  // namespace veltrano
