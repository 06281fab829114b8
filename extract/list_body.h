// The rules for a download list's body that the whole-page cut (list_entry.cpp) and the streaming
// scanner (list_scanner.cpp) share, so both give the same cut. Internal to extract/: nothing
// outside these two includes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "extract/list_cut.h"

namespace veltrano::list_body {

inline constexpr std::string_view kSpaces = " \t\r\n";
inline constexpr std::size_t kNpos = std::string_view::npos;
// The unquoted cut drops a byte at each end: a longer body can only give too long an entry.
inline constexpr std::size_t kMaxUsefulRawBody = kMaxEntryBytes + 2;

// The first entry of a closed list's body.
struct FirstEntry {
  std::string bytes;        // escapes undone
  bool too_long = false;    // bytes then empty
  std::size_t end = kNpos;  // body offset past its closing quote, if quoted
};

FirstEntry TooLongEntry(std::size_t end = kNpos);
FirstEntry EntryOf(std::string bytes, std::size_t end = kNpos);

// A cut with this outcome and no entry.
ListCut CutWithout(ListOutcome outcome);

bool IsQuote(char c);

// The offset of the closing quote in bytes of a quoted entry, or npos. `escaped` carries a
// backslash that ends one piece over to the next.
std::size_t FindClosingQuote(std::string_view bytes, char quote, bool& escaped);

// Undoes the escapes of a quoted entry's bytes from `from` on, in place (they only shrink). A
// backslash that ends the bytes stays, undone by the next call, which must start where this one
// returns.
std::size_t UndoEscapes(std::string& bytes, std::size_t from);

// Appends without letting the capacity pass `limit` (string growth would double it past).
// Requires bytes.size() + piece.size() <= limit.
void AppendWithin(std::string& bytes, std::string_view piece, std::size_t limit);

// Empties `bytes` and gives its memory back.
void Release(std::string& bytes);

// The first entry of a whole list body.
FirstEntry FirstEntryOfBody(std::string_view body);

// The cut of a closed list from its first entry and, for kEveryEntry, the listed part of its
// body (at most kMaxListedBodyBytes; `truncated` when the body was longer).
ListCut CompleteCut(FirstEntry first, ListMode mode, std::string_view listed, bool truncated);

}  // namespace veltrano::list_body
