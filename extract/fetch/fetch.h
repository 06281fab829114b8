// One HTTP GET of a page address, with libcurl.
//
// The request is the same for every front end: "GET <path> HTTP/1.0" with the headers Host,
// User-Agent (kUserAgent), "Accept: */*" and "Pragma: no-cache", nothing else but a Cookie header
// when a cookie given in FetchOptions matches. The part of the address from its first "#" is not
// sent; spaces, control bytes and bytes 0x80 or above are sent percent-encoded so the request line
// stays one valid line (EncodeAddressForRequest in download_address.h). Only http and https are
// fetched, also across redirects (at most kMaxRedirects). The body is kept whatever the status; a
// gzip or deflate body is decoded although the request asks for no encoding. Every libcurl option
// is checked: one that libcurl refuses ends the fetch before it connects, with a reason naming what
// could not be ensured.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace veltrano {

inline constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr int kMaxRedirects = 10;
// How long a fetch waits for the network at most before it asks its cancel check and its idle
// clock again, so a cancel takes effect this soon even while the server sends nothing.
inline constexpr std::chrono::milliseconds kFetchWakeInterval{50};

// Bounds that keep a fetch from hanging or growing without end. Tests pass shorter ones.
struct FetchLimits {
  // Connection set-up, TLS handshake included.
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  // Longest time without receiving a byte, counted from the start of the request; then the
  // fetch breaks off with what it has.
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(60)};
  // The whole transfer; then it breaks off with what it has. Without it a server that sends a
  // byte just inside every idle time-out could hold the fetch for ever.
  std::chrono::milliseconds transfer_timeout{std::chrono::minutes(10)};
  // Bytes of body kept; a longer body breaks off there.
  std::size_t max_body_bytes = std::size_t{256} << 20;
};

// Asked about every kFetchWakeInterval while a fetch runs, from the fetching thread; answering
// true ends it at once (FetchFailure::kCancelled).
using CancelCheck = std::function<bool()>;

// Everything a caller may set on a fetch besides the address. Left at their defaults, the
// request stays the fixed one; only a Cookie header may be added, and only when a cookie matches
// the address. The request fields below change it only when set.
struct FetchOptions {
  FetchLimits limits;
  // Cookies for libcurl's own cookie engine: Netscape cookie-file lines that name a domain; any
  // other line is left out (CookieLineToHand in cookie_lines.h), so a cookie goes only to the
  // host it names. libcurl matches them by domain, path, secure flag and expiry, on every hop of
  // a redirect. Whether secure cookies may go is decided at every hop too: over https they do,
  // over plain http never, loopback hosts included (libcurl alone would send them there). Cookies
  // a response sets live only as long as the fetch.
  std::vector<std::string> cookies;
  // Whether the server's TLS certificate and host name are verified.
  bool verify_tls = true;
  // A PEM file of CA certificates to verify servers with instead of the system's bundle, so a
  // private CA can be trusted while verification stays on. Empty: the system's. A file that
  // cannot be read fails each https fetch with libcurl's reason.
  std::string ca_file;
  // The proxy every request of the fetch goes through, redirects included, in libcurl's form
  // ("http://host:port", "socks5h://user:password@host:port", ...). Empty: the environment's
  // http_proxy, https_proxy, all_proxy and no_proxy decide, as libcurl reads them.
  std::string proxy;
  // The User-Agent header's value instead of kUserAgent. Empty: kUserAgent.
  std::string user_agent;
  // A Referer header's value, sent on every request of the fetch. Empty: no Referer.
  std::string referer;
  // Further "Name: value" header lines, sent in this order after the fixed ones. A line naming a
  // fixed header (Accept, Pragma, Accept-Encoding, User-Agent) replaces it, and "Name:" without a
  // value leaves it out, as libcurl treats its own headers. A line holding CR or LF refuses the
  // fetch, so no line can add another.
  std::vector<std::string> headers;
  // Empty: the fetch is never cancelled.
  CancelCheck cancelled;
  // Test hook: the fetch acts as if libcurl refused this option (a CURLoption value), to show
  // that a refusal ends the fetch before it connects. 0: libcurl's own answers.
  int refused_option_for_test = 0;
};

// How a fetch failed, for callers that act on the kind (a retry, a wording) and not on libcurl's
// text.
enum class FetchFailure {
  kNone,        // the transfer completed, or the sink ended it
  kRefused,     // nothing was sent: not http or https, too long, or the client could not be set up
  kNoResponse,  // no response head arrived: connection, TLS or request failed, or timed out
  kBrokeOff,    // a response began and did not complete (the body limit and time-outs included)
  kRedirectFailed,  // a redirect was not followed: more than kMaxRedirects, or not to http(s)
  kCancelled,       // the cancel check ended the fetch
};

struct FetchResult {
  // Body bytes received (decoded when compressed) and handed to the sink.
  std::size_t received_bytes = 0;
  // The final response's HTTP status, or 0 when no response arrived.
  long http_status = 0;
  // The address of the last request made, after every redirect followed, as libcurl sent it;
  // empty when the fetch was refused before any request.
  std::string final_address;
  FetchFailure failure = FetchFailure::kNone;
  // Empty when the transfer completed; otherwise why it did not, in one line: one of ours for
  // refusals, redirects, time-outs, limits and a cancel, ours followed by libcurl's detail for a
  // certificate that is not trusted, else libcurl's own error text.
  std::string error;

  bool completed() const { return failure == FetchFailure::kNone; }
};

// Receives the body piece by piece as it arrives. Returning false ends the transfer early; that
// is not a failure.
using BodySink = std::function<bool(std::string_view piece)>;

// Fetches `address`, hands the body to `sink` as it arrives (so a large page never has to be held
// whole) and reports how it went. The body is handed over whatever the status; the bytes so far
// when the transfer breaks off. Never throws unless the sink does; safe to call from several
// threads at once (each fetch has its own libcurl handles and cookie engine).
FetchResult FetchStreaming(const Text& address, const BodySink& sink,
                           const FetchOptions& options = {});

}  // namespace veltrano
