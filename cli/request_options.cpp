/*
 * Validates the option values that shape each request, returning nullopt for an accepted value or
 * a translated phrase that completes a usage error. The referer and proxy checks share IsAddress,
 * which rejects non-printable or non-ASCII bytes, then lets libcurl's URL parser split the address
 * so host, scheme, path and query can be tested. The user agent and header checks only inspect
 * bytes.
 */
#include "cli/request_options.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>

#include "cli/translation.h"
#include "extract/fetch/ascii.h"

namespace veltrano {
namespace {

constexpr std::array<std::string_view, 2> kRefererSchemes = {"http", "https"};
constexpr std::array<std::string_view, 5> kProxySchemes = {"http", "https", "socks4", "socks5",
                                                           "socks5h"};
// Headers the fetch writes itself, or that must not carry cookies past --cookies' host matching.
constexpr std::array<std::string_view, 3> kRefusedHeaders = {"Host", "Cookie", "Content-Length"};
// The characters RFC 9110 allows in a header name besides letters and digits.
constexpr std::string_view kTokenMarks = "!#$%&'*+-.^_`|~";

// Bytes 0x80 and above are not controls here, whatever the signedness of char.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool IsTokenCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kTokenMarks.find(c) != std::string_view::npos;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// One part of `url` as libcurl parsed it; empty when it has none.
std::string Part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return {};
  const std::unique_ptr<char, CurlTextDeleter> owned(raw);
  return raw;
}

// Whether libcurl parses `address` (as http where no scheme is written, with `default_scheme`)
// with a host, a scheme among `schemes` and, unless `path_allowed`, no path but "/" and no query.
template <std::size_t N>
bool IsAddress(std::string_view address, const std::array<std::string_view, N>& schemes,
               bool default_scheme, bool path_allowed) {
  // Spaces, controls and any byte 0x80 or above fail before libcurl sees the address.
  const bool printable = std::none_of(address.begin(), address.end(), [](char c) {
    return IsControl(c) || c == ' ' || static_cast<unsigned char>(c) >= 0x80;
  });
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!printable || !url) return false;
  // CURLU_NON_SUPPORT_SCHEME lets unknown schemes parse, leaving the scheme test to the list
  // below; CURLU_DEFAULT_SCHEME lets an address without a scheme parse with libcurl's default one.
  const unsigned flags = CURLU_NON_SUPPORT_SCHEME | (default_scheme ? CURLU_DEFAULT_SCHEME : 0U);
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), flags) != CURLUE_OK) {
    return false;
  }
  std::string scheme = Part(url.get(), CURLUPART_SCHEME);
  // Lowercases ASCII letters so "HTTPS" matches the list.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  const std::string path = Part(url.get(), CURLUPART_PATH);
  return !Part(url.get(), CURLUPART_HOST).empty() &&
         std::find(schemes.begin(), schemes.end(), scheme) != schemes.end() &&
         (path_allowed ||
          ((path.empty() || path == "/") && Part(url.get(), CURLUPART_QUERY).empty()));
}

}  // namespace

std::optional<std::string> CheckUserAgent(std::string_view agent) {
  if (agent.empty()) return Translated("takes a user agent that is not empty");
  if (std::any_of(agent.begin(), agent.end(), IsControl)) {
    return Translated("takes a user agent without control characters");
  }
  return std::nullopt;
}

std::optional<std::string> CheckReferer(std::string_view referer) {
  if (!IsAddress(referer, kRefererSchemes, false, true)) {
    return Translated("takes an http or https address without spaces");
  }
  return std::nullopt;
}

std::optional<std::string> CheckHeader(std::string_view line) {
  // The name ends at the first colon, so values may hold colons: "X-A: b:c" gives name "X-A" and
  // value " b:c".
  const std::size_t colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
  // No colon, an empty name or any non-token byte in the name, such as a space before the colon,
  // is refused.
  if (colon == std::string_view::npos || name.empty() ||
      !std::all_of(name.begin(), name.end(), IsTokenCharacter)) {
    return Translated("takes a header as \"Name: value\"");
  }
  // Tab is allowed in values; any other C0 byte or DEL, CR and LF included, is refused.
  if (std::any_of(value.begin(), value.end(), [](char c) { return IsControl(c) && c != '\t'; })) {
    return Translated("takes a header value without control characters");
  }
  for (const std::string_view refused : kRefusedHeaders) {
    // Compared without case, so "cookie: x" is refused like "Cookie: x".
    if (ascii::EqualsIgnoringCase(name, refused)) {
      return Translated("cannot set Host, Cookie or Content-Length (cookies go through --cookies)");
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckProxy(std::string_view proxy) {
  if (!IsAddress(proxy, kProxySchemes, true, false)) {
    return Translated(
        "takes a proxy address: http, https, socks4, socks5 or socks5h://HOST[:PORT]");
  }
  return std::nullopt;
}

}  // namespace veltrano
