// What a cut of a download list gives: its outcome, its first entry and, on request, every entry.
// Shared by the whole-page cut (list_entry.h), the streaming scanner (list_scanner.h) and the
// body rules both use (list_body.h), which so sit below the cuts rather than beside them.
#pragma once

#include <cstddef>
#include <vector>

#include "text/text.h"

namespace veltrano {

// An entry is an address: a longer one is refused rather than shown.
inline constexpr std::size_t kMaxEntryBytes = std::size_t{64} << 10;
// Every-entry listing reads only this much of the list body.
inline constexpr std::size_t kMaxListedBodyBytes = std::size_t{1} << 20;

enum class ListMode {
  kFirstEntry,  // the first entry alone
  kEveryEntry,  // also every quoted entry after it
};

enum class ListOutcome {
  kEntry,       // the first entry is there and not empty
  kNoList,      // no character-aligned marker
  kNotClosed,   // the marker, and no list end after it
  kEmptyEntry,  // the first entry is empty (an empty list included)
  kTooLong,     // the first entry is longer than kMaxEntryBytes
};

struct ListCut {
  ListOutcome outcome = ListOutcome::kNoList;
  // The first entry; empty unless outcome is kEntry.
  Text entry;
  // kEveryEntry and kEntry only: `entry`, then each later quoted entry that closes within the
  // first kMaxListedBodyBytes of the body and is at most kMaxEntryBytes long, in order.
  std::vector<Text> entries;
  // kEveryEntry and kEntry only: the body is longer than kMaxListedBodyBytes.
  bool entries_truncated = false;

  bool ok() const { return outcome == ListOutcome::kEntry; }
  friend bool operator==(const ListCut&, const ListCut&) = default;
};

}  // namespace veltrano
