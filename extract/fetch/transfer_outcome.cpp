#include "extract/fetch/transfer_outcome.h"

#include <algorithm>
#include <cstdio>

namespace veltrano {
namespace {

constexpr const char* kBodyTooLarge = "body limit reached";
constexpr const char* kHeaderTooLarge = "response header too large";
constexpr const char* kCancelled = "cancelled";
constexpr const char* kTooManyRedirects = "too many redirects: more than ";
// libcurl's own text names the check that failed ("unable to get local issuer certificate").
constexpr const char* kUntrustedCertificate = "server's TLS certificate not trusted: ";
constexpr const char* kRedirectRefused = "redirect refused: only http and https are followed";

// libcurl's answer to a header line longer than it holds: "Out of memory" up to 8.5, its own code
// from 8.6. Nothing else in a fetch allocates more than the receive buffer.
bool IsHeaderTooLarge(CURLcode code) {
#if LIBCURL_VERSION_NUM >= 0x080600
  if (code == CURLE_TOO_LARGE) return true;
#endif
  return code == CURLE_OUT_OF_MEMORY;
}

std::string Seconds(std::chrono::milliseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000.0);
  return text;
}

// libcurl's own words on how the transfer ended.
std::string DetailOf(const TransferEnd& end) {
  return !end.client_error.empty() ? end.client_error : curl_easy_strerror(end.code);
}

}  // namespace

FetchResult ClassifyTransfer(const TransferEnd& end, const FetchLimits& limits) {
  FetchResult result;
  if (end.sink_done || end.code == CURLE_OK) return result;  // a sink that had enough is no failure
  result.failure = end.response_began ? FetchFailure::kBrokeOff : FetchFailure::kNoResponse;
  if (end.cancelled) {
    result.failure = FetchFailure::kCancelled;
    result.error = kCancelled;
  } else if (end.code == CURLE_TOO_MANY_REDIRECTS) {
    result.failure = FetchFailure::kRedirectFailed;
    result.error = kTooManyRedirects + std::to_string(kMaxRedirects);
  } else if (end.code == CURLE_UNSUPPORTED_PROTOCOL && end.redirect_ended) {
    // The first address's scheme is checked before libcurl sees it, so only a redirect gets here.
    result.failure = FetchFailure::kRedirectFailed;
    result.error = kRedirectRefused;
  } else if (end.body_capped) {
    result.error = kBodyTooLarge;
  } else if (end.idle_too_long) {
    result.error = "no data received for " + Seconds(limits.idle_timeout);
  } else if (end.code == CURLE_OPERATION_TIMEDOUT && !end.connected) {
    // While connecting, libcurl applies whichever limit is shorter.
    result.error = "no connection within " +
                   Seconds(std::min(limits.connect_timeout, limits.transfer_timeout));
  } else if (end.code == CURLE_OPERATION_TIMEDOUT) {
    result.error = "transfer not finished within " + Seconds(limits.transfer_timeout);
  } else if (end.code == CURLE_PEER_FAILED_VERIFICATION) {
    result.error = kUntrustedCertificate + DetailOf(end);
  } else if (IsHeaderTooLarge(end.code)) {
    result.error = kHeaderTooLarge;
  } else {
    result.error = DetailOf(end);
  }
  return result;
}

}  // namespace veltrano
