/*
 * Checks the wait between conversion retries and which failures `ConvertWithRetries` retries. Each
 * case runs against a local HTTP server that first serves a failing reply. The wait callback
 * records every wait, and once enough waits have passed it swaps in a good answer. Each case then
 * compares whether the conversion succeeded, the waits recorded, and how many connections the
 * server saw.
 */
#include "cli/retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "extract/list_entry.h"
#include "tests/support/http_server.h"

namespace veltrano {
namespace {

using namespace std::chrono_literals;
using test::HttpResponse;
using test::HttpServer;
using test::Reply;

// The wait doubles from 1s per retry: retry 4 gives 16s. Retry 5 would give 32s, so it is held at
// 30s. The largest unsigned value, `~0u`, must also give 30s.
TEST(RetryWait, DoublesUpToThirtySeconds) {
  const std::pair<unsigned, std::chrono::seconds> cases[] = {
      {0, 1s}, {1, 2s}, {2, 4s}, {3, 8s}, {4, 16s}, {5, 30s}, {40, 30s}, {~0u, 30s}};
  for (const auto& [retry, wait] : cases) {
    SCOPED_TRACE(retry);
    EXPECT_EQ(RetryWait(retry), wait);
  }
}

TEST(ConvertWithRetries, RetriesOnlyWhatMayPass) {
  const Reply answer = Reply::Close(HttpResponse("200 OK", std::string(kListMarker) + "\"ok\"];"));
  const struct {
    const char* name;
    Reply failure;
    unsigned failures_before_answer;
    unsigned retries;
    std::vector<std::chrono::seconds> waits;
    bool converted;
  } cases[] = {
      {"no response twice, then the answer", Reply::Close(""), 2, 2, {1s, 2s}, true},
      {"broke off twice, then the answer",
       Reply::Close(test::HttpHead("200 OK", "Content-Length: 100\r\n") + "<html>"),
       2,
       2,
       {1s, 2s},
       true},
      {"more failures than retries", Reply::Close(""), 3, 2, {1s, 2s}, false},
      {"no retries asked", Reply::Close(""), 1, 0, {}, false},
      {"a whole page without a list",
       Reply::Close(HttpResponse("200 OK", "no list")),
       1,
       2,
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.Serve("/page", c.failure);
    std::vector<std::chrono::seconds> waits;
    const Conversion page = ConvertWithRetries(Text(server.Url("/page")), {}, c.retries,
                                               [&](std::chrono::seconds wait) {
                                                 waits.push_back(wait);
                                                 // Serving the answer from inside the wait means the
                                                 // next attempt gets it. With 2 failures the waits
                                                 // are 1s and 2s, and the third connection converts.
                                                 // With 3 failures and 2 retries the swap never
                                                 // happens, so the conversion fails.
                                                 if (waits.size() == c.failures_before_answer)
                                                   server.Serve("/page", answer);
                                               });
    EXPECT_EQ(page.ok(), c.converted) << DescribeFailure(page);
    EXPECT_EQ(waits, c.waits);
    // Each wait is followed by exactly one more attempt, so the server sees one connection more
    // than there were waits.
    EXPECT_EQ(server.Connections(), c.waits.size() + 1);
  }
}

}  // namespace
}  // namespace veltrano
