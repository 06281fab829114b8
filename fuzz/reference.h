// A deliberately plain second implementation of the text operations, the list-entry cut and the
// decoder, for differential fuzzing. Every function steps through bytes one at a time exactly as
// the algorithm reads, with no library search and no shortcut, so that it is easy to check by
// eye; speed does not matter here.
//
// Texts are std::strings holding no zero byte; positions are 1-based, -1 means "not found".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltrano::reference {

using Count = std::int64_t;

// The bytes of raw before its first zero byte.
std::string BytesToText(const std::string& raw);

// Walks candidates from position 1, a byte 0x80 or above taking the next byte along.
Count FindText(const std::string& haystack, const std::string& needle);
// The same walk, taking only a match at position from or later; the empty needle is found at
// from when from is inside haystack.
Count FindTextFrom(const std::string& haystack, const std::string& needle, Count from);
std::string TextRight(const std::string& t, Count n);
std::string TextMid(const std::string& t, Count start, Count n);
std::string TextUpper(const std::string& t);
std::string TextFromByte(Count code);
std::string TrimBothEnds(const std::string& t);
std::string ConcatText(const std::string& a, const std::string& b);

// The cut of a page's download list, spelled out as plain values.
struct ListCut {
  std::string outcome;               // "entry", "no list", "not closed", "empty entry", "too long"
  std::string entry;                 // the first entry, for "entry"
  std::vector<std::string> entries;  // with every_entry and "entry": the first, then later ones
  bool truncated = false;            // with every_entry and "entry": the body was cut
  friend bool operator==(const ListCut&, const ListCut&) = default;
};

// The list's first entry, and with every_entry each quoted entry after it.
ListCut CutList(const std::string& page, bool every_entry);

std::string DecodePercentEscapes(const std::string& s);

}  // namespace veltrano::reference
