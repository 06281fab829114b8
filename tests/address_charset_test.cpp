/*
 * Table tests of UTF-8 validation and of the display encoding chosen from it: only valid UTF-8
 * with non-ASCII bytes shows as UTF-8, while empty, plain ASCII and invalid bytes fall back to
 * GBK, since ASCII reads alike in both.
 */
#include "extract/address_charset.h"

#include <gtest/gtest.h>

#include <string_view>

namespace veltrano {
namespace {

TEST(DisplayEncodingOf, Table) {
  struct Case {
    const char* name;
    std::string_view bytes;
    bool valid_utf8;
    SourceEncoding shown_as;
  };
  using enum SourceEncoding;
  const Case cases[] = {
      {"empty", "", true, kGbk},
      {"ASCII reads the same either way", "ftp://h/a.mkv", true, kGbk},
      {"UTF-8 name", "ftp://h/\xE4\xB8\xAD.mkv", true, kUtf8},
      {"four-byte character", "\xF0\x9F\x8E\xAC", true, kUtf8},
      {"GBK name", "ftp://h/\xD6\xD0\xCE\xC4.mkv", false, kGbk},
      {"cut-off sequence at the end", "a\xE4\xB8", false, kGbk},
      {"overlong form", "\xC0\xAF", false, kGbk},
      {"overlong three-byte form", "\xE0\x80\xAF", false, kGbk},
      {"surrogate", "\xED\xA0\x80", false, kGbk},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, kGbk},
      {"lone continuation byte", "\x80", false, kGbk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid_utf8);
    EXPECT_EQ(DisplayEncodingOf(c.bytes), c.shown_as);
  }
}

// Each case expects the first sequence's length, or 0 when the input is empty, cut off, overlong
// or past the Unicode range.
TEST(Utf8SequenceLength, Table) {
  const struct {
    std::string_view bytes;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"a", 1},
      {"\xC2\x80", 2},
      {"\xC1\xBF", 0},
      {"\xE4\xB8\xAD", 3},
      {"\xE4\xB8", 0},
      {"\xF4\x8F\xBF\xBF", 4},
      {"\xF5\x80\x80\x80", 0},
  };
  for (const auto& c : cases) {
    // Printed escaped, since the cases are raw bytes rather than readable text.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(Utf8SequenceLength(c.bytes), c.length);
  }
}

}  // namespace
}  // namespace veltrano
