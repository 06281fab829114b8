#include "extract/fetch/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "extract/download_address.h"
#include "extract/fetch/ascii.h"
#include "extract/fetch/cookie_lines.h"
#include "extract/fetch/transfer_outcome.h"

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;
using ascii::EqualsIgnoringCase;
using ascii::StartsWithIgnoringCase;
using ascii::TrimSpaces;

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

// What could not be ensured when libcurl refuses an option, one text per concern.
constexpr const char* kCannotRestrictProtocols = "libcurl cannot restrict protocols";
constexpr const char* kCannotLimitRedirects = "libcurl cannot limit redirects";
constexpr const char* kCannotFixRequest = "libcurl cannot send the request unchanged";
constexpr const char* kCannotDecode = "libcurl cannot decode compressed pages";
constexpr const char* kCannotBoundTime = "libcurl cannot bound the fetch's time";
constexpr const char* kCannotReceive = "libcurl cannot hand over the page";
constexpr const char* kCannotSetTls = "libcurl cannot set TLS verification";
constexpr const char* kCannotSetProxy = "libcurl cannot use the proxy";
constexpr const char* kCannotTakeCookies = "libcurl cannot take the cookies";
constexpr const char* kCannotAddHeaders = "libcurl cannot send the request headers given";

// The engine's command that erases every cookie it holds.
constexpr const char* kEraseAllCookies = "ALL";

// libcurl sends secure cookies over plain http to these hosts, as to a secure context.
constexpr std::string_view kLoopbackHosts[] = {"localhost", "127.0.0.1", "[::1]"};

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
  const BodySink& sink;
  std::size_t received = 0;
  Clock::time_point last_byte = Clock::now();
  Response response = Response::kNone;
  bool location_seen = false;
  bool body_capped = false;
  bool sink_done = false;
  // Secure cookies taken out of the engine for a hop that must not carry them (Netscape lines).
  std::vector<std::string> withheld_cookies{};
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t incoming = size * count;
  transfer->last_byte = Clock::now();
  const std::size_t room = transfer->limits.max_body_bytes - transfer->received;
  const std::size_t taken = std::min(incoming, room);
  transfer->received += taken;
  if (!transfer->sink(std::string_view(data, taken))) {
    transfer->sink_done = true;
    return 0;  // libcurl stops with CURLE_WRITE_ERROR, which here means "enough"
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

// Whether the last request's connection was made, its TLS handshake included for https (libcurl
// counts these times from zero, and leaves the handshake's at zero for plain http).
bool Connected(CURL* curl) {
  curl_off_t connect_time = 0;
  curl_off_t handshake_time = 0;
  const char* scheme = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_time) != CURLE_OK ||
      connect_time <= 0) {
    return false;
  }
  const bool tls = curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme) == CURLE_OK &&
                   scheme != nullptr && EqualsIgnoringCase(scheme, "https");
  return !tls ||
         (curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &handshake_time) == CURLE_OK &&
          handshake_time > 0);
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
  Options(CURL* curl, int refused_for_test) : curl_(curl), refused_for_test_(refused_for_test) {}

  template <typename Value>
  void Set(CURLoption option, Value value, const char* ensured) {
    if (!refusal_.empty()) return;
    if (static_cast<int>(option) == refused_for_test_ ||
        curl_easy_setopt(curl_, option, value) != CURLE_OK) {
      refusal_ = ensured;
    }
  }

  bool ok() const { return refusal_.empty(); }
  const std::string& refusal() const { return refusal_; }

 private:
  CURL* curl_;
  int refused_for_test_;
  std::string refusal_;
};

// Moves every secure cookie from the engine to `withheld`, cookies a response set included. False
// when libcurl refuses.
bool WithholdSecureCookies(CURL* curl, std::vector<std::string>& withheld) {
  curl_slist* listed = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &listed) != CURLE_OK) return false;
  const std::unique_ptr<curl_slist, ListDeleter> all(listed);
  std::vector<std::string> kept;
  bool any_secure = false;
  for (const curl_slist* cookie = all.get(); cookie != nullptr; cookie = cookie->next) {
    const bool secure = IsSecureCookie(cookie->data);
    any_secure = any_secure || secure;
    (secure ? withheld : kept).emplace_back(cookie->data);
  }
  if (!any_secure) return true;
  // The engine can only be emptied whole, so the others go back in.
  if (curl_easy_setopt(curl, CURLOPT_COOKIELIST, kEraseAllCookies) != CURLE_OK) return false;
  return std::all_of(kept.begin(), kept.end(), [&](const std::string& cookie) {
    return curl_easy_setopt(curl, CURLOPT_COOKIELIST, cookie.c_str()) == CURLE_OK;
  });
}

