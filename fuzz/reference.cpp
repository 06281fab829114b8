/*
 * Reimplements the library's text helpers, the download-list cut and the percent decoder byte by
 * byte, for the differential check to compare with. Positions are 1-based Counts read through At.
 * FindTextFrom, TrimBothEnds and TextUpper share one stepping rule: a byte 0x80 or above carries
 * the byte after it. CutList finds the marker, cuts the body before the list end and reads the
 * first entry; with every_entry it then scans for later quoted entries.
 */
#include "fuzz/reference.h"

#include <vector>

namespace veltrano::reference {
namespace {

// Spelled out again rather than taken from the library, so a wrong constant there shows up too.
const std::string kMarker = "g_downUrlList=[";
// CutList looks for these bytes only after the marker, so a "];" earlier in the page is ignored.
const std::string kListEnd = "];";
const std::string kHexDigits = "0123456789ABCDEF";
const std::string kListSpaces = " \t\r\n";
// A backslash before one of these bytes yields that byte alone; before any other byte the
// backslash is kept, so backslash-n stays two bytes.
const std::string kEscapable = "/\\\"'";
// Counted in bytes after escapes are undone: a longer first entry ends the cut as "too long", a
// longer later entry is skipped.
constexpr Count kMaxEntry = 64 * 1024;
constexpr Count kMaxListed = 1024 * 1024;

// Two of these bytes in a row form the only two-byte character IsSpace counts as a space.
constexpr unsigned char kIdeographicSpaceByte = 0xA1;

Count Size(const std::string& t) { return static_cast<Count>(t.size()); }

// The byte at 1-based position p.
unsigned char At(const std::string& t, Count p) {
  return static_cast<unsigned char>(t[static_cast<std::size_t>(p - 1)]);
}

bool IsHigh(unsigned char byte) { return byte >= 0x80; }

// One character as the stepping reader sees it: a high byte with the byte after it, or one byte.
// A high byte at the very end stands alone and is incomplete.
struct Character {
  std::size_t offset;
  std::size_t width;
  bool complete;
};

// Example: bytes 41 C4 E3 C4 give a one-byte character at 0, a two-byte one at 1 and an incomplete
// one at 3.
std::vector<Character> Characters(const std::string& t) {
  std::vector<Character> characters;
  std::size_t i = 0;
  while (i < t.size()) {
    if (!IsHigh(static_cast<unsigned char>(t[i]))) {
      characters.push_back({i, 1, true});
      i += 1;
    } else if (i + 1 < t.size()) {
      characters.push_back({i, 2, true});
      i += 2;
    } else {
      characters.push_back({i, 1, false});
      i += 1;
    }
  }
  return characters;
}

bool IsSpace(const std::string& t, const Character& c) {
  if (c.width == 1) return t[c.offset] == ' ';
  return static_cast<unsigned char>(t[c.offset]) == kIdeographicSpaceByte &&
         static_cast<unsigned char>(t[c.offset + 1]) == kIdeographicSpaceByte;
}

// 'b' and 'B' give 11 and 'g' gives -1; a high byte finds no digit after upper-casing and also
// gives -1.
int DigitValue(char c) {
  const std::string upper = TextUpper(std::string(1, c));
  for (std::size_t k = 0; k < kHexDigits.size(); ++k) {
    if (kHexDigits[k] == upper[0]) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace

// "ab\0cd" gives "ab", and a leading zero gives an empty text.
std::string BytesToText(const std::string& raw) {
  std::string t;
  for (char byte : raw) {
    if (byte == '\0') break;
    t += byte;
  }
  return t;
}

Count FindText(const std::string& haystack, const std::string& needle) {
  return FindTextFrom(haystack, needle, 1);
}

// Candidates before from are still walked, so the character boundaries match a search from
// position 1. Example: haystack C4 41 41 with needle 41 gives 3, since position 2 is a trail byte.
Count FindTextFrom(const std::string& haystack, const std::string& needle, Count from) {
  const Count length = Size(haystack);
  const Count needle_length = Size(needle);
  // From 4 in a 3-byte haystack gives -1.
  if (needle_length == 0) return from >= 1 && from <= length ? from : -1;
  Count candidate = 1;
  Count remaining = length;
  while (remaining >= needle_length) {
    bool equal = true;
    for (Count k = 0; k < needle_length; ++k) {
      if (At(haystack, candidate + k) !=
          static_cast<unsigned char>(needle[static_cast<std::size_t>(k)])) {
        equal = false;
      }
    }
    // A match before from is passed over, but its width still moves the candidate on.
    if (equal && candidate >= from) return candidate;
    if (IsHigh(At(haystack, candidate))) {
      if (candidate == length) return -1;  // the byte after the lead byte is the terminator
      candidate += 2;
      remaining -= 2;
    } else {
      candidate += 1;
      remaining -= 1;
    }
  }
  return -1;
}

// Counts bytes, not characters, so the result can begin on a trail byte.
std::string TextRight(const std::string& t, Count n) {
  if (n <= 0) return "";
  if (n >= Size(t)) return t;
  std::string out;
  for (Count p = Size(t) - n + 1; p <= Size(t); ++p) out += static_cast<char>(At(t, p));
  return out;
}

// TextMid("abcde", 4, 10) gives "de": n past the end stops at the end.
std::string TextMid(const std::string& t, Count start, Count n) {
  if (start < 1 || start > Size(t) || n <= 0) return "";
  std::string out;
  for (Count p = start; p <= Size(t) && Size(out) < n; ++p) out += static_cast<char>(At(t, p));
  return out;
}

std::string TextUpper(const std::string& t) {
  std::string out;
  std::size_t i = 0;
  while (i < t.size()) {
    const unsigned char byte = static_cast<unsigned char>(t[i]);
    if (IsHigh(byte)) {
      out += t.substr(i, 2);
      i += 2;
    } else {
      out += static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte);
      i += 1;
    }
  }
  return out;
}

std::string TextFromByte(Count code) {
  // -1 gives 255 and 257 gives 1.
  const Count low = (code % 256 + 256) % 256;  // modulo 256 the way arithmetic defines it
  // A zero byte cannot be in a text, so 0 and 256 both give "".
  if (low == 0) return "";
  return std::string(1, static_cast<char>(low));
}

std::string TrimBothEnds(const std::string& t) {
  const std::vector<Character> characters = Characters(t);
  std::size_t first = 0;
  while (first < characters.size() && IsSpace(t, characters[first])) ++first;
  std::size_t last = characters.size();  // one past the last character kept
  // Either the lone lead byte or the trailing spaces go, never both: " a " followed by a lone C4
  // gives "a ".
  if (last > first && !characters[last - 1].complete) {
    --last;  // a lone lead byte at the end goes, the spaces before it stay
  } else {
    while (last > first && IsSpace(t, characters[last - 1])) --last;
  }
  if (first == last) return "";
  const Character& end = characters[last - 1];
  return t.substr(characters[first].offset, end.offset + end.width - characters[first].offset);
}

std::string ConcatText(const std::string& a, const std::string& b) {
  std::string out;
  for (char byte : a) out += byte;
  for (char byte : b) out += byte;
  return out;
}

namespace {

bool Holds(const std::string& set, unsigned char byte) {
  for (char c : set) {
    if (static_cast<unsigned char>(c) == byte) return true;
  }
  return false;
}

// Reads the quoted entry whose opening quote is at position p of text: true when it closes
// inside text, with its bytes (escapes undone) in entry and the position after it in next.
bool ReadQuoted(const std::string& text, Count p, std::string& entry, Count& next) {
  // Only the opening quote's own kind closes the entry; the other kind is kept as an ordinary
  // byte.
  const unsigned char quote = At(text, p);
  entry.clear();
  Count q = p + 1;
  while (q <= Size(text)) {
    const unsigned char c = At(text, q);
    if (c == '\\') {
      // A backslash as the last byte leaves the entry unclosed.
      if (q == Size(text)) return false;
      const unsigned char escaped = At(text, q + 1);
      if (!Holds(kEscapable, escaped)) entry += '\\';
      entry += static_cast<char>(escaped);
      q += 2;
    } else if (c == quote) {
      next = q + 1;
      return true;
    } else {
      entry += static_cast<char>(c);
      q += 1;
    }
  }
  return false;
}

ListCut Without(const std::string& outcome) {
  ListCut cut;
  cut.outcome = outcome;
  return cut;
}

}  // namespace

// Outcomes in the order tested: "no list", "not closed", "empty entry" for a body of list spaces
// only, "too long", "empty entry" for an empty first entry, then "entry".
ListCut CutList(const std::string& page, bool every_entry) {
  const Count marker_at = FindText(page, kMarker);
  if (marker_at == -1) return Without("no list");
  const std::string after_marker = TextMid(page, marker_at + Size(kMarker), Size(page));
  const Count end_at = FindText(after_marker, kListEnd);
  if (end_at == -1) return Without("not closed");
  // The page g_downUrlList=["a"]; gives the body "a" with its quotes.
  const std::string body = TextMid(after_marker, 1, end_at - 1);

  Count p = 1;
  while (p <= Size(body) && Holds(kListSpaces, At(body, p))) ++p;
  if (p > Size(body)) return Without("empty entry");
  std::string first;
  Count next = -1;
  const unsigned char opening = At(body, p);
  const bool quoted = (opening == '"' || opening == '\'') && ReadQuoted(body, p, first, next);
  if (!quoted) {
    // Unquoted or unclosed: the body minus its first and last byte, counted from the body's start,
    // not from p.
    first = TextMid(body, 2, Size(body) - 2);
    next = -1;
  }
  if (Size(first) > kMaxEntry) return Without("too long");
  if (first.empty()) return Without("empty entry");

  ListCut cut = Without("entry");
  cut.entry = first;
  if (!every_entry) return cut;
  cut.entries.push_back(first);
  // Later entries are read only from the first kMaxListed bytes; an entry crossing that limit is
  // unclosed there and ends the scan.
  cut.truncated = Size(body) > kMaxListed;
  const std::string listed = TextMid(body, 1, kMaxListed);
  // An unquoted first entry leaves next at -1, so no later entries are read.
  Count q = next;
  while (q != -1 && q <= Size(listed)) {
    const unsigned char c = At(listed, q);
    if (c != '"' && c != '\'') {
      ++q;
      continue;
    }
    std::string entry;
    // ReadQuoted writes the position after the entry back into q.
    if (!ReadQuoted(listed, q, entry, q)) break;
    if (Size(entry) <= kMaxEntry) cut.entries.push_back(entry);
  }
  return cut;
}

// "a%41%00%4" gives "aA%00%4": a valid escape becomes one byte, while %00 and a "%" without two
// bytes after it stay as typed.
std::string DecodePercentEscapes(const std::string& s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int high = DigitValue(s[i + 1]);
      const int low = DigitValue(s[i + 2]);
      if (high >= 0 && low >= 0 && high * 16 + low != 0) {
        out += static_cast<char>(high * 16 + low);
        i += 3;
        continue;
      }
    }
    out += s[i];  // a plain byte, or a "%" that starts no escape
    i += 1;
  }
  return out;
}

}  // namespace veltrano::reference
