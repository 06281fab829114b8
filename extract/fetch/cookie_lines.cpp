#include "extract/fetch/cookie_lines.h"

#include <algorithm>

#include "extract/fetch/ascii.h"

namespace veltrano {
namespace {

// libcurl marks an HttpOnly cookie in a Netscape file with this before the domain.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::string_view kSecureField = "TRUE";
constexpr int kFieldsBeforeSecure = 3;
// Domain, subdomains flag, path, secure flag, expiry, name, value; the value may be left out.
constexpr std::ptrdiff_t kFewestFields = 6;
constexpr std::ptrdiff_t kMostFields = 7;

constexpr std::size_t kPathField = 2;
constexpr std::size_t kNameField = 5;

// The `index`th tab-separated field of `line`, empty past the last.
std::string_view Field(std::string_view line, std::size_t index) {
  for (; index > 0; --index) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

// The domain field without the engine's HttpOnly marker and the subdomain dot.
std::string_view BareDomain(std::string_view line) {
  std::string_view domain = Field(line, 0);
  if (domain.starts_with(kHttpOnlyPrefix)) domain.remove_prefix(kHttpOnlyPrefix.size());
  if (domain.starts_with('.')) domain.remove_prefix(1);
  return domain;
}

}  // namespace

bool IsSameCookie(std::string_view a, std::string_view b) {
  return ascii::EqualsIgnoringCase(BareDomain(a), BareDomain(b)) &&
         Field(a, kPathField) == Field(b, kPathField) &&
         Field(a, kNameField) == Field(b, kNameField);
}

bool IsSecureCookie(std::string_view line) {
  std::size_t start = 0;
  for (int field = 0; field < kFieldsBeforeSecure; ++field) {
    start = line.find('\t', start);
    if (start == std::string_view::npos) return false;
    ++start;
  }
  return ascii::EqualsIgnoringCase(line.substr(start, line.find('\t', start) - start),
                                   kSecureField);
}

std::optional<std::string_view> CookieLineToHand(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view domain = line.substr(0, line.find('\t'));
  if (domain.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
    domain.remove_prefix(kHttpOnlyPrefix.size());
  } else if (!domain.empty() && domain.front() == '#') {
    return std::nullopt;  // a comment
  }
  const std::ptrdiff_t fields = std::count(line.begin(), line.end(), '\t') + 1;
  if (domain.empty() || fields < kFewestFields || fields > kMostFields) return std::nullopt;
  return line;
}

}  // namespace veltrano
