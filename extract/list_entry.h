// The cut of a film page's download list: its first entry, and on request every quoted entry.
//
// Such pages declare their download addresses in a script array, on one line or several:
//   g_downUrlList=["ftp%3A%2F%2Fhost%2Fa.mkv","ftp%3A%2F%2Fhost%2Fb.mkv"];
// Entries come out raw, still percent-encoded (see percent_coding.h), with the script's string
// escapes undone. ListEntryScanner (list_scanner.h) gives the same cut for a page that arrives in
// pieces.
#pragma once

#include <cstddef>
#include <vector>

#include "text/text.h"

namespace veltrano {

inline constexpr const char* kListMarker = "g_downUrlList=[";
inline constexpr const char* kListEnd = "];";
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

// One entry of a download list, decoded once for every front end.
struct ListEntry {
  Text raw;      // as the page writes it: still percent-encoded, the script's escapes undone
  Text address;  // DecodePercentEscapes(raw): the real download address
  friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

// `raw` with its address decoded (DecodePercentEscapes).
ListEntry DecodeEntry(Text raw);

// The cut of the page's download list. The list body runs from just after the first
// character-aligned marker to the first character-aligned "];" after it (quotes do not hide it).
// First entry: after ASCII white space (space, tab, CR, LF) at the body's start, a " or ' opens
// a quoted entry that ends at the next unescaped same quote inside the body; in it a backslash
// before / \ " or ' stands for that byte (an escaped quote does not close), before any other byte
// it stays. A body that is only white space is an empty list. Any other body (unquoted, or a
// quote that never closes) loses one byte at each end, white space included, escapes kept.
// Quotes and backslashes are matched by byte. Copies only the entries, never the page.
ListCut CutDownloadList(const Text& page, ListMode mode = ListMode::kFirstEntry);

}  // namespace veltrano
