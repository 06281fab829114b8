/*
 * Builds one translated reason line for a failed Conversion. Finding turns the failure kind into
 * words, and the fetch's detail is appended in parentheses when it adds something. The HTTP status
 * goes before the reason when it is 400 or above, and after it when it is neither 0 nor 2xx.
 */
#include "cli/failure_reason.h"

#include "cli/translation.h"

namespace veltrano {
namespace {

constexpr long kFirstErrorStatus = 400;

// Statuses 0 and 200-299 leave the reason without any status.
bool IsSuccessOrNone(long status) { return status == 0 || (status >= 200 && status < 300); }

// What the conversion itself found.
std::string Finding(const Conversion& page) {
  switch (page.failure) {
    case ConversionFailure::kNone:
      return {};
    case ConversionFailure::kUnsupportedAddress:
    case ConversionFailure::kNoResponse:
    case ConversionFailure::kRedirectFailed:
    case ConversionFailure::kCancelled:
      return page.detail;
    case ConversionFailure::kBrokeOff:
      return page.list_found ? Translated("download list not closed")
                             : Translated("no download list");
    case ConversionFailure::kNoList:
      return Translated("no download list");
    case ConversionFailure::kListNotClosed:
      return Translated("download list not closed");
    case ConversionFailure::kEmptyEntry:
      return Translated("empty entry");
    case ConversionFailure::kEntryTooLong:
      return Translated("download entry too long");
  }
  return {};
}

}  // namespace

std::string FailureReason(const Conversion& page) {
  if (page.ok()) return {};
  std::string reason = Finding(page);
  // The fetch's words on a transfer that broke off or a list it could not settle.
  if (page.failure != ConversionFailure::kNoResponse && !page.detail.empty() &&
      reason != page.detail) {
    reason += " (" + page.detail + ")";
  }
  const std::string status = std::to_string(page.http_status);
  if (page.http_status >= kFirstErrorStatus) {
    return Translated("HTTP status {1}: {2}", {status, reason});
  }
  // For example, status 302 with the reason "no download list" gives "no download list; HTTP
  // status 302", while 404 gives "HTTP status 404: no download list".
  if (!IsSuccessOrNone(page.http_status)) {
    return Translated("{1}; HTTP status {2}", {reason, status});
  }
  return reason;
}

}  // namespace veltrano
