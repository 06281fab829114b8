// Which cookie lines a fetch hands to libcurl's cookie engine (CURLOPT_COOKIELIST). The engine
// does the matching by domain, path, secure flag and expiry; these rules only keep out lines it
// would read as commands, and secure cookies where libcurl would send them over plain http.
#pragma once

#include <optional>
#include <string_view>

namespace veltrano {

// The line as the engine gets it (without one trailing CR, as a file with CRLF line ends gives
// it), or nothing when it is held back: a line the engine reads as a command (ALL, SESS, FLUSH,
// RELOAD, any case), or, when `withhold_secure`, a secure cookie (IsSecureCookie). The result
// views `line`.
std::optional<std::string_view> CookieLineToHand(std::string_view line, bool withhold_secure);

// Whether a cookie line carries the secure flag: a fourth tab-separated field "TRUE" (any case)
// in a Netscape line, or a "Secure" attribute (any case, spaces around it allowed) in a
// "Set-Cookie:" line. Only the flag is read.
bool IsSecureCookie(std::string_view line);

}  // namespace veltrano
