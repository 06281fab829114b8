#include "extract/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>

#include "extract/fetch_testing.h"
#include "extract/percent_decode.h"

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kAcceptHeader = "Accept: */*";
constexpr const char* kNoCacheHeader = "Pragma: no-cache";
// Turning decoding on makes libcurl announce the encodings; a header without a value takes that
// announcement out of the request again.
constexpr const char* kNoAcceptEncodingHeader = "Accept-Encoding:";
// Every encoding this libcurl decodes (gzip and deflate at least).
constexpr const char* kEveryEncoding = "";
// libcurl's default of 16 KiB costs a system call and a round through the multi loop per 16 KiB;
// 512 KiB is the most libcurl 7.85 accepts and brings a large page to curl's own pace.
constexpr long kReceiveBufferBytes = 512L << 10;

constexpr const char* kUnsupportedScheme = "unsupported address: only http and https are fetched";
constexpr const char* kAddressTooLong = "page address too long";
constexpr const char* kNoClient = "could not start the HTTP client";
constexpr const char* kUnreadableCookieFile = "cannot read the cookie file";
constexpr const char* kBodyTooLarge = "body limit reached";
constexpr const char* kHeaderTooLarge = "response header too large";
constexpr const char* kCancelled = "cancelled";

// What could not be ensured when libcurl refuses an option, one text per concern.
constexpr const char* kCannotRestrictProtocols = "libcurl cannot restrict protocols";
constexpr const char* kCannotLimitRedirects = "libcurl cannot limit redirects";
constexpr const char* kCannotFixRequest = "libcurl cannot send the request unchanged";
constexpr const char* kCannotDecode = "libcurl cannot decode compressed pages";
constexpr const char* kCannotBoundTime = "libcurl cannot bound the fetch's time";
constexpr const char* kCannotReceive = "libcurl cannot hand over the page";
constexpr const char* kCannotSetTls = "libcurl cannot set TLS verification";
constexpr const char* kCannotTakeCookies = "libcurl cannot take the cookies";

// Lines CURLOPT_COOKIELIST reads as commands (erase, write, reload) instead of cookies.
constexpr std::string_view kCookieListCommands[] = {"ALL", "SESS", "FLUSH", "RELOAD"};
// libcurl sends secure cookies over plain http to these hosts, as to a secure context.
constexpr std::string_view kLoopbackHosts[] = {"localhost", "127.0.0.1", "[::1]"};

std::atomic<int> simulated_refused_option{0};

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string_view SchemeOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  return colon == std::string_view::npos ? std::string_view() : address.substr(0, colon);
}

bool HasHttpScheme(std::string_view address) {
  const std::string_view scheme = SchemeOf(address);
  return EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https");
}

// A plain-http address of a host libcurl treats as a secure context. Parsed by libcurl itself;
// an address it cannot parse counts as loopback, so secure cookies are held back.
bool IsPlainHttpToLoopback(const std::string& url) {
  if (!EqualsIgnoringCase(SchemeOf(url), "http")) return false;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return true;
  }
  std::string_view host_name(host);
  // libcurl drops one trailing dot before it decides, so "localhost." counts too.
  if (host_name.size() > 1 && host_name.back() == '.') host_name.remove_suffix(1);
  const bool loopback =
      std::any_of(std::begin(kLoopbackHosts), std::end(kLoopbackHosts),
                  [&](std::string_view h) { return EqualsIgnoringCase(h, host_name); });
  curl_free(host);
  return loopback;
}

