// One conversion of a film page's address into its real download address, for both front ends:
// fetch the page, cut the first entry of its download list as the body streams in, decode it.
// Every outcome is a value: the entry, or a failure kind with the HTTP status and the client's
// own detail, so each front end words or acts on it in one place.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "extract/fetch/fetch.h"
#include "extract/list_entry.h"
#include "text/text.h"

namespace veltrano {

enum class ConversionFailure {
  kNone,
  kUnsupportedAddress,  // nothing was sent: FetchFailure::kRefused
  kNoResponse,          // the connection or the request failed before any response
  kBrokeOff,            // the body broke off before the list was settled
  kRedirectFailed,      // a redirect was not followed: too many, or to a refused scheme
  kCancelled,           // the caller's cancel check ended the fetch
  kNoList,              // the page has no download list
  kListNotClosed,       // the list opens and never closes
  kEmptyEntry,          // the list's first entry is empty
  kEntryTooLong,        // the first entry is longer than an address can be
};

struct ConversionOptions {
  FetchOptions fetch;
  // Also collect every entry of the list, not only the first.
  bool every_entry = false;
};

struct Conversion {
  ConversionFailure failure = ConversionFailure::kNone;
  // The list's first entry, raw and decoded; both empty on failure.
  ListEntry first;
  // With every_entry: `first`, then each later quoted entry of the list in order, as
  // ListCut::entries gives them (from the list body's first kMaxListedBodyBytes), each decoded.
  // Empty on failure.
  std::vector<ListEntry> entries;
  // With every_entry: whether the list body was longer than the part entries are taken from.
  bool entries_truncated = false;
  // The final response's HTTP status, or 0 when no response arrived.
  long http_status = 0;
  // Whether the page's download list was found, also when the page then broke off.
  bool list_found = false;
  // The HTTP client's own words on what went wrong, empty when the fetch completed.
  std::string detail;

  bool ok() const { return failure == ConversionFailure::kNone; }
};

struct ListEntryFetch {
  FetchResult fetch;  // how the fetch went
  ListCut cut;        // as CutDownloadList gives it for the bytes received
};

// Fetches `address` and cuts its list from the body as it streams in (ListEntryScanner), so the
// page is never held whole; the transfer ends as soon as the cut is settled. The cut is the one
// CutDownloadList(BytesToText(body), mode) gives, whatever the HTTP status.
ListEntryFetch FetchListEntries(const Text& address, ListMode mode,
                                const FetchOptions& options = {});

// Fetches `page_address` and cuts its first list entry, whatever the HTTP status. Never throws;
// safe to call from several threads at once.
Conversion ConvertPage(const Text& page_address, const ConversionOptions& options = {});

// A page whose conversion (or the handling of its outcome) threw `error`: a failure
// (kNoResponse) whose detail is "internal error: " and the exception's message, so each front end
// shows it as any failed page.
Conversion FailedPage(const std::exception_ptr& error);

// Whether `http_status` is a success (2xx). 0, no response at all, is not.
bool IsSuccessStatus(long http_status);

// One line saying why `conversion` failed, e.g. "no download list; HTTP status 404"; empty when
// it did not.
std::string DescribeFailure(const Conversion& conversion);

// About how many bytes `conversion` holds, its texts included: for a batch that bounds the
// memory of results waiting for delivery (RunInOrder's weigh).
std::size_t ConversionBytes(const Conversion& conversion);

// Whether trying the same page again may help: no response, or a body that broke off.
bool IsWorthRetrying(ConversionFailure failure);

}  // namespace veltrano