// Called by libcurl right before it sends each request: the first and that of every redirect hop.
// libcurl takes plain http to a loopback host for a secure context and would send secure cookies
// there, so for such a hop they leave the engine; they come back for the next hop that is not one.
int BeforeRequest(void* user, char* /*remote_ip*/, char* /*local_ip*/, int /*remote_port*/,
                  int /*local_port*/) {
  auto* transfer = static_cast<Transfer*>(user);
  char* url = nullptr;
  if (curl_easy_getinfo(transfer->handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK ||
      url == nullptr) {
    return CURL_PREREQFUNC_ABORT;
  }
  if (IsPlainHttpToLoopback(url)) {
    return WithholdSecureCookies(transfer->handle, transfer->withheld_cookies)
               ? CURL_PREREQFUNC_OK
               : CURL_PREREQFUNC_ABORT;
  }
  for (const std::string& cookie : transfer->withheld_cookies) {
    if (curl_easy_setopt(transfer->handle, CURLOPT_COOKIELIST, cookie.c_str()) != CURLE_OK) {
      return CURL_PREREQFUNC_ABORT;
    }
  }
  transfer->withheld_cookies.clear();
  return CURL_PREREQFUNC_OK;
}

// Hands the cookies to libcurl's engine; BeforeRequest keeps secure ones from plain http.
void SetCookies(Options& set, const FetchOptions& options, Transfer& transfer) {
  if (options.cookies.empty()) return;
  // An empty file name switches the engine on without reading a file: libcurl reads its cookie
  // files only at the transfer's start, and a file named "-" would be standard input.
  set.Set(CURLOPT_COOKIEFILE, "", kCannotTakeCookies);
  for (const std::string& cookie : options.cookies) {
    if (const auto handed = CookieLineToHand(cookie)) {
      set.Set(CURLOPT_COOKIELIST, std::string(*handed).c_str(), kCannotTakeCookies);
    }
  }
  set.Set(CURLOPT_PREREQFUNCTION, BeforeRequest, kCannotTakeCookies);
  set.Set(CURLOPT_PREREQDATA, &transfer, kCannotTakeCookies);
}

// The fixed header lines, each left out where a line of `extra` names the same header, then the
// lines of `extra`, into `list`. False when libcurl could not take a line or one holds a line
// break.
bool HeaderList(const std::vector<std::string>& extra,
                std::unique_ptr<curl_slist, ListDeleter>& list) {
  const auto append = [&](const char* line) {
    curl_slist* longer = curl_slist_append(list.get(), line);
    if (longer == nullptr) return false;
    static_cast<void>(list.release());  // now owned by `longer`
    list.reset(longer);
    return true;
  };
  const auto name_of = [](std::string_view line) { return line.substr(0, line.find(':') + 1); };
  for (const char* fixed : {kAcceptHeader, kNoCacheHeader, kNoAcceptEncodingHeader}) {
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& line) {
      return EqualsIgnoringCase(name_of(line), name_of(fixed));
    });
    if (!replaced && !append(fixed)) return false;
  }
  for (const std::string& line : extra) {
    if (line.find_first_of("\r\n") != std::string::npos || !append(line.c_str())) return false;
  }
  return true;
}

// The libcurl handles of one fetch. Not movable: libcurl keeps pointers to error_text and to
// the header list.
struct Client {
  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  std::unique_ptr<CURL, EasyDeleter> easy{curl_easy_init()};
  std::unique_ptr<CURLM, MultiDeleter> multi{curl_multi_init()};
  std::unique_ptr<curl_slist, ListDeleter> headers;
  char error_text[CURL_ERROR_SIZE] = "";
};

