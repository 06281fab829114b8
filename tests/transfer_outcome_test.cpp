/*
 * Checks ClassifyTransfer, which turns how a libcurl transfer ended and the FetchLimits into a
 * FetchResult's failure kind and error text. How it ended is given as its CURLcode plus flags set
 * during the fetch.
 */
#include "extract/fetch/transfer_outcome.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace veltrano {
namespace {

using namespace std::chrono_literals;

// The three limits differ so each message shows which one it names: 300 ms is written "0.3 s" and
// 1500 ms "1.5 s".
TEST(ClassifyTransfer, Table) {
  FetchLimits limits;
  limits.connect_timeout = 2s;
  limits.idle_timeout = 300ms;
  limits.transfer_timeout = 1500ms;
  const auto ended = [](CURLcode code) {
    TransferEnd end;
    end.code = code;
    return end;
  };
  // Sets one bool member of a copy of `end`, chosen by pointer to member; calls nest to set
  // several flags.
  const auto with = [](TransferEnd end, bool TransferEnd::*flag) {
    end.*flag = true;
    return end;
  };
  // A client_error text replaces libcurl's generic text for the code, as the "libcurl's own words"
  // row expects.
  TransferEnd with_text = ended(CURLE_COULDNT_CONNECT);
  with_text.client_error = "Failed to connect to 127.0.0.1 port 1";
  // The rows show flags deciding before the code: sink_done turns a write error into success, and
  // cancelled gives kCancelled whether or not the response began. Every other row with
  // response_began set ends in kBrokeOff. Expected library texts come from curl_easy_strerror, so
  // they follow libcurl's wording.
  const struct {
    const char* name;
    TransferEnd end;
    FetchFailure failure;
    std::string error;
  } cases[] = {
      {"completed", ended(CURLE_OK), FetchFailure::kNone, ""},
      {"the sink had enough", with(ended(CURLE_WRITE_ERROR), &TransferEnd::sink_done),
       FetchFailure::kNone, ""},
      {"cancelled before a response",
       with(ended(CURLE_ABORTED_BY_CALLBACK), &TransferEnd::cancelled), FetchFailure::kCancelled,
       "cancelled"},
      {"cancelled mid-body",
       with(with(ended(CURLE_ABORTED_BY_CALLBACK), &TransferEnd::cancelled),
            &TransferEnd::response_began),
       FetchFailure::kCancelled, "cancelled"},
      {"body limit",
       with(with(ended(CURLE_WRITE_ERROR), &TransferEnd::body_capped),
            &TransferEnd::response_began),
       FetchFailure::kBrokeOff, "body limit reached"},
      {"idle before a response", with(ended(CURLE_OPERATION_TIMEDOUT), &TransferEnd::idle_too_long),
       FetchFailure::kNoResponse, "no data received for 0.3 s"},
      // libcurl applies the shorter of the connect and the transfer limit while connecting.
      {"no connection", ended(CURLE_OPERATION_TIMEDOUT), FetchFailure::kNoResponse,
       "no connection within 1.5 s"},
      {"transfer limit",
       with(with(ended(CURLE_OPERATION_TIMEDOUT), &TransferEnd::connected),
            &TransferEnd::response_began),
       FetchFailure::kBrokeOff, "transfer not finished within 1.5 s"},
      {"too many redirects", ended(CURLE_TOO_MANY_REDIRECTS), FetchFailure::kRedirectFailed,
       "too many redirects: more than 10"},
      {"redirect to a refused scheme",
       with(ended(CURLE_UNSUPPORTED_PROTOCOL), &TransferEnd::redirect_ended),
       FetchFailure::kRedirectFailed, "redirect refused: only http and https are followed"},
      {"untrusted certificate", ended(CURLE_PEER_FAILED_VERIFICATION), FetchFailure::kNoResponse,
       std::string("server's TLS certificate not trusted: ") +
           curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)},
      {"header too large", with(ended(CURLE_OUT_OF_MEMORY), &TransferEnd::response_began),
       FetchFailure::kBrokeOff, "response header too large"},
      {"libcurl's own words", with_text, FetchFailure::kNoResponse,
       "Failed to connect to 127.0.0.1 port 1"},
      {"libcurl's text for the code when it said nothing", ended(CURLE_RECV_ERROR),
       FetchFailure::kNoResponse, curl_easy_strerror(CURLE_RECV_ERROR)},
  };
  // Every row is classified against the same limits, and both the failure kind and the exact
  // message must match.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FetchResult result = ClassifyTransfer(c.end, limits);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.error, c.error);
  }
}

}  // namespace
}  // namespace veltrano
