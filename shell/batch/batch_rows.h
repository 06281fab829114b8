// What a batch keeps of each converted page, and the texts made from it: the reason a row shows
// for a failure, and the lines 复制全部下载地址 and 保存为文本 hand on.
//
// A batch holds up to kMaxBatchLinks pages for as long as its window is open, so a row keeps at
// most kMaxKeptEntryBytes of its list's later entries: a page whose every-entry list fills its
// whole 1 MiB cannot make the batch grow past a few tens of MiB.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "extract/fetch/conversion.h"
#include "text/text.h"

namespace veltrano {

// Bytes of decoded addresses a row keeps after its first, which it always keeps.
inline constexpr std::size_t kMaxKeptEntryBytes = std::size_t{64} << 10;

struct BatchOutcome {
  ConversionFailure failure = ConversionFailure::kNone;
  // The final response's HTTP status, or 0 when none arrived.
  long http_status = 0;
  // DescribeFailure's line; empty when the page gave an address.
  std::string reason_detail;
  // The decoded first entry: the real download address; empty on failure.
  Text address;
  // The list's entries decoded, in order, the first one first, as far as kMaxKeptEntryBytes
  // allows.
  std::vector<Text> addresses;
  // How many entries the list gave, also those not kept.
  std::size_t entry_count = 0;
  // Whether the list went on past what was read or kept.
  bool entries_truncated = false;
  // Whether the list came from the browser's copy of the page, the site having refused the fetch.
  bool via_browser = false;
  // Where the fetch ended after its redirects; empty when no request went out.
  std::string final_address;

  bool ok() const { return failure == ConversionFailure::kNone; }
};

// The row kept of `conversion` (made with every_entry).
BatchOutcome OutcomeOf(Conversion conversion);

// Why the row gave no address, in a few words ("没有下载地址", "连接失败", ...), with the HTTP
// status when it was not a success; empty when it gave one.
QString ReasonOf(const BatchOutcome& outcome);

// Whether the row still waits for a conversion: never fetched, cancelled, or fetched without any
// page arriving (no connection, or the page broke off). 继续 converts these rows again; a page
// that answered, with or without a list, has its result.
bool AwaitsConversion(const BatchOutcome& outcome);

// Whether the page answered but had no download list: the rows 取消选择无列表的 unticks.
bool HadNoList(const BatchOutcome& outcome);

// The host the page's fetch ended on when a redirect took it away from `page`'s host, as shown
// to the user; empty when it stayed or no request went out.
QString RedirectedHost(const BatchOutcome& outcome, const Text& page);

// The entry count column: empty for a list of one, "N" for several, "N+" when the list went on;
// then kViaBrowserMark for a list from the browser's copy.
QString EntryCountOf(const BatchOutcome& outcome);

// Calls `take` with each address the outcomes at `rows` gave, in the order of `rows`, and the
// index of its outcome: each one's first address, or with `every_entry` each non-empty address
// it keeps. Failed outcomes and indices past the end give none.
void ForEachAddress(const std::vector<BatchOutcome>& outcomes, const std::vector<std::size_t>& rows,
                    bool every_entry,
                    const std::function<void(std::size_t row, const Text& address)>& take);

// One DownloadAddress line, ending in "\n", for each address ForEachAddress gives. Pure ASCII.
std::string AddressLines(const std::vector<BatchOutcome>& outcomes,
                         const std::vector<std::size_t>& rows, bool every_entry);

}  // namespace veltrano
