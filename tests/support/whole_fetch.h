// A fetch that keeps the whole body, for tests that check what arrived: the product only ever
// streams (FetchStreaming).
#pragma once

#include "extract/fetch/fetch.h"
#include "text/text.h"

namespace veltrano::test {

struct WholeFetch : FetchResult {
  // The body bytes received (decoded when compressed): the bytes so far when the transfer broke
  // off, empty when no response arrived.
  Bytes body;
};

// FetchStreaming(address, a sink that keeps every piece, options).
WholeFetch Fetch(const Text& address, const FetchOptions& options = {});

}  // namespace veltrano::test
