/*
 * Checks TerminalText, built from a terminal codeset name. It reads bytes as UTF-8 when they are
 * valid and otherwise as GB18030, then converts them to that codeset. Bytes it cannot decode,
 * controls, bidi controls and characters the codeset cannot show come out as %XX of their input
 * bytes. Shortened also cuts text to a byte limit.
 */
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace veltrano {
namespace {

// Each row gives one byte string to a fresh TerminalText for the row's codeset. Only what cannot
// be shown is escaped: in "lead byte before ASCII" the lone lead byte becomes %D6 and " b" is kept
// as it is.
TEST(TerminalText, ConvertsAndEscapes) {
  const struct {
    const char* name;
    std::string_view bytes;
    std::string codeset;
    std::string_view expected;
  } cases[] = {
      {"GBK to UTF-8",
       "a\xD6\xD0"
       "b",
       "UTF-8",
       "a\xE4\xB8\xAD"
       "b"},
      {"UTF-8 stays UTF-8",
       "a\xE4\xB8\xAD"
       "b",
       "UTF-8",
       "a\xE4\xB8\xAD"
       "b"},
      {"UTF-8 to GB18030", "\xE4\xB8\xAD", "GB18030", "\xD6\xD0"},
      {"GBK that is valid UTF-8 is read as UTF-8", "\xC4\xA3\xC3\xA6", "UTF-8", "\xC4\xA3\xC3\xA6"},
      {"lone lead byte at the end", "a\xD6", "UTF-8", "a%D6"},
      {"lead byte before ASCII", "\xD6 b", "UTF-8", "%D6 b"},
      {"bytes that are no character", "\xFF\x80", "UTF-8", "%FF%80"},
      {"overlong UTF-8 read as GBK", "\xC0\xAF", "UTF-8", "\xE8\x9C\xA1"},
      {"four-byte GB18030 form", "\x81\x30\x84\x38", "UTF-8", "\xC2\xA9"},
      {"C0 controls and DEL", "\x01\t\n\r\x1B\x7F", "UTF-8", "%01%09%0A%0D%1B%7F"},
      {"C1 control in UTF-8",
       "\xC2\x9B"
       "1m",
       "UTF-8",
       "%C2%9B"
       "1m"},
      {"C1 control in GB18030",
       "\x81\x30\x83\x37"
       "1m",
       "UTF-8",
       "%81%30%83%37"
       "1m"},
      {"bidi controls in UTF-8",
       "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9", "UTF-8",
       "%D8%9C%E2%80%8E%E2%80%8F%E2%80%AA%E2%80%AE%E2%81%A6%E2%81%A9"},
      {"bidi controls in GB18030", "\x81\x31\x82\x38\x81\x36\xA7\x31\x81\x36\xAC\x32", "UTF-8",
       "%81%31%82%38%81%36%A7%31%81%36%AC%32"},
      {"neighbours of the controls stay", "\xC2\xA0\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xAA", "UTF-8",
       "\xC2\xA0\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xAA"},
      {"C1 control escaped in another codeset", "\xC2\x9B", "ISO-8859-1", "%C2%9B"},
      {"character the codeset cannot show", "x\xD6\xD0y", "ISO-8859-1", "x%D6%D0y"},
      {"character the codeset can show", "\xA8\xA6", "ISO-8859-1", "\xE9"},
      {"unknown codeset", "a\xD6\xD0", "NO-SUCH-CODESET", "a%D6%D0"},
      {"empty", "", "UTF-8", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalText text(c.codeset);
    EXPECT_EQ(text(c.bytes), c.expected);
  }
}

// Shortened keeps at most 4 input bytes, backs off to a character boundary, then appends an
// ellipsis. The character plus "abc" is 6 bytes, and the first 4 end after "a". "abc" plus the
// character would split the 3-byte character at 4, so only "abc" is kept. The ESC row escapes
// after cutting: 4 bytes kept, shown as %1Bbcd.
TEST(TerminalText, ShortensLongTextWithoutSplittingACharacter) {
  const std::string chinese_utf8 = "\xE4\xB8\xAD";
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"short enough", "abcd", "abcd"},
      {"cut ASCII", "abcdef", "abcd\xE2\x80\xA6"},
      {"cut before a UTF-8 character", "abc" + chinese_utf8, "abc\xE2\x80\xA6"},
      {"cut after a UTF-8 character", chinese_utf8 + "abc", chinese_utf8 + "a\xE2\x80\xA6"},
      {"control in the kept part",
       "\x1B"
       "bcdefg",
       "%1Bbcd\xE2\x80\xA6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalText text("UTF-8");
    EXPECT_EQ(text.Shortened(c.bytes, 4), c.expected);
  }
  TerminalText latin1("ISO-8859-1");
  // The expected value shows that a codeset without the ellipsis character gets three dots
  // instead.
  EXPECT_EQ(latin1.Shortened("abcdef", 4), "abcd...");
}

}  // namespace
}  // namespace veltrano
