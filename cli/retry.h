// Converting a page again when the fetch failed in a way that may pass.
#pragma once

#include <chrono>
#include <functional>

#include "extract/fetch/conversion.h"

namespace veltrano {

inline constexpr std::chrono::seconds kFirstRetryWait{1};
inline constexpr std::chrono::seconds kLongestRetryWait{30};

using Sleeper = std::function<void(std::chrono::seconds)>;

// The wait before retry number `retry` (0 for the first): 1, 2, 4, ... seconds, at most 30.
std::chrono::seconds RetryWait(unsigned retry);

// ConvertPage, repeated up to `retries` more times while IsWorthRetrying says the failure may
// pass (no response, or a body that broke off), calling sleep(RetryWait(n)) before each retry.
// A page that arrived whole is never fetched again. Returns the last try's conversion.
Conversion ConvertWithRetries(const Text& page_address, const ConversionOptions& options,
                              unsigned retries, const Sleeper& sleep);

}  // namespace veltrano