// Whether a cookie line carries the secure flag: the fourth field of a Netscape line, or a
// "Secure" attribute of a "Set-Cookie:" line. Only the flag is read; libcurl does the matching.
bool IsSecureCookie(std::string_view line) {
  if (StartsWithIgnoringCase(line, "Set-Cookie:")) {
    std::size_t at = line.find(';');
    while (at != std::string_view::npos) {
      const std::size_t next = line.find(';', at + 1);
      const std::string_view attribute =
          TrimSpaces(line.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
      if (EqualsIgnoringCase(attribute, "secure")) return true;
      at = next;
    }
    return false;
  }
  std::size_t start = 0;
  for (int field = 0; field < 3; ++field) {
    start = line.find('\t', start);
    if (start == std::string_view::npos) return false;
    ++start;
  }
  return EqualsIgnoringCase(line.substr(start, line.find('\t', start) - start), "TRUE");
}

bool IsCookieListCommand(std::string_view line) {
  return std::any_of(std::begin(kCookieListCommands), std::end(kCookieListCommands),
                     [&](std::string_view command) { return EqualsIgnoringCase(command, line); });
}

// Where the response stands, as the header lines tell it.
enum class Response {
  kNone,      // no status line yet for the request in flight
  kHead,      // a status line came; its head is arriving
  kRedirect,  // a redirect's head is complete and libcurl goes on to its target
  kBody,      // the final response's head is complete
};

struct Transfer {
  CURL* handle;
  const FetchLimits& limits;
  const BodySink* sink;  // null: the body is kept in `body`
  Bytes body;
  std::size_t received = 0;
  Clock::time_point last_byte = Clock::now();
  Response response = Response::kNone;
  bool location_seen = false;
  bool body_capped = false;
  bool sink_done = false;
};

// Size the buffer once when the server announces the length, so a large page is not
// reallocated and copied while it grows.
void ReserveAnnouncedLength(Transfer& transfer) {
  curl_off_t announced = -1;
  if (curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
          CURLE_OK &&
      announced > 0) {
    transfer.body.reserve(
        std::min(static_cast<std::size_t>(announced), transfer.limits.max_body_bytes));
  }
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t incoming = size * count;
  transfer->last_byte = Clock::now();
  const std::size_t room = transfer->limits.max_body_bytes - transfer->received;
  const std::size_t taken = std::min(incoming, room);
  transfer->received += taken;
  if (transfer->sink != nullptr) {
    if (!(*transfer->sink)(std::string_view(data, taken))) {
      transfer->sink_done = true;
      return 0;  // libcurl stops with CURLE_WRITE_ERROR, which here means "enough"
    }
  } else {
    if (transfer->body.empty()) ReserveAnnouncedLength(*transfer);
    transfer->body.append(data, taken);
  }
  if (taken < incoming) {
    transfer->body_capped = true;
    return 0;  // libcurl stops with CURLE_WRITE_ERROR
  }
  return incoming;
}

// libcurl hands over every header line of every hop, so this is where a response is seen to
// begin, and a redirect that libcurl will follow is told from the final response.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  transfer->last_byte = Clock::now();
  if (StartsWithIgnoringCase(line, "HTTP/")) {
    transfer->response = Response::kHead;
    transfer->location_seen = false;
  } else if (StartsWithIgnoringCase(line, "Location:")) {
    transfer->location_seen = true;
  } else if (TrimSpaces(line).empty() && transfer->response == Response::kHead) {
    long status = 0;
    const bool redirect =
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
        status >= 300 && status < 400 && transfer->location_seen;
    transfer->response = redirect ? Response::kRedirect : Response::kBody;
  }
  return line.size();
}

// libcurl's answer to a header line longer than it holds: "Out of memory" up to 8.5, its own code
// from 8.6. Nothing else in a fetch allocates more than the receive buffer.
bool IsHeaderTooLarge(CURLcode code) {
#if LIBCURL_VERSION_NUM >= 0x080600
  if (code == CURLE_TOO_LARGE) return true;
#endif
  return code == CURLE_OUT_OF_MEMORY;
}

// Whether the last request's connection was made (libcurl counts its connect time from zero).
bool Connected(CURL* curl) {
  curl_off_t connect_time = 0;
  return curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_time) == CURLE_OK &&
         connect_time > 0;
}

std::string Seconds(std::chrono::milliseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000.0);
  return text;
}

// CURL and CURLM are both void, so each needs a deleter of its own.
struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Sets libcurl options and keeps the first refusal's reason, so the fetch never runs without an
// option it relies on.
class Options {
 public:
  explicit Options(CURL* curl) : curl_(curl) {}

