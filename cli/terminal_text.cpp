/*
 * Makes arbitrary bytes printable. Convert walks them one character at a time, read as UTF-8 or
 * GB18030: ASCII is kept, other characters are converted through UTF-8 into the output codeset
 * with iconv, and anything that drives a terminal or cannot be converted becomes percent escapes
 * of its source bytes. A TerminalText owns two iconv descriptors, GB18030 to UTF-8 and UTF-8 to
 * the output codeset (none when that is UTF-8), whose shift state is reset on every conversion.
 * Shortened cuts a long text before converting it.
 */
#include "cli/terminal_text.h"

#include <langinfo.h>

#include <algorithm>
#include <cerrno>

#include "extract/address_charset.h"
#include "extract/percent_coding.h"

namespace veltrano {
namespace {

constexpr const char* kGbkCodeset = "GB18030";
constexpr const char* kUtf8Codeset = "UTF-8";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr std::string_view kAsciiEllipsis = "...";

// What iconv_open returns on failure; ConvertAll fails on it, so the affected characters get
// escaped.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string Escaped(std::string_view bytes) {
  // The predicate spares no byte, so every byte given becomes "%XX".
  return PercentEncode(bytes, [](unsigned char) { return false; });
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Assumes a complete sequence whose length matches its lead byte; e.g. "\xC2\x85" gives (0x02 <<
// 6) | 0x05 = 0x85, a C1 control.
char32_t CodePointOf(std::string_view utf8) {
  const auto at = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf8[i]));
  };
  switch (utf8.size()) {
    case 1:
      return at(0);
    case 2:
      return (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
    case 3:
      return (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
    default:
      return (at(0) & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F);
  }
}

// Characters a terminal acts on instead of showing.
bool DrivesTerminal(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Bytes of the GB18030 character that starts `s`: one for ASCII, four for the four-byte form
// (second byte a digit), two otherwise.
std::size_t GbkCharacterWidth(std::string_view s) {
  // A lead byte followed by a digit and at least two more bytes is taken as four; a lead byte at
  // the very end is taken as one, which iconv then rejects as incomplete.
  if (static_cast<unsigned char>(s[0]) < 0x80) return 1;
  if (s.size() >= 4 && s[1] >= '0' && s[1] <= '9') return 4;
  return s.size() >= 2 ? 2 : 1;
}

// Converts all of `in` with `cd` into `out`, from a fresh shift state; false when any of it
// could not be converted.
bool ConvertAll(iconv_t cd, std::string_view in, std::string& out) {
  if (cd == kNoConverter) return false;
  // Resets the shift state left by an earlier call on the same descriptor.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[64];
  // Output goes through a 64-byte buffer; E2BIG only means it filled, so what was written is
  // appended and the loop goes on with the rest.
  while (!in.empty()) {
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
    in.remove_prefix(in.size() - in_left);
    // Invalid or incomplete input returns false, with what was converted before it already
    // appended to `out`.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  // Flush a stateful codeset's closing shift sequence.
  char* out_ptr = buffer;
  std::size_t out_left = sizeof buffer;
  if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    return false;
  }
  out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
  return true;
}

}  // namespace

std::string OutputCodeset() {
  // Relies on setlocale having been called; the C locale's ASCII codeset is replaced by UTF-8.
  const std::string codeset = nl_langinfo(CODESET);
  if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset.empty()) return kUtf8Codeset;
  return codeset;
}

// A descriptor that cannot be opened holds kNoConverter: GB18030 characters then all escape, and
// with a non-UTF-8 codeset so does every non-ASCII character.
TerminalText::TerminalText(const std::string& codeset)
    : output_is_utf8_(codeset == kUtf8Codeset),
      from_gbk_(iconv_open(kUtf8Codeset, kGbkCodeset)),
      to_codeset_(output_is_utf8_ ? kNoConverter : iconv_open(codeset.c_str(), kUtf8Codeset)) {}

TerminalText::~TerminalText() {
  if (from_gbk_ != kNoConverter) iconv_close(from_gbk_);
  if (to_codeset_ != kNoConverter) iconv_close(to_codeset_);
}

bool TerminalText::GbkToUtf8(std::string_view character, std::string& utf8) {
  utf8.clear();
  return ConvertAll(from_gbk_, character, utf8);
}

bool TerminalText::AppendInCodeset(std::string_view utf8, std::string& out) {
  if (output_is_utf8_) {
    out += utf8;
    return true;
  }
  // A scratch string keeps a failed conversion from leaving part of a character in `out`.
  std::string converted;
  if (!ConvertAll(to_codeset_, utf8, converted)) return false;
  out += converted;
  return true;
}

std::string TerminalText::operator()(std::string_view bytes) {
  return Convert(bytes, DisplayEncodingOf(bytes));
}

std::string TerminalText::Convert(std::string_view bytes, SourceEncoding from) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::string utf8;
  while (!bytes.empty()) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // Among ASCII bytes, only C0 controls and DEL are escaped.
    if (lead < 0x80) {  // ASCII is the same in every codeset we print to
      out += DrivesTerminal(lead) ? Escaped(bytes.substr(0, 1)) : std::string(1, bytes[0]);
      bytes.remove_prefix(1);
      continue;
    }
    std::size_t width = 0;
    if (from == SourceEncoding::kUtf8) {
      width = Utf8SequenceLength(bytes);
      if (width != 0) utf8.assign(bytes.substr(0, width));
    } else {
      width = GbkCharacterWidth(bytes);
      // A GB18030 character iconv rejects counts as invalid, so only its first byte is escaped and
      // the next byte starts a new try.
      if (!GbkToUtf8(bytes.substr(0, width), utf8)) width = 0;
    }
    if (width == 0) {  // not a valid character: escape its first byte and go on after it
      out += Escaped(bytes.substr(0, 1));
      bytes.remove_prefix(1);
      continue;
    }
    const std::string_view character = bytes.substr(0, width);
    // Tests the decoded code point, so a bidi or C1 control escapes all its source bytes in either
    // encoding.
    if (DrivesTerminal(CodePointOf(utf8)) || !AppendInCodeset(utf8, out)) {
      out += Escaped(character);
    }
    bytes.remove_prefix(width);
  }
  return out;
}

std::string TerminalText::Shortened(std::string_view bytes, std::size_t max_bytes) {
  const SourceEncoding from = DisplayEncodingOf(bytes);
  // A text within the limit is converted whole, with no ellipsis.
  if (bytes.size() <= max_bytes) return Convert(bytes, from);
  std::size_t cut = max_bytes;
  // Backs off from a continuation byte to the lead of its character, which is then left out: with
  // max 5 and a three-byte character at bytes 4 to 6, the cut lands at 4. GB18030 is cut at the
  // byte, and a split character's stray lead byte is escaped.
  if (from == SourceEncoding::kUtf8) {
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(bytes[cut]))) --cut;
  }
  std::string ellipsis;
  // U+2026 in the output codeset when it can show it, else "...".
  if (!AppendInCodeset(kEllipsis, ellipsis)) ellipsis = kAsciiEllipsis;
  return Convert(bytes.substr(0, cut), from) + ellipsis;
}

}  // namespace veltrano
