// The cut of a film page's download list: its first entry, and on request every quoted entry.
//
// Such pages declare their download addresses in a script array, on one line or several:
//   g_downUrlList=["ftp%3A%2F%2Fhost%2Fa.mkv","ftp%3A%2F%2Fhost%2Fb.mkv"];
// Entries come out raw, still percent-encoded (see percent_coding.h), with the script's string
// escapes undone. ListEntryScanner (list_scanner.h) gives the same cut for a page that arrives in
// pieces.
#pragma once

#include "extract/list_cut.h"
#include "text/text.h"

namespace veltrano {

inline constexpr const char* kListMarker = "g_downUrlList=[";
inline constexpr const char* kListEnd = "];";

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
