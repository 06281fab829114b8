// The checks on the values that change the request: the user agent, the referer, the extra
// headers and the proxy. Each gives nothing for a value the fetch can send as given, or why not,
// in a few words that follow the option's name in a usage error ("--proxy takes ...").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrano {

// Not empty, and no control byte (below 0x20, DEL): it stays one header line.
std::optional<std::string> CheckUserAgent(std::string_view agent);

// An http or https address of printable ASCII without spaces, with a host.
std::optional<std::string> CheckReferer(std::string_view referer);

// "Name: value": a header name of token characters, a colon, then a value without control bytes
// (tab allowed). Host, Cookie and Content-Length are refused: the fetch sets the first and the
// last itself, and cookies go through --cookies so that they reach only their own hosts.
std::optional<std::string> CheckHeader(std::string_view line);

// A proxy address as libcurl reads it: http, https, socks4, socks5 or socks5h (http when no
// scheme is written), with a host, and nothing after the port but "/".
std::optional<std::string> CheckProxy(std::string_view proxy);

}  // namespace veltrano
