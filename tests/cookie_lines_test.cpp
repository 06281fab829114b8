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
    bool withhold_secure;
    std::optional<std::string_view> handed;  // nothing: held back
  } cases[] = {
      {"Netscape line", "h\tFALSE\t/\tFALSE\t0\ta\tv", false, "h\tFALSE\t/\tFALSE\t0\ta\tv"},
      {"CRLF line end", "h\tFALSE\t/\tFALSE\t0\ta\tv\r", false, "h\tFALSE\t/\tFALSE\t0\ta\tv"},
      {"only one CR goes", "Set-Cookie: a=1\r\r", false, "Set-Cookie: a=1\r"},
      {"Set-Cookie line", "Set-Cookie: b=2; Path=/", false, "Set-Cookie: b=2; Path=/"},
      {"comment passes to libcurl", "# Netscape HTTP Cookie File", false,
       "# Netscape HTTP Cookie File"},
      {"empty", "", false, ""},
      {"erase command", "ALL", false, std::nullopt},
      {"command in small letters", "sess", false, std::nullopt},
      {"command with CR", "FLUSH\r", false, std::nullopt},
      {"reload command", "Reload", false, std::nullopt},
      {"command inside a longer line", "ALL ", false, "ALL "},
      {"secure Netscape line kept", "h\tFALSE\t/\tTRUE\t0\ts\tv", false,
       "h\tFALSE\t/\tTRUE\t0\ts\tv"},
      {"secure Netscape line held back", "h\tFALSE\t/\tTRUE\t0\ts\tv", true, std::nullopt},
      {"secure flag in small letters", "h\tFALSE\t/\ttrue\t0\ts\tv", true, std::nullopt},
      {"plain Netscape line kept", "h\tFALSE\t/\tFALSE\t0\ta\tv", true,
       "h\tFALSE\t/\tFALSE\t0\ta\tv"},
      {"TRUE in another field", "h\tTRUE\t/\tFALSE\t0\ta\tTRUE", true,
       "h\tTRUE\t/\tFALSE\t0\ta\tTRUE"},
      {"too few fields", "h\tFALSE\t/", true, "h\tFALSE\t/"},
      {"secure flag as the last field", "h\tFALSE\t/\tTRUE", true, std::nullopt},
      {"Secure attribute", "Set-Cookie: t=1; Secure", true, std::nullopt},
      {"Secure attribute with spaces and case", "set-cookie: t=1;  SECURE ; Path=/", true,
       std::nullopt},
      {"Secure only in the value", "Set-Cookie: t=Secure; Path=/", true,
       "Set-Cookie: t=Secure; Path=/"},
      {"attribute that only starts with Secure", "Set-Cookie: t=1; Secured", true,
       "Set-Cookie: t=1; Secured"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CookieLineToHand(c.line, c.withhold_secure), c.handed);
  }
}

}  // namespace
}  // namespace veltrano
