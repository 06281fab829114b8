/*
 * Tests Fetch, the libcurl-based page getter, against loopback test servers. The tests cover the
 * exact request bytes, which addresses reach the network, and how each response or failure is
 * reported as status, kept body, FetchFailure and error wording. They also cover redirect, time
 * and size limits, TLS verification, cookie choice at each hop, cancelling, and refusal when a
 * libcurl option cannot be set. Each case starts its own HttpServer and reads Requests() and
 * Connections() back to see what went over the wire. The last tests cover FetchListEntries and
 * ConvertPage, which build on Fetch to find the download list in a page and to describe failures.
 */
#include "extract/fetch/fetch.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "extract/fetch/conversion.h"
#include "extract/list_entry.h"
#include "tests/support/direct_loopback.h"
#include "tests/support/http_server.h"
#include "tests/support/text_printer.h"
#include "tests/support/tls_certificates.h"
#include "tests/support/whole_fetch.h"

namespace veltrano {
namespace {

using namespace std::chrono_literals;
using test::Fetch;
using test::FullQueuePort;
using test::HttpHead;
using test::HttpResponse;
using test::HttpServer;
using test::RefusingPort;
using test::Reply;
using test::TestCertificates;
using test::TlsFront;
using test::WholeFetch;

// 64 KiB body cap. The 16 KiB filler in the endless cases is sent four times before the cap stops
// it.
constexpr std::size_t kTestCap = std::size_t{64} << 10;

// Short limits, so a stalled server holds a test only briefly (libcurl wakes the idle check about
// once a second, so a stall still costs about that long).
FetchLimits TestLimits() {
  FetchLimits limits;
  limits.connect_timeout = 2s;
  limits.idle_timeout = 300ms;
  // Bodies past this cap end with "body limit reached". Rows exactly at the cap and one byte over
  // check that the bound is inclusive.
  limits.max_body_bytes = kTestCap;
  return limits;
}

// Every test's starting options; all other fields keep the FetchOptions defaults.
FetchOptions TestOptions() {
  FetchOptions options;
  options.limits = TestLimits();
  return options;
}

// For https: the idle clock runs from the start, and a TLS handshake on a busy machine can take
// longer than TestLimits' idle time-out.
FetchOptions TlsTestOptions() {
  FetchOptions options = TestOptions();
  options.limits.idle_timeout = 5s;
  return options;
}

// The request for `target`; libcurl puts a Cookie header (`cookies`, when not empty) after
// User-Agent.
std::string ExpectedHead(std::string_view target, int port, std::string_view cookies = "",
                         std::string_view host = "127.0.0.1") {
  // The whole head must match byte for byte, so any header beyond these, such as Accept-Encoding
  // or Connection, fails the comparison. Host always carries the explicit port.
  std::string head = "GET " + std::string(target) + " HTTP/1.0\r\nHost: " + std::string(host) +
                     ":" + std::to_string(port) +
                     "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n";
  if (!cookies.empty()) head += "Cookie: " + std::string(cookies) + "\r\n";
  return head + "Accept: */*\r\nPragma: no-cache\r\n\r\n";
}

// `text` with "PORT" replaced by `port`.
std::string WithPort(std::string text, int port) {
  // Only the first "PORT" is replaced; the addresses used hold at most one.
  if (const std::size_t at = text.find("PORT"); at != std::string::npos) {
    text.replace(at, 4, std::to_string(port));
  }
  return text;
}

// The Location value goes out as given, so non-http and other-host targets can be tested.
std::string RedirectTo(std::string_view location) {
  return HttpResponse("302 Found", "moved", "Location: " + std::string(location) + "\r\n");
}

// One chunk of the chunked transfer coding: the size in lowercase hex, CRLF, the data, then CRLF.
// For the 16384-byte filler the size line is "4000\r\n".
std::string Chunk(std::string_view data) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + std::string(data) + "\r\n";
}

struct RequestCase {
  const char* name;
  std::string after_host;  // typed after "http://127.0.0.1:<port>"
  std::string target;      // what the request line must carry
};

// The server serves only the expected target, so a body equal to the case name proves the request
// line carried it. The head comparison then checks every header. Fragments are cut at '#', even
// with CR LF after it. Space, controls, DEL and bytes from 0x80 up are percent-encoded in
// uppercase hex. Other printable bytes go through as typed.
TEST(Fetch, SendsTheRequestByteForByte) {
  const RequestCase cases[] = {
      {"path and query", "/page.html?id=7&x=%41", "/page.html?id=7&x=%41"},
      {"no path", "", "/"},
      {"fragment not sent", "/a?b#part", "/a?b"},
      {"line break inside the fragment not sent", "/a#x\r\nX-Injected: 1", "/a"},
      {"spaces encoded", "/a b?c d", "/a%20b?c%20d"},
      {"tab, CR and LF encoded", "/a\tb?c\r\nX-Injected: 1", "/a%09b?c%0D%0AX-Injected:%201"},
      {"other control bytes and DEL encoded", "/\x01\x1F\x7F", "/%01%1F%7F"},
      {"high bytes encoded", "/\xD6\xD0?k=\xB0\xA1\xFF", "/%D6%D0?k=%B0%A1%FF"},
      {"printable bytes as typed", "/~a'b\"c<d>{e}|f^g`h\\", "/~a'b\"c<d>{e}|f^g`h\\"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.Serve(c.target, Reply::Close(HttpResponse("200 OK", c.name)));
    const WholeFetch result = Fetch(Text(server.Url("") + c.after_host), TestOptions());
    EXPECT_EQ(result.body, c.name);  // served under the expected target
    const std::vector<std::string> requests = server.Requests();
    // Exactly one request: no retry and no second connection.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], ExpectedHead(c.target, server.port()));
  }
}

struct SchemeCase {
  const char* name;
  std::string address;  // "PORT" stands for the server's port
  bool fetched;
};

// Only an http scheme, in any letter case, is fetched here. Everything else, including host:port
// with no scheme and the empty address, ends as kRefused with status 0 and no body.
TEST(Fetch, OnlyHttpAddressesReachTheNetwork) {
  const SchemeCase cases[] = {
      {"http", "http://127.0.0.1:PORT/", true},
      {"scheme in capitals", "HTTP://127.0.0.1:PORT/", true},
      {"ftp", "ftp://127.0.0.1:PORT/", false},
      {"file", "file:///etc/passwd", false},
      {"no scheme", "127.0.0.1:PORT/", false},
      {"host alone", "127.0.0.1", false},
      {"empty", "", false},
  };
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.ServeByDefault(Reply::Close(HttpResponse("200 OK", "page")));
    // Addresses without "PORT" pass through unchanged.
    const std::string address = WithPort(c.address, server.port());
    const WholeFetch result = Fetch(Text(address), TestOptions());
    if (c.fetched) {
      EXPECT_EQ(result.body, "page");
      EXPECT_TRUE(result.completed()) << result.error;
    } else {
      EXPECT_EQ(result.body, "");
      EXPECT_EQ(result.http_status, 0);
      EXPECT_EQ(result.failure, FetchFailure::kRefused);
      // No connection at all shows the refusal came before connecting, not after a failed
      // exchange.
      EXPECT_EQ(server.Connections(), 0u);
    }
  }
}

// A status of 0 means no HTTP status line was read.
struct OutcomeCase {
  const char* name;
  Reply reply;
  Bytes body;
  long status;
  FetchFailure failure;
  const char* error = nullptr;  // our own wording, checked when given
};

// A small list page, gzip-compressed and zlib-compressed (deflate), each as a server that
// compresses unasked sends it.
const std::string kPage = "<script>g_downUrlList=[\"a\"];</script>";
// The length is passed explicitly because the bytes hold zeros, which would end a C string early.
const std::string kGzipPage(
    "\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\xB3\x29\x4E\x2E\xCA\x2C\x28\xB1\x4B\x8F\x4F\xC9"
    "\x2F\xCF\x0B\x2D\xCA\xF1\xC9\x2C\x2E\xB1\x8D\x56\x4A\x54\x8A\xB5\xB6\xD1\x87\x4A\x02\x00"
    "\x9E\x7C\x37\x68\x25\x00\x00\x00",
    52);
// The explicit length is needed for the same reason as kGzipPage.
const std::string kDeflatePage(
    "\x78\x9C\xB3\x29\x4E\x2E\xCA\x2C\x28\xB1\x4B\x8F\x4F\xC9\x2F\xCF\x0B\x2D\xCA\xF1\xC9"
    "\x2C\x2E\xB1\x8D\x56\x4A\x54\x8A\xB5\xB6\xD1\x87\x4A\x02\x00\x07\x64\x0D\x70",
    40);

// `gzip` with its CRC (the four bytes before the length at the end) wrong: the data decodes
// whole, the check at the end fails.
std::string WithBadCheck(std::string gzip) {
  // For the 52-byte kGzipPage this flips the low bit of byte 44, the first CRC byte. The length
  // field in the last four bytes stays intact, so only the check fails.
  gzip[gzip.size() - 8] = static_cast<char>(gzip[gzip.size() - 8] ^ 0x01);
  return gzip;
}

TEST(Fetch, ReportsHowTheResponseWent) {
  const std::string head = HttpHead("200 OK");
  const std::string filler(16 << 10, 'x');
  const std::string gzip = "Content-Encoding: gzip\r\n";
  // Statuses other than 200 are no failure, and their bodies are kept. kNoResponse means no status
  // line was read, whether nothing came or the reply was not HTTP. kBrokeOff means a status was
  // read but the body or head did not finish; "head stalls" still reports 200 from its status
  // line. The idle wording shows the 300 ms limit as "0.3 s". At the cap the body is whole; one
  // byte over, it is cut to kTestCap. Bad gzip keeps what decoded before the check failed.
  const OutcomeCase cases[] = {
      {"page", Reply::Close(HttpResponse("200 OK", "<html>")), "<html>", 200, FetchFailure::kNone},
      {"error page kept", Reply::Close(HttpResponse("404 Not Found", "gone")), "gone", 404,
       FetchFailure::kNone},
      {"server error page kept", Reply::Close(HttpResponse("500 Oops", "err")), "err", 500,
       FetchFailure::kNone},
      {"zero bytes kept", Reply::Close(HttpResponse("200 OK", std::string("a\0b\0", 4))),
       std::string("a\0b\0", 4), 200, FetchFailure::kNone},
      {"body ended by close", Reply::Close(head + "to the end"), "to the end", 200,
       FetchFailure::kNone},
      {"reply within the idle time-out", Reply::Close(HttpResponse("200 OK", "late")).After(100ms),
       "late", 200, FetchFailure::kNone},
      {"nothing sent back", Reply::Stall(""), "", 0, FetchFailure::kNoResponse,
       "no data received for 0.3 s"},
      {"not an HTTP response", Reply::Close("hello\r\n\r\n"), "", 0, FetchFailure::kNoResponse},
      {"body breaks off",
       Reply::Close(HttpHead("200 OK", "Content-Length: 100\r\n") + "0123456789"), "0123456789",
       200, FetchFailure::kBrokeOff},
      {"body stalls", Reply::Stall(HttpHead("200 OK", "Content-Length: 100\r\n") + "abc"), "abc",
       200, FetchFailure::kBrokeOff, "no data received for 0.3 s"},
      {"head stalls", Reply::Stall("HTTP/1.0 200 OK\r\n"), "", 200, FetchFailure::kBrokeOff,
       "no data received for 0.3 s"},
      {"header line longer than libcurl holds",
       Reply::Close(HttpHead("200 OK", "X-Long: " + std::string(200 << 10, 'a') + "\r\n") + "b"),
       "", 200, FetchFailure::kBrokeOff, "response header too large"},
      {"body exactly at the cap", Reply::Close(HttpResponse("200 OK", std::string(kTestCap, 'y'))),
       std::string(kTestCap, 'y'), 200, FetchFailure::kNone},
      {"body one byte over the cap",
       Reply::Close(HttpResponse("200 OK", std::string(kTestCap + 1, 'y'))),
       std::string(kTestCap, 'y'), 200, FetchFailure::kBrokeOff, "body limit reached"},
      {"endless body", Reply::Endless(head, filler), std::string(kTestCap, 'x'), 200,
       FetchFailure::kBrokeOff, "body limit reached"},
      {"endless chunked body",
       Reply::Endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", Chunk(filler)),
       std::string(kTestCap, 'x'), 200, FetchFailure::kBrokeOff, "body limit reached"},
      {"gzip body decoded unasked", Reply::Close(HttpResponse("200 OK", kGzipPage, gzip)), kPage,
       200, FetchFailure::kNone},
      {"deflate body decoded unasked",
       Reply::Close(HttpResponse("200 OK", kDeflatePage, "Content-Encoding: deflate\r\n")), kPage,
       200, FetchFailure::kNone},
      {"gzip body failing its check keeps what decoded",
       Reply::Close(HttpResponse("200 OK", WithBadCheck(kGzipPage), gzip)), kPage, 200,
       FetchFailure::kBrokeOff},
      {"body that is not gzip", Reply::Close(HttpResponse("200 OK", "plain text", gzip)), "", 200,
       FetchFailure::kBrokeOff},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.ServeByDefault(c.reply);
    const WholeFetch result = Fetch(Text(server.Url("/")), TestOptions());
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.http_status, c.status);
    EXPECT_EQ(result.failure, c.failure) << result.error;
    // The error is empty exactly when the failure is kNone, so every failure carries wording.
    EXPECT_EQ(result.error.empty(), c.failure == FetchFailure::kNone) << result.error;
    if (c.error != nullptr) {
      EXPECT_EQ(result.error, c.error);
    }
    // Decoding asks for nothing: the request carries no Accept-Encoding.
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], ExpectedHead("/", server.port()));
  }
}

