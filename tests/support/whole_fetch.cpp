/*
 * Runs FetchStreaming with a sink appending each piece to body, keeping every received byte.
 */
#include "tests/support/whole_fetch.h"

#include <string_view>

namespace veltrano::test {

WholeFetch Fetch(const Text& address, const FetchOptions& options) {
  WholeFetch fetched;
  const BodySink keep = [&fetched](std::string_view piece) {
    fetched.body.append(piece);
    return true;
  };
  // Assigning through the base sets only FetchResult's fields, leaving body intact.
  static_cast<FetchResult&>(fetched) = FetchStreaming(address, keep, options);
  return fetched;
}

}  // namespace veltrano::test
