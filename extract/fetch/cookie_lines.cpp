#include "extract/fetch/cookie_lines.h"

#include <algorithm>
#include <iterator>

#include "extract/fetch/ascii.h"

namespace veltrano {
namespace {

using ascii::EqualsIgnoringCase;

// Lines CURLOPT_COOKIELIST reads as commands (erase, write, reload) instead of cookies.
constexpr std::string_view kCookieListCommands[] = {"ALL", "SESS", "FLUSH", "RELOAD"};
constexpr std::string_view kSetCookie = "Set-Cookie:";
constexpr std::string_view kSecureAttribute = "secure";
constexpr std::string_view kSecureField = "TRUE";
constexpr int kFieldsBeforeSecure = 3;

bool IsCookieListCommand(std::string_view line) {
  return std::any_of(std::begin(kCookieListCommands), std::end(kCookieListCommands),
                     [&](std::string_view command) { return EqualsIgnoringCase(command, line); });
}

}  // namespace

bool IsSecureCookie(std::string_view line) {
  if (ascii::StartsWithIgnoringCase(line, kSetCookie)) {
    std::size_t at = line.find(';');
    while (at != std::string_view::npos) {
      const std::size_t next = line.find(';', at + 1);
      const std::string_view attribute = ascii::TrimSpaces(
          line.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
      if (EqualsIgnoringCase(attribute, kSecureAttribute)) return true;
      at = next;
    }
    return false;
  }
  std::size_t start = 0;
  for (int field = 0; field < kFieldsBeforeSecure; ++field) {
    start = line.find('\t', start);
    if (start == std::string_view::npos) return false;
    ++start;
  }
  return EqualsIgnoringCase(line.substr(start, line.find('\t', start) - start), kSecureField);
}

std::optional<std::string_view> CookieLineToHand(std::string_view line, bool withhold_secure) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (IsCookieListCommand(line) || (withhold_secure && IsSecureCookie(line))) return std::nullopt;
  return line;
}

}  // namespace veltrano
