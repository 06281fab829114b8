/*
 * Turns one page fetch into a conversion result. That result is either the first list entry found,
 * percent-decoded, or a failure kind taken from the fetch outcome. DescribeFailure and
 * IsWorthRetrying read only the fields ConvertPage fills.
 */
#include "extract/conversion.h"

#include <optional>

#include "extract/list_entry.h"
#include "extract/percent_decode.h"

namespace veltrano {
namespace {

constexpr const char* kNoDownloadList = "no download list";
constexpr const char* kEmptyEntry = "empty entry";

bool IsSuccessStatus(long status) { return status >= 200 && status < 300; }

ConversionFailure FailureOf(const FetchResult& fetch, const std::optional<Text>& entry) {
  // A non-empty entry counts as success even when the fetch reported a failure, such as a body cut
  // at its limit.
  if (entry && !entry->empty()) return ConversionFailure::kNone;
  switch (fetch.failure) {
    case FetchFailure::kNone:
      break;
    case FetchFailure::kRefused:
      return ConversionFailure::kUnsupportedAddress;
    case FetchFailure::kNoResponse:
      return ConversionFailure::kNoResponse;
    case FetchFailure::kBrokeOff:
      return ConversionFailure::kBrokeOff;
    case FetchFailure::kCancelled:
      return ConversionFailure::kCancelled;
  }
  // With the fetch itself fine, an entry that was found but is empty is told apart from no entry
  // at all.
  return entry ? ConversionFailure::kEmptyEntry : ConversionFailure::kNoList;
}

}  // namespace

Conversion ConvertPage(const Text& page_address, const ConversionOptions& options) {
  const ListEntryFetch fetched = FetchFirstListEntry(page_address, options.fetch);
  Conversion conversion;
  conversion.http_status = fetched.fetch.http_status;
  conversion.detail = fetched.fetch.error;
  conversion.failure = FailureOf(fetched.fetch, fetched.entry);
  // On failure only status, detail and failure are set; entry and address stay empty.
  if (!conversion.ok()) return conversion;
  conversion.entry = *fetched.entry;
  conversion.address = DecodePercentEscapes(conversion.entry);
  if (options.every_entry) conversion.entries.push_back(conversion.entry);
  return conversion;
}

std::string DescribeFailure(const Conversion& conversion) {
  std::string reason;
  switch (conversion.failure) {
    case ConversionFailure::kNone:
      return reason;
    case ConversionFailure::kUnsupportedAddress:
    case ConversionFailure::kNoResponse:
    case ConversionFailure::kCancelled:
      reason = conversion.detail;
      break;
    case ConversionFailure::kBrokeOff:
    case ConversionFailure::kNoList:
      reason = kNoDownloadList;
      break;
    case ConversionFailure::kListNotClosed:
    case ConversionFailure::kEmptyEntry:
    case ConversionFailure::kEntryTooLong:
      reason = kEmptyEntry;
      break;
  }
  // For kBrokeOff with detail "body limit reached" and status 404, this gives "no download list
  // (body limit reached); HTTP status 404". A detail equal to the reason is not repeated.
  if (conversion.failure != ConversionFailure::kNoResponse && !conversion.detail.empty() &&
      reason != conversion.detail) {
    reason += " (" + conversion.detail + ")";
  }
  if (conversion.http_status != 0 && !IsSuccessStatus(conversion.http_status)) {
    reason += "; HTTP status " + std::to_string(conversion.http_status);
  }
  return reason;
}

// Only the two transport failures count; refusals, cancellation and entry faults are not retried.
bool IsWorthRetrying(ConversionFailure failure) {
  return failure == ConversionFailure::kNoResponse || failure == ConversionFailure::kBrokeOff;
}

}  // namespace veltrano