// With hops at 0, "/0" itself answers with final_location.
struct RedirectCase {
  const char* name;
  int hops;                    // redirects from "/0" to "/1" and on, up to "/<hops>"
  std::string final_location;  // where "/<hops>" redirects to; empty: it serves the page
  Bytes body;
  FetchFailure failure;
  const char* error;  // empty when the page came
};

// Stall keeps the connection open after "abc", and the idle limit is raised to 60 s. This leaves
// transfer_timeout, the bound on the whole transfer, as the only thing that can end the fetch. Its
// 300 ms shows up as "0.3 s".
TEST(Fetch, EndsATransferThatRunsTooLong) {
  HttpServer server;
  // A body that stops short of its length: only the time limit can end this transfer.
  server.Serve("/", Reply::Stall(HttpHead("200 OK", "Content-Length: 100\r\n") + "abc"));
  FetchOptions options = TestOptions();
  FetchLimits& limits = options.limits;
  limits.idle_timeout = 60s;
  limits.transfer_timeout = 300ms;
  const WholeFetch result = Fetch(Text(server.Url("/")), options);
  EXPECT_EQ(result.failure, FetchFailure::kBrokeOff);
  EXPECT_EQ(result.error, "transfer not finished within 0.3 s");
  EXPECT_EQ(result.body, "abc");  // the bytes so far are kept
  EXPECT_EQ(result.http_status, 200);
}