  template <typename Value>
  void Set(CURLoption option, Value value, const char* ensured) {
    if (!refusal_.empty()) return;
    if (static_cast<int>(option) == simulated_refused_option.load() ||
        curl_easy_setopt(curl_, option, value) != CURLE_OK) {
      refusal_ = ensured;
    }
  }

  bool ok() const { return refusal_.empty(); }
  const std::string& refusal() const { return refusal_; }

 private:
  CURL* curl_;
  std::string refusal_;
};

// Hands the cookies to libcurl's engine, holding back secure ones where libcurl would send them
// over plain http. False when the cookie file cannot be read.
bool SetCookies(Options& set, const FetchOptions& options, const std::string& url) {
  if (options.cookies.empty() && options.cookie_file.empty()) return true;
  const bool withhold_secure = IsPlainHttpToLoopback(url);
  // An empty file name switches the engine on without reading a file: libcurl reads its cookie
  // files only at the transfer's start, and a file named "-" would be standard input.
  set.Set(CURLOPT_COOKIEFILE, "", kCannotTakeCookies);
  const auto take = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsCookieListCommand(line) || (withhold_secure && IsSecureCookie(line))) return;
    set.Set(CURLOPT_COOKIELIST, std::string(line).c_str(), kCannotTakeCookies);
  };
  for (const std::string& cookie : options.cookies) take(cookie);
  if (options.cookie_file.empty()) return true;
  std::ifstream file(options.cookie_file, std::ios::binary);
  if (!file) return false;
  for (std::string line; std::getline(file, line);) take(line);
  return !file.bad();
}

// Drives the transfer with the multi interface, waking at least every kFetchWakeInterval: the
// easy interface could only be stopped from its progress callback, which an idle connection
// calls about once a second.
CURLcode Drive(CURLM* multi, Transfer& transfer, const CancelCheck& cancelled, bool& was_cancelled,
               bool& idle_too_long) {
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    if (running == 0) {
      int left = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) return message->data.result;
      }
      return CURLE_FAILED_INIT;
    }
    if (cancelled && cancelled()) {
      was_cancelled = true;
      return CURLE_ABORTED_BY_CALLBACK;
    }
    // Measured from the last byte: libcurl's low-speed limit averages over a window, so a server
    // that trickles a byte now and then could hold it for ever.
    const auto idle_left = transfer.limits.idle_timeout - (Clock::now() - transfer.last_byte);
    if (idle_left <= Clock::duration::zero()) {
      idle_too_long = true;
      return CURLE_OPERATION_TIMEDOUT;
    }
    const auto wait =
        std::min(kFetchWakeInterval, std::chrono::ceil<std::chrono::milliseconds>(idle_left));
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr) != CURLM_OK) {
      return CURLE_FAILED_INIT;
    }
  }
}

FetchResult Refused(std::string reason) {
  FetchResult result;
  result.failure = FetchFailure::kRefused;
  result.error = std::move(reason);
  return result;
}

