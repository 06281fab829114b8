// The cookie-line rules: a line handed to libcurl is the line less at most one trailing CR, is
// never one of the engine's commands, and is never a secure cookie where those are held back;
// any other line is handed on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extract/fetch/cookie_lines.h"
#include "fuzz/property.h"

namespace {

bool IsCommand(std::string_view line) {
  std::string upper(line);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return upper == "ALL" || upper == "SESS" || upper == "FLUSH" || upper == "RELOAD";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  using fuzz::Require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view stripped = input;
  if (!stripped.empty() && stripped.back() == '\r') stripped.remove_suffix(1);
  for (const bool withhold_secure : {false, true}) {
    const auto handed = CookieLineToHand(input, withhold_secure);
    const bool held_back = IsCommand(stripped) || (withhold_secure && IsSecureCookie(stripped));
    Require(handed.has_value() != held_back, "held back exactly the commands and secure lines",
            input);
    if (handed) Require(*handed == stripped, "handed on less one trailing CR", input);
  }
  return 0;
}