// With kMaxRedirects + 1 hops, "/0" through "/<kMaxRedirects>" are requested, and the next
// redirect is refused as one too many. A redirect to ftp or file is refused without connecting.
TEST(Fetch, FollowsRedirectsWithinLimits) {
  const RedirectCase cases[] = {
      {"one redirect", 1, "", "end", FetchFailure::kNone, ""},
      {"the most redirects followed", kMaxRedirects, "", "end", FetchFailure::kNone, ""},
      {"one redirect too many", kMaxRedirects + 1, "", "", FetchFailure::kRedirectFailed,
       "too many redirects: more than 10"},
      {"redirect to ftp", 0, "ftp://127.0.0.1:PORT/x", "", FetchFailure::kRedirectFailed,
       "redirect refused: only http and https are followed"},
      {"redirect to a file", 0, "file:///etc/passwd", "", FetchFailure::kRedirectFailed,
       "redirect refused: only http and https are followed"},
      {"redirect to ftp after a hop", 1, "ftp://127.0.0.1:PORT/x", "",
       FetchFailure::kRedirectFailed, "redirect refused: only http and https are followed"},
  };
  for (const RedirectCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    for (int hop = 0; hop < c.hops; ++hop) {
      server.Serve("/" + std::to_string(hop),
                   Reply::Close(RedirectTo(server.Url("/" + std::to_string(hop + 1)))));
    }
    server.Serve("/" + std::to_string(c.hops),
                 Reply::Close(c.final_location.empty()
                                  ? HttpResponse("200 OK", "end")
                                  : RedirectTo(WithPort(c.final_location, server.port()))));
    const WholeFetch result = Fetch(Text(server.Url("/0")), TestOptions());
    EXPECT_EQ(result.body, c.body);
    // A failed redirect reports the 302 of the last response read; a finished fetch reports 200.
    EXPECT_EQ(result.http_status, result.completed() ? 200 : 302);
    EXPECT_EQ(result.failure, c.failure) << result.error;
    EXPECT_EQ(result.error, c.error);
    if (result.completed()) {
      // final_address is the last hop's address, not the one asked for.
      EXPECT_EQ(result.final_address, server.Url("/" + std::to_string(c.hops)));
    }
    const std::vector<std::string> requests = server.Requests();
    // A redirect that is not followed leaves the server untouched, also on its own port.
    EXPECT_EQ(server.Connections(), requests.size());
    // Example: with 1 hop plus an ftp target, "/0" and "/1" are requested, so 2 requests are made,
    // and the ftp port is never touched.
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(std::min(c.hops, kMaxRedirects) + 1));
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i], ExpectedHead("/" + std::to_string(i), server.port()));
    }
  }
}

