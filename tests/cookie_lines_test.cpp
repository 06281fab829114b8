#include "extract/fetch/cookie_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace veltrano {
namespace {

TEST(CookieLineToHand, Table) {
  const struct {
    const char* name;
    std::string_view line;
    std::optional<std::string_view> handed;  // nothing: held back
  } cases[] = {
      {"Netscape line", "h\tFALSE\t/\tFALSE\t0\ta\tv", "h\tFALSE\t/\tFALSE\t0\ta\tv"},
      {"CRLF line end", "h\tFALSE\t/\tFALSE\t0\ta\tv\r", "h\tFALSE\t/\tFALSE\t0\ta\tv"},
      {"only one CR goes", "h\tFALSE\t/\tFALSE\t0\ta\tv\r\r", "h\tFALSE\t/\tFALSE\t0\ta\tv\r"},
      {"empty value left out", "h\tFALSE\t/\tFALSE\t0\ta", "h\tFALSE\t/\tFALSE\t0\ta"},
      {"HttpOnly mark", "#HttpOnly_h\tFALSE\t/\tFALSE\t0\ta\tv",
       "#HttpOnly_h\tFALSE\t/\tFALSE\t0\ta\tv"},
      {"secure Netscape line", "h\tFALSE\t/\tTRUE\t0\ts\tv", "h\tFALSE\t/\tTRUE\t0\ts\tv"},
      // Without a domain, libcurl would send these to every host.
      {"Set-Cookie line", "Set-Cookie: b=2; Path=/", std::nullopt},
      {"Set-Cookie line with a domain", "Set-Cookie: b=2; Domain=h", std::nullopt},
      {"empty domain", "\tFALSE\t/\tFALSE\t0\ta\tv", std::nullopt},
      {"HttpOnly mark without a domain", "#HttpOnly_\tFALSE\t/\tFALSE\t0\ta\tv", std::nullopt},
      {"comment", "# Netscape HTTP Cookie File", std::nullopt},
      {"comment with seven fields", "#h\tFALSE\t/\tFALSE\t0\ta\tv", std::nullopt},
      {"empty", "", std::nullopt},
      {"too few fields", "h\tFALSE\t/", std::nullopt},
      {"too many fields", "h\tFALSE\t/\tFALSE\t0\ta\tv\tx", std::nullopt},
      {"erase command", "ALL", std::nullopt},
      {"command in small letters", "sess", std::nullopt},
      {"command with CR", "FLUSH\r", std::nullopt},
      {"reload command", "Reload", std::nullopt},
      {"command inside a longer line", "ALL ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CookieLineToHand(c.line), c.handed);
  }
}

TEST(IsSecureCookie, Table) {
  const struct {
    const char* name;
    std::string_view line;
    bool secure;
  } cases[] = {
      {"secure Netscape line", "h\tFALSE\t/\tTRUE\t0\ts\tv", true},
      {"secure flag in small letters", "h\tFALSE\t/\ttrue\t0\ts\tv", true},
      {"HttpOnly and secure", "#HttpOnly_h\tFALSE\t/\tTRUE\t0\ts\tv", true},
      {"plain Netscape line", "h\tFALSE\t/\tFALSE\t0\ta\tv", false},
      {"TRUE in another field", "h\tTRUE\t/\tFALSE\t0\ta\tTRUE", false},
      {"too few fields", "h\tFALSE\t/", false},
      {"secure flag as the last field", "h\tFALSE\t/\tTRUE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSecureCookie(c.line), c.secure);
  }
}

}  // namespace
}  // namespace veltrano
