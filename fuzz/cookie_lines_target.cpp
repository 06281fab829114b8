// The cookie-line rules: a line handed to libcurl is the line less at most one trailing CR, and is
// a Netscape cookie-file line that names its domain (six or seven tab-separated fields, the first
// not empty after an optional "#HttpOnly_"); any such line is handed on, nothing else is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extract/fetch/cookie_lines.h"
#include "fuzz/property.h"

namespace {

// The plain reading of a Netscape line, for comparison.
bool IsNetscapeLineNamingItsDomain(std::string_view line) {
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  if (line.substr(0, kHttpOnly.size()) == kHttpOnly) {
    line.remove_prefix(kHttpOnly.size());
  } else if (!line.empty() && line.front() == '#') {
    return false;  // a comment
  }
  const auto fields = std::count(line.begin(), line.end(), '\t') + 1;
  return (fields == 6 || fields == 7) && !line.empty() && line.front() != '\t';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using veltrano::fuzz::Require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view stripped = input;
  if (!stripped.empty() && stripped.back() == '\r') stripped.remove_suffix(1);
  const auto handed = veltrano::CookieLineToHand(input);
  Require(handed.has_value() == IsNetscapeLineNamingItsDomain(stripped),
          "handed on exactly the Netscape lines that name their domain", input);
  if (handed) Require(*handed == stripped, "handed on less one trailing CR", input);
  return 0;
}