// FullQueuePort never completes a connection. The silent server completes TCP but never answers
// the TLS hello. Both must end with the connect wording, which shows the connect time-out still
// runs during the handshake.
TEST(Fetch, ConnectTimeOutCoversTheTlsHandshake) {
  HttpServer silent;  // takes the connection and never answers the TLS client's hello
  silent.ServeByDefault(Reply::Stall(""));
  const FullQueuePort full;
  const struct {
    const char* name;
    std::string address;
  } cases[] = {
      {"accept queue full", full.Url("/")},
      {"accept queue full, https", full.Url("/", "https")},
      {"handshake never answered", "https://127.0.0.1:" + std::to_string(silent.port()) + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FetchOptions options = TestOptions();
    options.limits.connect_timeout = 300ms;
    options.limits.idle_timeout = 60s;  // so only the connect limit can end these
    const auto start = std::chrono::steady_clock::now();
    const WholeFetch result = Fetch(Text(c.address), options);
    // A loose bound that a slow machine still meets, yet far below the 60 s idle limit that would
    // otherwise end these fetches.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(result.failure, FetchFailure::kNoResponse);
    EXPECT_EQ(result.error, "no connection within 0.3 s");
    EXPECT_EQ(result.http_status, 0);
  }
}

// other_ca is a second certificate set. The failing "another private CA trusted" row shows its CA
// did not sign what the front presents.
TEST(Fetch, VerifiesTlsCertificates) {
  const TestCertificates certificates;
  const TestCertificates other_ca;
  HttpServer server;
  server.ServeByDefault(Reply::Close(HttpResponse("200 OK", "secret page")));
  // The front ends TLS and forwards to the plain server, so Requests() shows what came through,
  // with the front's port in Host.
  const TlsFront front(certificates, server.port());
  const struct {
    const char* name;
    bool verify_tls;
    std::string ca_file;
    bool fetched;
  } cases[] = {
      {"unknown CA", true, "", false},
      {"unknown CA, not verified", false, "", true},
      {"private CA trusted", true, certificates.ca_file(), true},
      {"another private CA trusted", true, other_ca.ca_file(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FetchOptions options = TlsTestOptions();
    options.verify_tls = c.verify_tls;
    options.ca_file = c.ca_file;
    // The server is shared by all cases, so each case counts only the requests it adds.
    const std::size_t requests_before = server.Requests().size();
    const WholeFetch result = Fetch(Text(front.Url("/")), options);
    if (c.fetched) {
      EXPECT_TRUE(result.completed()) << result.error;
      EXPECT_EQ(result.body, "secret page");
      ASSERT_EQ(server.Requests().size(), requests_before + 1);
      EXPECT_EQ(server.Requests().back(), ExpectedHead("/", front.port()));
    } else {
      EXPECT_EQ(result.failure, FetchFailure::kNoResponse);
      // rfind with position 0 is a prefix check; the rest of the text comes from libcurl.
      EXPECT_EQ(result.error.rfind("server's TLS certificate not trusted: ", 0), 0u)
          << result.error;
      EXPECT_EQ(result.body, "");
      EXPECT_EQ(server.Requests().size(), requests_before);  // nothing went over the wire
    }
  }
}

// A refused TCP connection is kNoResponse; kRefused is kept for addresses Fetch will not try at
// all.
TEST(Fetch, RefusedConnectionGivesNoBody) {
  const RefusingPort refusing;
  const WholeFetch result = Fetch(Text(refusing.Url("/")), TestOptions());
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(result.http_status, 0);
  EXPECT_EQ(result.failure, FetchFailure::kNoResponse);
}

// Delays are 200, 150, 100 and 50 ms for pages 0 to 3, so the fetches overlap. Each thread writes
// only its own slot in results, and the joins come before any read.
TEST(Fetch, SeveralAtOnce) {
  constexpr int kPages = 4;
  HttpServer server;
  for (int page = 0; page < kPages; ++page) {
    // The first page is the slowest, so the fetches overlap and finish out of order.
    server.Serve("/" + std::to_string(page),
                 Reply::Close(HttpResponse("200 OK", "page " + std::to_string(page)))
                     .After(std::chrono::milliseconds(50 * (kPages - page))));
  }
  std::vector<WholeFetch> results(kPages);
  std::vector<std::thread> threads;
  for (int page = 0; page < kPages; ++page) {
    threads.emplace_back([&, page] {
      results[static_cast<std::size_t>(page)] =
          Fetch(Text(server.Url("/" + std::to_string(page))), TestOptions());
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int page = 0; page < kPages; ++page) {
    EXPECT_EQ(results[static_cast<std::size_t>(page)].body, "page " + std::to_string(page));
  }
}

struct BodyCase {
  const char* name;
  Reply reply;
  Bytes body;
};

// Calls Fetch without options, so the default limits and settings are used.
TEST(Fetch, KeepsTheBodyWhateverTheStatus) {
  const BodyCase cases[] = {
      {"page", Reply::Close(HttpResponse("200 OK", "<html>")), "<html>"},
      {"error page", Reply::Close(HttpResponse("404 Not Found", "gone")), "gone"},
      {"body breaks off", Reply::Close(HttpHead("200 OK", "Content-Length: 9\r\n") + "abc"), "abc"},
      {"not an HTTP response", Reply::Close("hello\r\n\r\n"), ""},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.ServeByDefault(c.reply);
    EXPECT_EQ(Fetch(Text(server.Url("/"))).body, c.body);
  }
}

// In kFirstEntry mode, reading stops once the first entry is settled. The endless page therefore
// reports completed, where the body cap would have ended it as kBrokeOff. A list on a 404 page
// still gives its entry.
TEST(FetchListEntries, CutsTheEntryWhileTheBodyStreams) {
  HttpServer server;
  RefusingPort refusing;
  const std::string list = "<script>g_downUrlList=[\"ftp%3A%2F%2Fh%2Fa\",\"b\"];</script>";
  // An endless page: only stopping once the entry is settled ends this fetch before the cap.
  server.Serve("/endless", Reply::Endless(HttpHead("200 OK") + list, std::string(4096, 'x')));
  server.Serve("/gone", Reply::Close(HttpResponse("404 Not Found", list)));
  server.Serve("/plain", Reply::Close(HttpResponse("200 OK", "<p>no list</p>")));
  const struct {
    const char* name;
    std::string address;
    std::optional<Text> entry;
    bool completed;
  } cases[] = {
      {"endless page", server.Url("/endless"), Text("ftp%3A%2F%2Fh%2Fa"), true},
      {"error page with a list", server.Url("/gone"), Text("ftp%3A%2F%2Fh%2Fa"), true},
      {"page without a list", server.Url("/plain"), std::nullopt, true},
      {"refused connection", refusing.Url("/"), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListEntryFetch fetched =
        FetchListEntries(Text(c.address), ListMode::kFirstEntry, TestOptions());
    // No entry leaves cut.entry empty, and ok() is false.
    EXPECT_EQ(fetched.cut.entry, c.entry.value_or(Text()));
    EXPECT_EQ(fetched.cut.ok(), c.entry.has_value());
    EXPECT_EQ(fetched.fetch.completed(), c.completed) << fetched.fetch.error;
    // ConvertPage with its default options must find the same raw first entry.
    EXPECT_EQ(ConvertPage(Text(c.address)).first.raw, c.entry.value_or(Text()));
  }
}

// The redirect itself is allowed, so the failure is the refused connection, reported as
// kNoResponse rather than kRedirectFailed.
TEST(Fetch, NoResponseWhenTheRedirectTargetRefuses) {
  HttpServer server;
  const RefusingPort refusing;
  server.Serve("/", Reply::Close(RedirectTo(refusing.Url("/"))));
  const WholeFetch result = Fetch(Text(server.Url("/")), TestOptions());
  EXPECT_EQ(result.failure, FetchFailure::kNoResponse) << result.error;
  EXPECT_EQ(result.body, "");
}

// Netscape cookie-file lines: host, subdomains, path, secure, expiry, name, value.
std::string CookieLine(std::string_view host, std::string_view secure, std::string_view name) {
  // Fields: host, include-subdomains FALSE, path "/", secure, expiry 0, name, value "v". The
  // "expired" row uses an expiry of 1 instead.
  return std::string(host) + "\tFALSE\t/\t" + std::string(secure) + "\t0\t" + std::string(name) +
         "\tv";
}

struct CookieCase {
  const char* name;
  std::vector<std::string> cookies;
  std::string expected;  // the Cookie header's value; empty: no Cookie header
};

TEST(Fetch, SendsOnlyTheCookiesThatMatch) {
  // Set-Cookie lines name no host and never match. A bare "ALL", which libcurl's cookie list would
  // take as a command to erase every cookie, must not drop the cookie given before it. Trailing
  // CRs and "#" comment lines are handled as a cookie file would give them. Cookies go out
  // last-given first.
  const CookieCase cases[] = {
      {"none", {}, ""},
      {"one for the host", {CookieLine("127.0.0.1", "FALSE", "a")}, "a=v"},
      {"Set-Cookie line, which names no host", {"Set-Cookie: b=2; Path=/"}, ""},
      {"for another host", {CookieLine("localhost", "FALSE", "a")}, ""},
      {"for another path", {"127.0.0.1\tFALSE\t/other\tFALSE\t0\ta\tv"}, ""},
      {"expired", {"127.0.0.1\tFALSE\t/\tFALSE\t1\ta\tv"}, ""},
      {"secure, not over http although the host is loopback",
       {CookieLine("127.0.0.1", "TRUE", "s"), "Set-Cookie: t=1; Secure"},
       ""},
      {"secure beside a plain one",
       {CookieLine("127.0.0.1", "TRUE", "s"), CookieLine("127.0.0.1", "FALSE", "a")},
       "a=v"},
      {"a command line is no command",
       {"ALL", CookieLine("127.0.0.1", "FALSE", "a"), "ALL"},
       "a=v"},
      {"lines as a file gives them, comments skipped",
       {"# Netscape HTTP Cookie File\r", CookieLine("127.0.0.1", "FALSE", "f") + "\r",
        CookieLine("127.0.0.1", "TRUE", "s")},
       "f=v"},
      {"several, the last handed first",
       {CookieLine("127.0.0.1", "FALSE", "f"), CookieLine("127.0.0.1", "FALSE", "b")},
       "b=v; f=v"},
  };
  for (const CookieCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    // The page sets a cookie of its own; it must not outlive the fetch.
    server.ServeByDefault(Reply::Close(HttpResponse("200 OK", "page", "Set-Cookie: new=1\r\n")));
    FetchOptions options = TestOptions();
    options.cookies = c.cookies;
    for (int fetch = 0; fetch < 2; ++fetch) {
      EXPECT_TRUE(Fetch(Text(server.Url("/")), options).completed());
    }
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const std::string& request : requests) {
      EXPECT_EQ(request, ExpectedHead("/", server.port(), c.expected));
    }
  }
}

TEST(Fetch, CookiesStayWithTheirHostAcrossARedirect) {
  HttpServer server;
  // 127.0.0.1 and localhost are two hosts, though both reach this server.
  const std::string other_host = "http://localhost:" + std::to_string(server.port()) + "/there";
  server.Serve("/here", Reply::Close(RedirectTo(other_host)));
  server.Serve("/there", Reply::Close(HttpResponse("200 OK", "there")));
  FetchOptions options = TestOptions();
  options.cookies = {CookieLine("127.0.0.1", "FALSE", "a")};
  const WholeFetch result = Fetch(Text(server.Url("/here")), options);
  EXPECT_EQ(result.body, "there");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], ExpectedHead("/here", server.port(), "a=v"));
  EXPECT_EQ(requests[1], ExpectedHead("/there", server.port(), "", "localhost"));
}

TEST(Fetch, SecureCookiesGoOverHttpsOnlyDecidedAtEveryHop) {
  const TestCertificates certificates;
  const std::string kSecure = "s=v; a=v";  // libcurl sends the cookie handed last first
  const std::string kPlain = "a=v";
  struct Hop {
    std::string host;  // as the Host header names it, without the port
    bool https;
    std::string target;
    std::string cookies;  // the Cookie header's value; empty: none
  };
  const struct {
    const char* name;
    bool start_https;
    std::string start_host;
    std::string start_target;
    std::vector<Hop> hops;  // every request the loopback server at 127.0.0.1 received, in order
  } cases[] = {
      {"https", true, "127.0.0.1", "/page", {{"127.0.0.1", true, "/page", kSecure}}},
      {"plain http to loopback",
       false,
       "127.0.0.1",
       "/page",
       {{"127.0.0.1", false, "/page", kPlain}}},
      {"https, then plain http",
       true,
       "127.0.0.1",
       "/to-http",
       {{"127.0.0.1", true, "/to-http", kSecure}, {"127.0.0.1", false, "/page", kPlain}}},
      {"plain http, then https",
       false,
       "127.0.0.1",
       "/to-https",
       {{"127.0.0.1", false, "/to-https", kPlain}, {"127.0.0.1", true, "/page", kSecure}}},
      {"https, plain http, https again",
       true,
       "127.0.0.1",
       "/to-http-then-https",
       {{"127.0.0.1", true, "/to-http-then-https", kSecure},
        {"127.0.0.1", false, "/to-https", kPlain},
        {"127.0.0.1", true, "/page", kSecure}}},
      {"another host, then plain http to 127.0.0.1",
       false,
       "127.0.0.2",
       "/to-127",
       {{"127.0.0.1", false, "/page", kPlain}}},
      {"another host, then plain http to localhost",
       false,
       "127.0.0.2",
       "/to-localhost",
       {{"localhost", false, "/page", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    HttpServer other_host("127.0.0.2");
    const TlsFront front(certificates, server.port());
    // https addresses go through the TLS front, and plain ones straight to the server's port, with
    // the host named as given.
    const auto url = [&](bool https, std::string_view target, std::string_view host) {
      return https ? front.Url(target, host)
                   : "http://" + std::string(host) + ":" + std::to_string(server.port()) +
                         std::string(target);
    };
    server.Serve("/page", Reply::Close(HttpResponse("200 OK", "page")));
    server.Serve("/to-http", Reply::Close(RedirectTo(url(false, "/page", "127.0.0.1"))));
    server.Serve("/to-https", Reply::Close(RedirectTo(url(true, "/page", "127.0.0.1"))));
    server.Serve("/to-http-then-https",
                 Reply::Close(RedirectTo(url(false, "/to-https", "127.0.0.1"))));
    other_host.Serve("/to-127", Reply::Close(RedirectTo(url(false, "/page", "127.0.0.1"))));
    other_host.Serve("/to-localhost", Reply::Close(RedirectTo(url(false, "/page", "localhost"))));
    FetchOptions options = TlsTestOptions();
    options.ca_file = certificates.ca_file();
    options.cookies = {CookieLine("127.0.0.1", "FALSE", "a"), CookieLine("127.0.0.1", "TRUE", "s"),
                       CookieLine("localhost", "TRUE", "l"), CookieLine("example.com", "TRUE", "x"),
                       CookieLine("127.0.0.2", "TRUE", "o")};
    // Cases starting on another host begin at other_host, which is always plain http.
    const std::string start = c.start_host == "127.0.0.1"
                                  ? url(c.start_https, c.start_target, c.start_host)
                                  : other_host.Url(c.start_target);
    const WholeFetch result = Fetch(Text(start), options);
    EXPECT_EQ(result.body, "page") << result.error;
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), c.hops.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const Hop& hop = c.hops[i];
      EXPECT_EQ(requests[i], ExpectedHead(hop.target, hop.https ? front.port() : server.port(),
                                          hop.cookies, hop.host));
    }
    for (const std::string& request : other_host.Requests()) {
      // other_host is reached only over plain http, and its only cookie, "o", is secure, so its
      // requests carry no Cookie header.
      EXPECT_EQ(request.find("Cookie:"), std::string::npos) << request;  // plain http
    }
  }
}

// Waits until `server` has received its first request, or a few seconds passed.
void AwaitRequest(const HttpServer& server) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
}

// Both replies keep the connection quiet, with the idle limit at 60 s. Only the cancel callback
// can end the fetch, and it must do so within kPromptly of being set.
TEST(Fetch, CancelEndsASilentFetchAtOnce) {
  // Well under the second that libcurl's progress callback takes on an idle connection.
  constexpr auto kPromptly = 400ms;
  constexpr auto kQuietBeforeCancel = 300ms;
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {
      {"server sends nothing", Reply::Stall("")},
      {"body stalls", Reply::Stall(HttpHead("200 OK", "Content-Length: 100\r\n") + "abc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.ServeByDefault(c.reply);
    FetchOptions options = TestOptions();
    options.limits.idle_timeout = 60s;
    std::atomic<bool> cancel{false};
    // Fetch polls this callback; the flag is atomic because the canceller thread sets it.
    options.cancelled = [&cancel] { return cancel.load(); };
    std::chrono::steady_clock::time_point cancelled_at;
    std::thread canceller([&] {
      AwaitRequest(server);
      // The scenario, not a synchronisation: the connection has been quiet a while when the user
      // cancels, so libcurl's own timers from the connection's start are spent and only the
      // fetch's wake-up can notice the cancel.
      std::this_thread::sleep_for(kQuietBeforeCancel);
      cancelled_at = std::chrono::steady_clock::now();
      cancel = true;
    });
    const WholeFetch result = Fetch(Text(server.Url("/")), options);
    const auto returned_at = std::chrono::steady_clock::now();
    // Joined before cancelled_at is read, since the other thread writes it.
    canceller.join();
    EXPECT_EQ(result.failure, FetchFailure::kCancelled);
    EXPECT_EQ(result.error, "cancelled");
    EXPECT_LT(returned_at - cancelled_at, kPromptly);
  }
}

// A callback that is already true stops the fetch before any request reaches the server.
TEST(Fetch, CancelledBeforeItStartsSendsNothing) {
  HttpServer server;
  FetchOptions options = TestOptions();
  options.cancelled = [] { return true; };
  const WholeFetch result = Fetch(Text(server.Url("/")), options);
  EXPECT_EQ(result.failure, FetchFailure::kCancelled);
  EXPECT_TRUE(server.Requests().empty());
}

// refused_option_for_test makes setting that one libcurl option fail, and each option has its own
// wording. Cookies are set so that the cookie-list and per-hop options are reached. verify_tls is
// false in one row so that the verification-off path sets VERIFYHOST. In every row the fetch ends
// as kRefused with no connection made.
TEST(Fetch, RefusedOptionEndsTheFetchBeforeItConnects) {
  const struct {
    const char* name;
    CURLoption option;
    bool verify_tls;
    const char* reason;
  } cases[] = {
      {"protocols", CURLOPT_PROTOCOLS_STR, true, "libcurl cannot restrict protocols"},
      {"redirect protocols", CURLOPT_REDIR_PROTOCOLS_STR, true,
       "libcurl cannot restrict protocols"},
      {"redirect limit", CURLOPT_MAXREDIRS, true, "libcurl cannot limit redirects"},
      {"request headers", CURLOPT_HTTPHEADER, true, "libcurl cannot send the request unchanged"},
      {"decoding", CURLOPT_ACCEPT_ENCODING, true, "libcurl cannot decode compressed pages"},
      {"time limit", CURLOPT_TIMEOUT_MS, true, "libcurl cannot bound the fetch's time"},
      {"receive buffer", CURLOPT_BUFFERSIZE, true, "libcurl cannot hand over the page"},
      {"TLS verification", CURLOPT_SSL_VERIFYPEER, true, "libcurl cannot set TLS verification"},
      {"TLS verification off", CURLOPT_SSL_VERIFYHOST, false,
       "libcurl cannot set TLS verification"},
      {"cookies", CURLOPT_COOKIELIST, true, "libcurl cannot take the cookies"},
      {"secure cookies decided at each hop", CURLOPT_PREREQFUNCTION, true,
       "libcurl cannot take the cookies"},
      {"address", CURLOPT_URL, true, "page address too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.ServeByDefault(Reply::Close(HttpResponse("200 OK", "page")));
    FetchOptions options = TestOptions();
    options.verify_tls = c.verify_tls;
    options.cookies = {CookieLine("127.0.0.1", "FALSE", "a")};
    options.refused_option_for_test = static_cast<int>(c.option);
    const WholeFetch result = Fetch(Text(server.Url("/")), options);
    EXPECT_EQ(result.failure, FetchFailure::kRefused);
    EXPECT_EQ(result.error, c.reason);
    EXPECT_EQ(server.Connections(), 0u);
  }
}

TEST(Fetch, AddressLongerThanLibcurlTakesIsRefused) {
  HttpServer server;
  // Nine million bytes, well past what libcurl takes for an address. Setting it fails the same way
  // as the refused-option "address" row.
  const std::string address = server.Url("/") + std::string(9'000'000, 'a');
  const WholeFetch result = Fetch(Text(address), TestOptions());
  EXPECT_EQ(result.failure, FetchFailure::kRefused);
  EXPECT_EQ(result.error, "page address too long");
  EXPECT_EQ(server.Connections(), 0u);
}

// ConvertPage maps fetch outcomes to ConversionFailure, and DescribeFailure words them. The rows
// show "; HTTP status N" added for 404 and 302, but not for 200 or when no status was read.
// Network failures are worth retrying; cancelling, refused redirects and unsupported addresses are
// not.
TEST(ConvertPage, NamesHowTheFetchFailed) {
  HttpServer server;
  const RefusingPort refusing;
  server.Serve("/gzip",
               Reply::Close(HttpResponse("200 OK", kGzipPage, "Content-Encoding: gzip\r\n")));
  server.Serve("/silent", Reply::Stall(""));
  // The body stalls before any list appears, so the wording is "no download list".
  server.Serve("/stalls", Reply::Stall(HttpHead("404 Not Found", "Content-Length: 9\r\n") + "<p>"));
  // The body stalls inside an open list string, so the wording is "download list not closed".
  server.Serve("/stalls-in-list",
               Reply::Stall(HttpHead("200 OK", "Content-Length: 99\r\n") + "g_downUrlList=[\"a"));
  server.Serve("/to-ftp", Reply::Close(RedirectTo("ftp://127.0.0.1/x")));
  // Redirects to itself until the redirect limit is passed.
  server.Serve("/loop", Reply::Close(RedirectTo(server.Url("/loop"))));
  const struct {
    const char* name;
    std::string address;
    bool cancel;
    ConversionFailure failure;
    const char* reason;  // null: libcurl's own words, not checked
    bool worth_retrying;
  } cases[] = {
      {"gzip page converts", server.Url("/gzip"), false, ConversionFailure::kNone, "", false},
      {"not http", "ftp://127.0.0.1/", false, ConversionFailure::kUnsupportedAddress,
       "unsupported address: only http and https are fetched", false},
      {"refused connection", refusing.Url("/"), false, ConversionFailure::kNoResponse, nullptr,
       true},
      {"silent server", server.Url("/silent"), false, ConversionFailure::kNoResponse,
       "no data received for 0.3 s", true},
      {"body stalls", server.Url("/stalls"), false, ConversionFailure::kBrokeOff,
       "no download list (no data received for 0.3 s); HTTP status 404", true},
      {"body stalls inside the list", server.Url("/stalls-in-list"), false,
       ConversionFailure::kBrokeOff, "download list not closed (no data received for 0.3 s)", true},
      {"cancelled", server.Url("/silent"), true, ConversionFailure::kCancelled, "cancelled", false},
      {"redirect to ftp", server.Url("/to-ftp"), false, ConversionFailure::kRedirectFailed,
       "redirect refused: only http and https are followed; HTTP status 302", false},
      {"endless redirects", server.Url("/loop"), false, ConversionFailure::kRedirectFailed,
       "too many redirects: more than 10; HTTP status 302", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions options;
    options.fetch = TestOptions();
    if (c.cancel) options.fetch.cancelled = [] { return true; };
    const Conversion conversion = ConvertPage(Text(c.address), options);
    EXPECT_EQ(conversion.failure, c.failure);
    if (c.reason != nullptr) {
      EXPECT_EQ(DescribeFailure(conversion), c.reason);
    }
    EXPECT_EQ(IsWorthRetrying(conversion.failure), c.worth_retrying);
    // The gzip page decodes to kPage, whose first list entry is "a".
    if (conversion.ok()) {
      EXPECT_EQ(conversion.first.address, "a");
    }
  }
}

}  // namespace
}  // namespace veltrano