FetchResult Perform(const Text& address, const FetchOptions& options, const BodySink* sink) {
  const FetchLimits& limits = options.limits;
  const std::string url = EncodeAddressForRequest(address.bytes());
  if (!HasHttpScheme(url)) return Refused(kUnsupportedScheme);
  InitCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!handle || !multi) return Refused(kNoClient);
  CURL* curl = handle.get();
  Transfer transfer{curl, limits, sink, {}};
  curl_slist* header_list = nullptr;
  for (const char* header : {kAcceptHeader, kNoCacheHeader, kNoAcceptEncodingHeader}) {
    curl_slist* longer = curl_slist_append(header_list, header);
    if (longer == nullptr) {
      curl_slist_free_all(header_list);
      return Refused(kNoClient);
    }
    header_list = longer;
  }
  const std::unique_ptr<curl_slist, ListDeleter> headers(header_list);
  char error_text[CURL_ERROR_SIZE] = "";

  Options set(curl);
  // Up to libcurl's own input limit (8 MB); a longer address is refused here.
  set.Set(CURLOPT_URL, url.c_str(), kAddressTooLong);
  set.Set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols, kCannotRestrictProtocols);
  set.Set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols, kCannotRestrictProtocols);
  set.Set(CURLOPT_FOLLOWLOCATION, 1L, kCannotLimitRedirects);
  set.Set(CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects), kCannotLimitRedirects);
  set.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0), kCannotFixRequest);
  set.Set(CURLOPT_USERAGENT, kUserAgent, kCannotFixRequest);
  set.Set(CURLOPT_HTTPHEADER, headers.get(), kCannotFixRequest);
  set.Set(CURLOPT_ACCEPT_ENCODING, kEveryEncoding, kCannotDecode);
  set.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()),
          kCannotBoundTime);
  set.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.transfer_timeout.count()), kCannotBoundTime);
  set.Set(CURLOPT_NOSIGNAL, 1L, kCannotBoundTime);  // time-outs without signals, safe on threads
  set.Set(CURLOPT_ERRORBUFFER, error_text, kCannotReceive);
  set.Set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes, kCannotReceive);
  set.Set(CURLOPT_WRITEFUNCTION, OnBody, kCannotReceive);
  set.Set(CURLOPT_WRITEDATA, &transfer, kCannotReceive);
  set.Set(CURLOPT_HEADERFUNCTION, OnHeader, kCannotReceive);
  set.Set(CURLOPT_HEADERDATA, &transfer, kCannotReceive);
  set.Set(CURLOPT_SSL_VERIFYPEER, options.verify_tls ? 1L : 0L, kCannotSetTls);
  set.Set(CURLOPT_SSL_VERIFYHOST, options.verify_tls ? 2L : 0L, kCannotSetTls);
  // The cookie engine lives in this handle only, so cookies a response sets die with the fetch.
  // Without cookies it stays off and the request carries none.
  if (!SetCookies(set, options, url)) return Refused(kUnreadableCookieFile);
  if (!set.ok()) return Refused(set.refusal());
  if (curl_multi_add_handle(multi.get(), curl) != CURLM_OK) return Refused(kNoClient);

  bool was_cancelled = false;
  bool idle_too_long = false;
  const Clock::time_point start = Clock::now();
  const CURLcode code =
      Drive(multi.get(), transfer, options.cancelled, was_cancelled, idle_too_long);
  const Clock::duration took = Clock::now() - start;
  curl_multi_remove_handle(multi.get(), curl);

  FetchResult result;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.http_status) != CURLE_OK) {
    result.http_status = 0;
  }
  result.body = std::move(transfer.body);
  result.received_bytes = transfer.received;
  if (transfer.sink_done || code == CURLE_OK)
    return result;  // a sink that had enough is no failure
  const bool response_began =
      transfer.response == Response::kHead || transfer.response == Response::kBody;
  result.failure = response_began ? FetchFailure::kBrokeOff : FetchFailure::kNoResponse;
  if (was_cancelled) {
    result.failure = FetchFailure::kCancelled;
    result.error = kCancelled;
  } else if (transfer.body_capped) {
    result.error = kBodyTooLarge;
  } else if (idle_too_long) {
    result.error = "no data received for " + Seconds(limits.idle_timeout);
  } else if (code == CURLE_OPERATION_TIMEDOUT && !Connected(curl)) {
    // While connecting, libcurl applies whichever limit is shorter.
    result.error = "no connection within " +
                   Seconds(std::min(limits.connect_timeout, limits.transfer_timeout));
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    result.error = "transfer not finished within " + Seconds(limits.transfer_timeout);
  } else if (IsHeaderTooLarge(code)) {
    result.error = kHeaderTooLarge;
  } else {
    result.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
  }
  return result;
}

}  // namespace

namespace testing {
void SimulateRefusedCurlOption(int curl_option) { simulated_refused_option.store(curl_option); }
}  // namespace testing

std::string EncodeAddressForRequest(std::string_view address) {
  return PercentEncode(address.substr(0, address.find('#')), IsPrintableAscii);
}

FetchResult Fetch(const Text& address, const FetchOptions& options) {
  return Perform(address, options, nullptr);
}

FetchResult FetchStreaming(const Text& address, const BodySink& sink, const FetchOptions& options) {
  return Perform(address, options, &sink);
}

}  // namespace veltrano
