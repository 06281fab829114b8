// Pages and the cut of their download list, shared by the whole-page and streaming tests.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "extract/list_entry.h"
#include "tests/support/text_printer.h"

namespace veltrano {

// googletest finds this overload by argument-dependent lookup, since it sits in the enum's own
// namespace, and uses it to print outcomes in failure messages instead of raw numbers.
inline void PrintTo(ListOutcome outcome, std::ostream* os) {
  switch (outcome) {
    case ListOutcome::kEntry:
      *os << "entry";
      return;
    case ListOutcome::kNoList:
      *os << "no list";
      return;
    case ListOutcome::kNotClosed:
      *os << "not closed";
      return;
    case ListOutcome::kEmptyEntry:
      *os << "empty entry";
      return;
    case ListOutcome::kTooLong:
      *os << "too long";
      return;
  }
}

// Long texts are shown by their size and ends, so a failure on a 64 KiB page stays readable.
inline void PrintTo(const ListCut& cut, std::ostream* os) {
  // A text of at most 2 * kShownEnds (48) bytes prints whole. A longer one prints as its first 24
  // bytes, its size and its last 24 bytes, so a 65536-byte entry shows as 24 bytes, "...(65536
  // bytes)..." and 24 bytes.
  const auto print_text = [os](const Text& t) {
    constexpr std::size_t kShownEnds = 24;
    // The bound is inclusive: a 48-byte text prints whole, while a 49-byte one is already
    // shortened, with its middle byte left out.
    if (t.bytes().size() <= 2 * kShownEnds) return PrintTo(t, os);
    PrintTo(Text(t.bytes().substr(0, kShownEnds)), os);
    *os << "...(" << t.bytes().size() << " bytes)...";
    PrintTo(Text(t.bytes().substr(t.bytes().size() - kShownEnds)), os);
  };
  *os << "{";
  // Fields print in a fixed order (outcome, first entry, all entries, then the truncated flag), so
  // two failing cuts line up when compared.
  PrintTo(cut.outcome, os);
  *os << ", entry ";
  print_text(cut.entry);
  *os << ", entries [";
  for (const Text& entry : cut.entries) {
    print_text(entry);
    *os << " ";
  }
  *os << "]" << (cut.entries_truncated ? " truncated" : "") << "}";
}

// One page for the first-entry cut and what the cut should yield; `entry` stays empty in every
// case whose outcome is not kEntry.
struct CutCase {
  std::string name;
  std::string page;
  ListOutcome outcome;
  std::string entry;  // the first entry when outcome is kEntry
};

// Pages whose first entry is cut on both sides of kMaxEntryBytes: large, so the streaming test
// cuts them at chosen places rather than at every byte.
inline std::vector<CutCase> LongEntryCases() {
  // The marker comes from kListMarker itself, so these cases follow it if it changes; the short
  // cases instead spell it out.
  const std::string marker = kListMarker;
  // `full` is exactly kMaxEntryBytes bytes and `over` one more, so each pair of cases sits on
  // either side of the cap.
  const std::string full(kMaxEntryBytes, 'a');
  const std::string over(kMaxEntryBytes + 1, 'a');
  std::string escaped_full;
  // Each "\\/" is two raw bytes that become one '/' once the escape is undone: the raw entry is
  // twice the cap, yet the undone entry is exactly the cap. So the cap is checked on undone bytes,
  // and one extra leading "\\/" in the next case makes cap + 1.
  for (std::size_t i = 0; i < kMaxEntryBytes; ++i) escaped_full += "\\/";
  // Ten bytes past the cap. A quoted entry after it still fits, so leading white space is skipped
  // before a quoted entry. An unquoted "ab" after it is too long, because the unquoted body keeps
  // the spaces and loses only one byte at each end: cap + 12 - 2 = cap + 10.
  const std::string spaces(kMaxEntryBytes + 10, ' ');
  return {
      {"quoted, exactly the cap", marker + "\"" + full + "\"];", ListOutcome::kEntry, full},
      {"quoted, one byte more", marker + "\"" + over + "\"];", ListOutcome::kTooLong, ""},
      {"single-quoted, one byte more", marker + "'" + over + "'];", ListOutcome::kTooLong, ""},
      {"unquoted, exactly the cap", marker + "<" + full + ">];", ListOutcome::kEntry, full},
      {"unquoted, one byte more", marker + "<" + over + ">];", ListOutcome::kTooLong, ""},
      {"quote never closed, exactly the cap", marker + "\"" + full + ">];", ListOutcome::kEntry,
       full},
      {"quote never closed, one byte more", marker + "\"" + over + ">];", ListOutcome::kTooLong,
       ""},
      {"list never closed, exactly the cap", marker + "\"" + full + "\"", ListOutcome::kNotClosed,
       ""},
      {"list never closed, one byte more", marker + "<" + over + ">", ListOutcome::kNotClosed, ""},
      {"escapes undone fit the cap", marker + "\"" + escaped_full + "\"];", ListOutcome::kEntry,
       std::string(kMaxEntryBytes, '/')},
      {"escapes undone pass the cap", marker + "'\\/" + escaped_full + "'];", ListOutcome::kTooLong,
       ""},
      {"long white space, then a short entry", marker + spaces + "\"a\"];", ListOutcome::kEntry,
       "a"},
      {"long white space, then a short unquoted body", marker + spaces + "ab];",
       ListOutcome::kTooLong, ""},
      {"long white space only", marker + spaces + "];", ListOutcome::kEmptyEntry, ""},
      {"entry closes well past the cap", marker + "\"" + over + over + "\"];",
       ListOutcome::kTooLong, ""},
  };
}

// Small pages with the marker written out literally. They pin down quoting, escapes, white space
// and pages holding double-byte text, where a lead byte such as \xB0 swallows the byte after it.
// That byte can be the marker's first byte or a "]".
inline std::vector<CutCase> ShortCutCases() {
  using O = ListOutcome;
  return {
      {"one quoted entry", "<script>var g_downUrlList=[\"ftp%3A%2F%2Fh%2Fa\"];</script>", O::kEntry,
       "ftp%3A%2F%2Fh%2Fa"},
      {"first of several entries", "g_downUrlList=[\"a\",\"b\"];", O::kEntry, "a"},
      {"single quotes", "g_downUrlList=['x%20y','z'];", O::kEntry, "x%20y"},
      {"closing quote must match the opening one", "g_downUrlList=['a\"b','c'];", O::kEntry,
       "a\"b"},
      {"empty page", "", O::kNoList, ""},
      {"no marker", "abcdefghijklmnopqrstuvwxyz];", O::kNoList, ""},
      {"empty list", "g_downUrlList=[];var x=[\"later\"];", O::kEmptyEntry, ""},
      {"no list end", "g_downUrlList=[\"a\"", O::kNotClosed, ""},
      {"empty quoted entry", "g_downUrlList=[\"\",\"b\"];", O::kEmptyEntry, ""},
      {"unquoted body loses a byte at each end", "g_downUrlList=[abcd];", O::kEntry, "bc"},
      {"unclosed quote is cut as unquoted", "g_downUrlList=[\"abc];", O::kEntry, "ab"},
      {"two-byte body", "g_downUrlList=[ab];", O::kEmptyEntry, ""},
      {"first marker counts", "g_downUrlList=[\"1\"];g_downUrlList=[\"2\"];", O::kEntry, "1"},
      {"marker hidden behind a lead byte", "\xB0g_downUrlList=[\"1\"];", O::kNoList, ""},
      {"hidden marker, later one used", "\xB0g_downUrlList=[\"1\"]; g_downUrlList=[\"2\"];",
       O::kEntry, "2"},
      {"double-byte characters in the entry", "g_downUrlList=[\"\xD6\xD0\xCE\xC4\"];", O::kEntry,
       "\xD6\xD0\xCE\xC4"},
      {"list end hidden inside a pair", "g_downUrlList=[\"a\xB0]\"];", O::kEntry, "a\xB0]"},
      // A list over several lines.
      {"several lines",
       "var g_downUrlList=[\n  \"ftp%3A%2F%2Fh%2Fa.mkv\",\n  \"ftp%3A%2F%2Fh%2Fb.mkv\"\n];",
       O::kEntry, "ftp%3A%2F%2Fh%2Fa.mkv"},
      {"several lines, single quotes, tabs and CR LF", "g_downUrlList=[\r\n\t'a',\r\n\t'b'\r\n];",
       O::kEntry, "a"},
      {"white space only", "g_downUrlList=[ \t\r\n ];", O::kEmptyEntry, ""},
      {"white space, then unquoted: cut whole", "g_downUrlList=[ abc ];", O::kEntry, "abc"},
      {"white space, then a quote that never closes", "g_downUrlList=[ \"abc ];", O::kEntry,
       "\"abc"},
      {"form feed is not white space here", "g_downUrlList=[\f\"a\"];", O::kEntry, "\"a"},
      {"ideographic space is not white space here", "g_downUrlList=[\xA1\xA1\"a\"];", O::kEntry,
       "\xA1\"a"},
      // Escapes inside a quoted entry, for both quote kinds.
      {"escaped slashes", "g_downUrlList=[\"ftp:\\/\\/h\\/a.mkv\"];", O::kEntry, "ftp://h/a.mkv"},
      {"escaped slashes, single quotes", "g_downUrlList=['ftp:\\/\\/h\\/a.mkv'];", O::kEntry,
       "ftp://h/a.mkv"},
      {"escaped own quote does not close", "g_downUrlList=[\"a\\\"b\",\"c\"];", O::kEntry, "a\"b"},
      {"escaped own quote does not close, single quotes", "g_downUrlList=['a\\'b','c'];", O::kEntry,
       "a'b"},
      {"escaped other quote", "g_downUrlList=[\"a\\'b\"];", O::kEntry, "a'b"},
      {"escaped other quote, single quotes", "g_downUrlList=['a\\\"b'];", O::kEntry, "a\"b"},
      {"escaped backslash", "g_downUrlList=[\"a\\\\b\"];", O::kEntry, "a\\b"},
      {"escaped backslash before the closing quote", "g_downUrlList=['a\\\\','b'];", O::kEntry,
       "a\\"},
      {"backslash before another byte stays", "g_downUrlList=[\"a\\nb\\%41\"];", O::kEntry,
       "a\\nb\\%41"},
      {"backslash before another byte stays, single quotes", "g_downUrlList=['a\\nb'];", O::kEntry,
       "a\\nb"},
      {"backslash before a double-byte character", "g_downUrlList=[\"\\\xD6\xD0\"];", O::kEntry,
       "\\\xD6\xD0"},
      {"never closed: escapes kept", "g_downUrlList=[\"a\\/b\\\"];", O::kEntry, "a\\/b\\"},
      {"escaped quote does not hide the list end", "g_downUrlList=[\"a\\\"];\"];", O::kEntry,
       "a\\"},
      {"backslash just before the list end", "g_downUrlList=['a\\];", O::kEntry, "a"},
  };
}

// Pages for the full list cut: every entry in page order, and whether the list body ran past
// kMaxListedBodyBytes.
struct ListCase {
  std::string name;
  std::string page;
  std::vector<std::string> entries;  // empty: the first entry is not there
  bool truncated;
};

// Every entry of the list, including pages on both sides of kMaxListedBodyBytes.
inline std::vector<ListCase> ListCases() {
  const std::string marker = kListMarker;
  // The same cap pair as in LongEntryCases, here to show which later entries are kept or left out.
  const std::string over(kMaxEntryBytes + 1, 'x');
  const std::string full(kMaxEntryBytes, 'x');
  // Pads a list to exactly kMaxListedBodyBytes of body with white space after `head`.
  const auto padded = [](std::string head, const std::string& tail) {
    // Pads `head` with spaces to kMaxListedBodyBytes - tail.size() bytes, so head + tail is
    // exactly kMaxListedBodyBytes. With head "\"a\"," (4 bytes) and tail "\"z\"" (3 bytes), the
    // spaces fill the rest. A head already longer than that size would be cut by resize, so heads
    // must stay short.
    head.resize(kMaxListedBodyBytes - tail.size(), ' ');
    return head + tail;
  };
  // Truncation is judged on the body between the marker and "]". One extra space before "];" tips
  // a full body over the limit, and an entry that straddles the limit is dropped. The first entry
  // is still listed even when it closes past the limit, as the last case shows.
  return {
      {"three entries over several lines",
       marker + "\n \"a\",\n \"b\",\n \"c\"\n];",
       {"a", "b", "c"},
       false},
      {"mixed quotes", marker + "\"a\",'b',\"c\"];", {"a", "b", "c"}, false},
      {"escapes in later entries",
       marker + "\"a\",\"b\\/c\",'d\\'e',\"f\\g\"];",
       {"a", "b/c", "d'e", "f\\g"},
       false},
      {"unquoted parts between entries skipped", marker + "\"a\", x, 7,\"b\"];", {"a", "b"}, false},
      {"later entry never closed", marker + "\"a\",\"b];", {"a"}, false},
      {"empty later entry kept", marker + "\"a\",\"\",\"b\"];", {"a", "", "b"}, false},
      {"unquoted first entry is the only one", marker + "a,\"b\"];", {",\"b"}, false},
      {"empty first entry lists nothing", marker + "\"\",\"b\"];", {}, false},
      {"too long first entry lists nothing", marker + "\"" + over + "\",\"b\"];", {}, false},
      {"later entry over the cap left out",
       marker + "\"a\",\"" + over + "\",\"b\"];",
       {"a", "b"},
       false},
      {"later entry at the cap kept", marker + "\"a\",'" + full + "'];", {"a", full}, false},
      {"body of exactly the listed size",
       marker + padded("\"a\",", "\"z\"") + "];",
       {"a", "z"},
       false},
      {"one byte more: truncated", marker + padded("\"a\",", "\"z\"") + " ];", {"a", "z"}, true},
      {"entry across the listed size left out",
       marker + padded("\"a\",", "\"z") + "\"];",
       {"a"},
       true},
      {"first entry closes past the listed size",
       marker + std::string(kMaxListedBodyBytes, '\n') + "\"a\",\"b\"];",
       {"a"},
       true},
  };
}

}  // namespace veltrano
