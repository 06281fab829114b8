// The page address as pasted: trimmed at both ends and given "http://" where it has no scheme.
#include "extract/page_address.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/text_printer.h"

namespace veltrano {
namespace {

TEST(NormalisePageAddress, Table) {
  const struct {
    const char* name;
    std::string_view typed;
    std::string_view expected;
  } kRows[] = {
      {"already complete", "http://127.0.0.1:8118/film/3.html",
       "http://127.0.0.1:8118/film/3.html"},
      {"trailing line break", "http://a.example/3.html\r\n", "http://a.example/3.html"},
      {"white space at both ends", " \t\nhttp://a.example/3.html \t", "http://a.example/3.html"},
      {"inner spaces kept", " http://a.example/a b.html ", "http://a.example/a b.html"},
      {"ideographic space is not ASCII white space", "\xA1\xA1http://a.example/",
       "http://\xA1\xA1http://a.example/"},
      {"host without scheme", "www.site.example/film/3.html",
       "http://www.site.example/film/3.html"},
      {"IP address and port", "127.0.0.1:8118/film/3.html", "http://127.0.0.1:8118/film/3.html"},
      {"host name and port", "localhost:8118/x", "http://localhost:8118/x"},
      {"trimmed, then given the scheme", "  www.site.example/3.html\n",
       "http://www.site.example/3.html"},
      {"https kept", "https://a.example/", "https://a.example/"},
      {"scheme in capitals kept", "HTTP://a.example/", "HTTP://a.example/"},
      {"magnet keeps its scheme", "magnet:?xt=urn:btih:0", "magnet:?xt=urn:btih:0"},
      {"view-source keeps its scheme", "view-source:http://a.example/",
       "view-source:http://a.example/"},
      {"scheme of letters, digits, + - .", "a1+b-c.d:x", "a1+b-c.d:x"},
      {"colon at the end is a scheme", "about:", "about:"},
      {"starting with a digit", "1a:b", "http://1a:b"},
      {"other character before the colon", "a_b:c", "http://a_b:c"},
      {"colon first", ":x", "http://:x"},
      {"GBK bytes kept", "a.example/\xD6\xD0\xCE\xC4.html",
       "http://a.example/\xD6\xD0\xCE\xC4.html"},
      {"empty", "", ""},
      {"only white space", " \t\r\n ", ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NormalisePageAddress(Text(row.typed)), Text(row.expected));
  }
}

}  // namespace
}  // namespace veltrano
