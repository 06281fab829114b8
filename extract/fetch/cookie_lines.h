// Which cookie lines a fetch hands to libcurl's cookie engine (CURLOPT_COOKIELIST), and which of
// the engine's cookies are secure. The engine does the matching by domain, path, secure flag and
// expiry; these rules make sure it only ever holds cookies that name their host.
#pragma once

#include <optional>
#include <string_view>

namespace veltrano {

// The line as the engine gets it (without one trailing CR, as a file with CRLF line ends gives
// it), or nothing when it is held back. Only a Netscape cookie-file line is handed: six or seven
// tab-separated fields (six: an empty value), the first the domain, not empty, after an optional
// "#HttpOnly_". So a "Set-Cookie:" line, which without a domain would go to every host, a comment,
// a blank line and the engine's commands (ALL, SESS, FLUSH, RELOAD) are never handed. The result
// views `line`.
std::optional<std::string_view> CookieLineToHand(std::string_view line);

// Whether a Netscape cookie line carries the secure flag: a fourth tab-separated field "TRUE"
// (any case). Only the flag is read.
bool IsSecureCookie(std::string_view line);

// Whether two Netscape cookie lines name the same cookie: the same domain (case and a leading
// "." or "#HttpOnly_" aside), path and name. Values, flags and expiry are not compared.
bool IsSameCookie(std::string_view a, std::string_view b);

}  // namespace veltrano
