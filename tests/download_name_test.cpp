/*
 * Checks DownloadName, which turns a decoded download address into a file name. It takes the last
 * path segment and drops the query and fragment. GBK bytes become UTF-8. Control, bidi and
 * separator characters and the first leading dot become underscores. The name is cut to 240 bytes
 * on a character boundary. Names left as only spaces or dots fall back to kFallbackDownloadName.
 * Addresses with no last segment give an empty string.
 */
#include "extract/download_name.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano {
namespace {

// Builds the long multi-byte names for the length cut; a `times` of zero or less gives an empty
// string.
std::string Repeat(const std::string& part, int times) {
  std::string whole;
  for (int i = 0; i < times; ++i) whole += part;
  return whole;
}

const std::string kZhong = "\xE4\xB8\xAD";  // 中 in UTF-8

// The cut comes before the blank-name check: in "only spaces left after the cut", the first 240
// bytes are all spaces, so the name falls back even though "a.mkv" follows.
TEST(DownloadName, Table) {
  const struct {
    const char* name;
    std::string address;  // decoded, as the result box holds it
    std::string expected;
  } cases[] = {
      // 战狼 is D5 BD C0 C7 in GBK.
      {"GBK name in UTF-8", "ftp://h/dir/\xD5\xBD\xC0\xC7.mkv", "\xE6\x88\x98\xE7\x8B\xBC.mkv"},
      {"UTF-8 name as it is", "http://h/" + kZhong + ".mkv", kZhong + ".mkv"},
      {"escapes left in the address are decoded", "http://h/%D6%D0%CE%C4%20CD1.mkv",
       "\xE4\xB8\xAD\xE6\x96\x87 CD1.mkv"},
      {"query and fragment left out", "http://h/get/f.mkv?to=/x#y/z", "f.mkv"},
      {"encoded slash", "http://h/a%2Fb.mkv", "a_b.mkv"},
      {"control bytes and DEL", "http://h/a\tb%01c%7Fd", "a_b_c_d"},
      {"C1 control",
       "http://h/a\xC2\x85"
       "b",
       "a_b"},
      {"bidi controls", "http://h/x\xE2\x80\xAEvkm\xE2\x81\xA6.exe\xD8\x9C", "x_vkm_.exe_"},
      {"line separator",
       "http://h/a\xE2\x80\xA8"
       "b",
       "a_b"},
      {"paragraph separator, escaped", "http://h/a%E2%80%A9b.mkv", "a_b.mkv"},
      {"leading dot", "http://h/.profile", "_profile"},
      {"leading dots before a name", "http://h/..a", "_.a"},
      {"dot dot", "http://h/a/..", kFallbackDownloadName},
      {"one dot", "http://h/.", kFallbackDownloadName},
      {"only spaces", "http://h/%20%20", kFallbackDownloadName},
      {"spaces and dots", "http://h/ . .", kFallbackDownloadName},
      {"ideographic spaces", "http://h/%E3%80%80%E3%80%80", kFallbackDownloadName},
      {"escaped zero byte stays escaped", "http://h/%00.mkv", "%00.mkv"},
      {"only spaces left after the cut", "http://h/" + std::string(300, ' ') + "a.mkv",
       kFallbackDownloadName},
      {"a control is a name", "http://h/%01", "_"},
      {"only the first dot", "http://h/a.b.c", "a.b.c"},
      {"byte that starts no GBK character", "http://h/\x80x.mkv", "_x.mkv"},
      {"lone lead byte at the end", "http://h/a\xD6", "a_"},
      {"no path", "http://h", ""},
      {"path ends in a slash", "ftp://h/dir/", ""},
      {"no host part", "magnet:?xt=urn:btih:ab/c", ""},
      {"ed2k link", "ed2k://|file|\xB5\xE7.avi|1|AB|/", ""},
      {"cut to 240 bytes", "http://h/" + std::string(300, 'a'), std::string(240, 'a')},
      {"cut before a character that does not fit", "http://h/a" + Repeat(kZhong, 100),
       "a" + Repeat(kZhong, 79)},
  };
  // The trace names the failing row. The last row shows a character that would cross 240 bytes is
  // dropped whole: 1 + 79 × 3 = 238 bytes, and an 80th character would make 241.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DownloadName(Text(c.address)), c.expected);
  }
}

}  // namespace
}  // namespace veltrano
