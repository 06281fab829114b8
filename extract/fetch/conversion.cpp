/*
 * Turns one page address into a Conversion value. FetchListEntries streams the page body through a
 * ListEntryScanner, so the fetch can stop once the cut is settled. ConvertPage then folds the
 * fetch result and the cut into one failure kind and decodes the entries. FailedPage gives a
 * thrown exception the same shape as any other failed page. DescribeFailure, ConversionBytes and
 * IsWorthRetrying read a finished Conversion to word it, weigh it or decide whether to try again.
 */
#include "extract/fetch/conversion.h"

#include <utility>

#include "extract/list_scanner.h"

namespace veltrano {
namespace {

constexpr const char* kNoDownloadList = "no download list";
constexpr const char* kListNotClosed = "download list not closed";
constexpr const char* kEmptyEntry = "empty entry";
constexpr const char* kEntryTooLong = "download entry too long";
constexpr const char* kInternalError = "internal error: ";
constexpr const char* kUnknownException = "an exception of unknown type";

// A settled cut wins over any fetch failure, because the sink may have ended the transfer itself
// once the entry was found. Otherwise the fetch's failure is checked before the cut's outcome. So
// a body that broke off mid-list reports kBrokeOff, not kListNotClosed.
ConversionFailure FailureOf(const FetchResult& fetch, const ListCut& cut) {
  if (cut.ok()) return ConversionFailure::kNone;
  switch (fetch.failure) {
    case FetchFailure::kNone:
      break;
    case FetchFailure::kRefused:
      return ConversionFailure::kUnsupportedAddress;
    case FetchFailure::kNoResponse:
      return ConversionFailure::kNoResponse;
    case FetchFailure::kBrokeOff:
      return ConversionFailure::kBrokeOff;
    case FetchFailure::kRedirectFailed:
      return ConversionFailure::kRedirectFailed;
    case FetchFailure::kCancelled:
      return ConversionFailure::kCancelled;
  }
  switch (cut.outcome) {
    case ListOutcome::kEntry:
      break;
    case ListOutcome::kNoList:
      return ConversionFailure::kNoList;
    case ListOutcome::kNotClosed:
      return ConversionFailure::kListNotClosed;
    case ListOutcome::kEmptyEntry:
      return ConversionFailure::kEmptyEntry;
    case ListOutcome::kTooLong:
      return ConversionFailure::kEntryTooLong;
  }
  return ConversionFailure::kNone;
}

}  // namespace

ListEntryFetch FetchListEntries(const Text& address, ListMode mode, const FetchOptions& options) {
  ListEntryScanner scanner(mode);
  ListEntryFetch result;
  result.fetch = FetchStreaming(
      address, [&scanner](std::string_view piece) { return scanner.Feed(piece); }, options);
  // Finish settles the cut on whatever bytes arrived, also when the fetch failed or was cut short.
  result.cut = scanner.Finish();
  return result;
}

Conversion ConvertPage(const Text& page_address, const ConversionOptions& options) {
  ListEntryFetch fetched = FetchListEntries(
      page_address, options.every_entry ? ListMode::kEveryEntry : ListMode::kFirstEntry,
      options.fetch);
  Conversion conversion;
  conversion.http_status = fetched.fetch.http_status;
  conversion.detail = fetched.fetch.error;
  conversion.failure = FailureOf(fetched.fetch, fetched.cut);
  // Set before the ok check so a failed conversion still records it; DescribeFailure uses it to
  // word kBrokeOff.
  conversion.list_found = fetched.cut.outcome != ListOutcome::kNoList;
  if (!conversion.ok()) return conversion;
  conversion.entries.reserve(fetched.cut.entries.size());
  // Each raw entry is moved out of the cut, since the cut is not read again after decoding.
  for (Text& raw : fetched.cut.entries) conversion.entries.push_back(DecodeEntry(std::move(raw)));
  // With every entry listed, the first is already decoded there.
  conversion.first = conversion.entries.empty() ? DecodeEntry(std::move(fetched.cut.entry))
                                                : conversion.entries.front();
  conversion.entries_truncated = fetched.cut.entries_truncated;
  return conversion;
}

// `error` must hold an exception, because rethrowing a null exception_ptr is undefined behaviour.
Conversion FailedPage(const std::exception_ptr& error) {
  Conversion page;
  page.failure = ConversionFailure::kNoResponse;
  page.detail = kInternalError;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    page.detail += e.what();
  } catch (...) {
    page.detail += kUnknownException;
  }
  return page;
}

bool IsSuccessStatus(long http_status) { return http_status >= 200 && http_status < 300; }

std::string DescribeFailure(const Conversion& conversion) {
  std::string reason;
  switch (conversion.failure) {
    case ConversionFailure::kNone:
      return reason;
    case ConversionFailure::kUnsupportedAddress:
    case ConversionFailure::kNoResponse:
    case ConversionFailure::kRedirectFailed:
    case ConversionFailure::kCancelled:
      reason = conversion.detail;
      break;
    case ConversionFailure::kBrokeOff:
      reason = conversion.list_found ? kListNotClosed : kNoDownloadList;
      break;
    case ConversionFailure::kNoList:
      reason = kNoDownloadList;
      break;
    case ConversionFailure::kListNotClosed:
      reason = kListNotClosed;
      break;
    case ConversionFailure::kEmptyEntry:
      reason = kEmptyEntry;
      break;
    case ConversionFailure::kEntryTooLong:
      reason = kEntryTooLong;
      break;
  }
  // The client's detail is added in parentheses unless the reason already is that detail. For
  // example, kNoList with detail "x" and status 404 gives "no download list (x); HTTP status 404".
  if (conversion.failure != ConversionFailure::kNoResponse && !conversion.detail.empty() &&
      reason != conversion.detail) {
    reason += " (" + conversion.detail + ")";
  }
  // Status 0 means no response arrived, so there is no status to add; a 2xx status is not reported
  // either.
  if (conversion.http_status != 0 && !IsSuccessStatus(conversion.http_status)) {
    reason += "; HTTP status " + std::to_string(conversion.http_status);
  }
  return reason;
}

// Counts the struct sizes plus the byte lengths of the texts, not their allocated capacity.
std::size_t ConversionBytes(const Conversion& conversion) {
  const auto entry_bytes = [](const ListEntry& entry) {
    return sizeof entry + entry.raw.bytes().size() + entry.address.bytes().size();
  };
  std::size_t bytes = sizeof conversion + entry_bytes(conversion.first) + conversion.detail.size();
  for (const ListEntry& entry : conversion.entries) bytes += entry_bytes(entry);
  return bytes;
}

// Only failures that a later attempt can turn out differently; the page's own content and refused
// options stay the same.
bool IsWorthRetrying(ConversionFailure failure) {
  return failure == ConversionFailure::kNoResponse || failure == ConversionFailure::kBrokeOff;
}

}  // namespace veltrano