// Sets up `client` to fetch `url` into `transfer`: every option, the cookies, the handle added
// to the multi handle. Empty when ready, else the reason the fetch is refused.
std::string SetUp(Client& client, Transfer& transfer, const std::string& url,
                  const FetchOptions& options) {
  if (!client.easy || !client.multi) return kNoClient;
  if (!HeaderList(options.headers, client.headers)) return kCannotAddHeaders;
  CURL* curl = client.easy.get();
  const FetchLimits& limits = options.limits;
  Options set(curl, options.refused_option_for_test);
  // Up to libcurl's own input limit (8 MB); a longer address is refused here.
  set.Set(CURLOPT_URL, url.c_str(), kAddressTooLong);
  set.Set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols, kCannotRestrictProtocols);
  set.Set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols, kCannotRestrictProtocols);
  set.Set(CURLOPT_FOLLOWLOCATION, 1L, kCannotLimitRedirects);
  set.Set(CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects), kCannotLimitRedirects);
  set.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0), kCannotFixRequest);
  const std::string& agent = options.user_agent;
  set.Set(CURLOPT_USERAGENT, agent.empty() ? kUserAgent : agent.c_str(), kCannotFixRequest);
  if (!options.referer.empty()) {
    set.Set(CURLOPT_REFERER, options.referer.c_str(), kCannotFixRequest);
  }
  set.Set(CURLOPT_HTTPHEADER, client.headers.get(), kCannotFixRequest);
  set.Set(CURLOPT_ACCEPT_ENCODING, kEveryEncoding, kCannotDecode);
  set.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()),
          kCannotBoundTime);
  set.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.transfer_timeout.count()), kCannotBoundTime);
  set.Set(CURLOPT_NOSIGNAL, 1L, kCannotBoundTime);  // time-outs without signals, safe on threads
  set.Set(CURLOPT_ERRORBUFFER, client.error_text, kCannotReceive);
  set.Set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes, kCannotReceive);
  set.Set(CURLOPT_WRITEFUNCTION, OnBody, kCannotReceive);
  set.Set(CURLOPT_WRITEDATA, &transfer, kCannotReceive);
  set.Set(CURLOPT_HEADERFUNCTION, OnHeader, kCannotReceive);
  set.Set(CURLOPT_HEADERDATA, &transfer, kCannotReceive);
  set.Set(CURLOPT_SSL_VERIFYPEER, options.verify_tls ? 1L : 0L, kCannotSetTls);
  set.Set(CURLOPT_SSL_VERIFYHOST, options.verify_tls ? 2L : 0L, kCannotSetTls);
  if (!options.ca_file.empty()) set.Set(CURLOPT_CAINFO, options.ca_file.c_str(), kCannotSetTls);
  if (!options.proxy.empty()) set.Set(CURLOPT_PROXY, options.proxy.c_str(), kCannotSetProxy);
  // The cookie engine lives in this handle only, so cookies a response sets die with the fetch.
  // Without cookies it stays off and the request carries none.
  SetCookies(set, options, transfer);
  if (!set.ok()) return set.refusal();
  if (curl_multi_add_handle(client.multi.get(), curl) != CURLM_OK) return kNoClient;
  return {};
}

// Drives the transfer with the multi interface, waking at least every kFetchWakeInterval: the
// easy interface could only be stopped from its progress callback, which an idle connection
// calls about once a second. Fills in code, cancelled and idle_too_long.
void Drive(CURLM* multi, const Transfer& transfer, const CancelCheck& cancelled, TransferEnd& end) {
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      end.code = CURLE_FAILED_INIT;
      return;
    }
    if (running == 0) {
      int left = 0;
      end.code = CURLE_FAILED_INIT;
      while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
          end.code = message->data.result;
          break;
        }
      }
      return;
    }
    if (cancelled && cancelled()) {
      end.cancelled = true;
      end.code = CURLE_ABORTED_BY_CALLBACK;
      return;
    }
    // Measured from the last byte: libcurl's low-speed limit averages over a window, so a server
    // that trickles a byte now and then could hold it for ever.
    const auto idle_left = transfer.limits.idle_timeout - (Clock::now() - transfer.last_byte);
    if (idle_left <= Clock::duration::zero()) {
      end.idle_too_long = true;
      end.code = CURLE_OPERATION_TIMEDOUT;
      return;
    }
    const auto wait =
        std::min(kFetchWakeInterval, std::chrono::ceil<std::chrono::milliseconds>(idle_left));
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr) != CURLM_OK) {
      end.code = CURLE_FAILED_INIT;
      return;
    }
  }
}

FetchResult Refused(std::string reason) {
  FetchResult result;
  result.failure = FetchFailure::kRefused;
  result.error = std::move(reason);
  return result;
}

}  // namespace

FetchResult FetchStreaming(const Text& address, const BodySink& sink, const FetchOptions& options) {
  const std::string url = EncodeAddressForRequest(address.bytes());
  if (!HasHttpScheme(url)) return Refused(kUnsupportedScheme);
  InitCurlOnce();
  Client client;
  Transfer transfer{client.easy.get(), options.limits, sink};
  if (std::string refusal = SetUp(client, transfer, url, options); !refusal.empty()) {
    return Refused(std::move(refusal));
  }

  TransferEnd end;
  Drive(client.multi.get(), transfer, options.cancelled, end);
  curl_multi_remove_handle(client.multi.get(), client.easy.get());
  end.sink_done = transfer.sink_done;
  end.body_capped = transfer.body_capped;
  end.response_began = transfer.response == Response::kHead || transfer.response == Response::kBody;
  end.redirect_ended = transfer.response == Response::kRedirect;
  end.connected = Connected(client.easy.get());
  end.client_error = client.error_text;

  FetchResult result = ClassifyTransfer(end, options.limits);
  if (curl_easy_getinfo(client.easy.get(), CURLINFO_RESPONSE_CODE, &result.http_status) !=
      CURLE_OK) {
    result.http_status = 0;
  }
  char* final_address = nullptr;
  if (curl_easy_getinfo(client.easy.get(), CURLINFO_EFFECTIVE_URL, &final_address) == CURLE_OK &&
      final_address != nullptr) {
    result.final_address = final_address;
  }
  result.received_bytes = transfer.received;
  return result;
}

}  // namespace veltrano
