#include "extract/download_address.h"

#include <gtest/gtest.h>

#include <string_view>

namespace veltrano {
namespace {

TEST(DownloadAddress, Table) {
  const struct {
    const char* name;
    std::string_view box;
    std::string_view address;
  } cases[] = {
      {"empty", "", ""},
      {"printable ASCII as it is", "ftp://u:p@h:21/a-b_c.~!$&'()*+,;=?#[]%41",
       "ftp://u:p@h:21/a-b_c.~!$&'()*+,;=?#[]%41"},
      {"GBK bytes, capital hex", "ftp://h/\xD6\xD0\xCE\xC4.mkv", "ftp://h/%D6%D0%CE%C4.mkv"},
      {"space, tab, line break", "a b\tc\r\n", "a%20b%09c%0D%0A"},
      {"lowest control and DEL", "\x01\x7F", "%01%7F"},
      {"top byte", "\xFF", "%FF"},
      {"ed2k bars kept", "ed2k://|file|\xB5\xE7.avi|1|AB|/", "ed2k://|file|%B5%E7.avi|1|AB|/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DownloadAddress(Text(c.box)), c.address);
  }
}

TEST(EncodeAddressForRequest, Table) {
  const struct {
    const char* name;
    std::string_view address;
    std::string_view expected;
  } cases[] = {
      {"unchanged", "http://h/a/b?c=d&e=%41+f", "http://h/a/b?c=d&e=%41+f"},
      {"empty", "", ""},
      {"cut at the first #", "http://h/a#b#c", "http://h/a"},
      {"only a fragment", "#x", ""},
      {"space", "http://h/a b", "http://h/a%20b"},
      {"control bytes", std::string_view("\t\r\n\x01\x1F\x7F\0", 7), "%09%0D%0A%01%1F%7F%00"},
      {"high bytes in capital hex", "\x80\xA1\xA1\xFF", "%80%A1%A1%FF"},
      {"percent sign kept", "%zz%", "%zz%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeAddressForRequest(c.address), c.expected);
  }
}

TEST(RefererAddress, Table) {
  const struct {
    const char* name;
    std::string_view page;
    std::string_view expected;
  } cases[] = {
      {"plain page", "http://h/film/1.html?x=1", "http://h/film/1.html?x=1"},
      {"empty", "", ""},
      {"user and password", "http://user:pw@h:8080/a", "http://h:8080/a"},
      {"user alone", "https://user@h/", "https://h/"},
      {"@ in the password", "http://u:p@ss@h/a", "http://h/a"},
      {"@ in the path stays", "http://h/a@b", "http://h/a@b"},
      {"@ in the query stays", "http://h?mail=a@b", "http://h?mail=a@b"},
      {"fragment and userinfo", "http://u:p@h/a#top", "http://h/a"},
      {"no authority", "a@b", "a@b"},
      {"GBK path encoded", "http://h/\xD6\xD0", "http://h/%D6%D0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RefererAddress(c.page), c.expected);
  }
}

}  // namespace
}  // namespace veltrano
