// How a finished transfer is reported: the failure kind and the one-line reason, worked out from
// what the transfer loop and libcurl said, without libcurl's handles, so it is tested by table.
// Part of the fetch layer (fetch.cpp); nothing else needs it.
#pragma once

#include <curl/curl.h>

#include <string>

#include "extract/fetch/fetch.h"

namespace veltrano {

// How a transfer ended, gathered once it is over.
struct TransferEnd {
  CURLcode code = CURLE_OK;
  bool cancelled = false;       // the cancel check ended it
  bool idle_too_long = false;   // no byte came within the idle time-out
  bool sink_done = false;       // the sink had enough
  bool body_capped = false;     // the body limit was reached
  bool response_began = false;  // a response head or body of a non-redirect came
  bool redirect_ended = false;  // the last response was a redirect libcurl did not follow
  bool connected = false;       // the last request's connection was made
  std::string client_error;     // libcurl's error buffer; may be empty
};

// The result for a transfer that ended so, with its failure and error set (http_status and
// received_bytes are left for the caller): no failure when it completed or the sink had enough;
// otherwise kCancelled, kRedirectFailed for too many redirects or one to a refused scheme, or
// kBrokeOff once a response began, else kNoResponse, with our own reason for a cancel, a redirect,
// an untrusted certificate, the body limit and each time-out, else libcurl's error text (its
// generic text for the code when the buffer is empty).
FetchResult ClassifyTransfer(const TransferEnd& end, const FetchLimits& limits);

}  // namespace veltrano
