// Bytes from pages and servers made fit to print: converted to the user's locale, and unable to
// drive a terminal. Every text the converter prints (addresses, raw entries, reason lines, JSON
// strings) goes through TerminalText, except --bytes output, which stays byte-exact.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

#include "extract/address_charset.h"

namespace veltrano {

// The codeset printed text should use: the locale's (after setlocale(LC_ALL, "")), or UTF-8
// where the locale is the plain C/POSIX one, whose ASCII cannot show the addresses at all.
std::string OutputCodeset();

// Converts to one codeset and escapes as "%XX" (capital hex) everything that could act on a
// terminal or that cannot be shown: C0 control bytes and DEL; characters that become C1 controls
// (U+0080..U+009F) or bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069), as the bytes they came from; a byte that is not part of a valid character;
// and every byte of a character the codeset cannot show. An unknown codeset gives every
// non-ASCII character as "%XX". Not thread-safe: one per thread.
class TerminalText {
 public:
  explicit TerminalText(const std::string& codeset);
  ~TerminalText();
  TerminalText(const TerminalText&) = delete;
  TerminalText& operator=(const TerminalText&) = delete;

  // `bytes` read by DisplayEncodingOf, converted and escaped.
  std::string operator()(std::string_view bytes);
  // `bytes` read as `from`, converted and escaped.
  std::string Convert(std::string_view bytes, SourceEncoding from);
  // At most the first `max_bytes` of `bytes` (read by DisplayEncodingOf over the whole), followed
  // by an ellipsis when anything was cut; a UTF-8 character is never split.
  std::string Shortened(std::string_view bytes, std::size_t max_bytes);

 private:
  // The UTF-8 form of one GB18030 character, or false when it is not a valid one.
  bool GbkToUtf8(std::string_view character, std::string& utf8);
  // `utf8` in the output codeset appended to `out`, or false when the codeset cannot show it.
  bool AppendInCodeset(std::string_view utf8, std::string& out);

  bool output_is_utf8_;
  iconv_t from_gbk_;
  iconv_t to_codeset_;
};

}  // namespace veltrano
