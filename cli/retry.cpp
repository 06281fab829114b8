#include "cli/retry.h"

#include <algorithm>

namespace veltrano {

std::chrono::seconds RetryWait(unsigned retry) {
  // Doubling stops before it could overflow; the cap is reached long before.
  const unsigned doublings = std::min(retry, 8u);
  return std::min(kFirstRetryWait * (1 << doublings), kLongestRetryWait);
}

Conversion ConvertWithRetries(const Text& page_address, const ConversionOptions& options,
                              unsigned retries, const Sleeper& sleep) {
  Conversion conversion = ConvertPage(page_address, options);
  for (unsigned retry = 0; retry < retries && IsWorthRetrying(conversion.failure); ++retry) {
    sleep(RetryWait(retry));
    conversion = ConvertPage(page_address, options);
  }
  return conversion;
}

}  // namespace veltrano
