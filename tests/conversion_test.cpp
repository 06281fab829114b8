// The conversion's list outcomes end to end, from a loopback server: the failure kind each page
// gives, how it is worded, and every entry when asked.
#include "extract/fetch/conversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "extract/list_entry.h"
#include "tests/support/direct_loopback.h"
#include "tests/support/http_server.h"
#include "tests/support/text_printer.h"

namespace veltrano {
namespace {

using namespace std::chrono_literals;
using test::HttpResponse;
using test::HttpServer;
using test::Reply;

// The 2 s connect and idle limits make a hung fetch fail quickly; `every_entry` decides whether
// `entries` is filled.
ConversionOptions TestOptions(bool every_entry) {
  ConversionOptions options;
  options.fetch.limits.connect_timeout = 2s;
  options.fetch.limits.idle_timeout = 2s;
  options.every_entry = every_entry;
  return options;
}

// The failures a gate in front of a site causes, and only those, send the window to the
// browser's copy: a whole response without a list, refused or a success.
TEST(MayBeGated, RefusalsAndSuccessesWithoutAList) {
  // By these rows, gating is assumed only for kNoList with status 200, 401, 403, 429 or 503; other
  // failures and other statuses are not.
  const struct {
    const char* name;
    ConversionFailure failure;
    long status;
    bool gated;
  } kRows[] = {
      {"503 challenge", ConversionFailure::kNoList, 503, true},
      {"403", ConversionFailure::kNoList, 403, true},
      {"401", ConversionFailure::kNoList, 401, true},
      {"429", ConversionFailure::kNoList, 429, true},
      {"200 without a list", ConversionFailure::kNoList, 200, true},
      {"404 without a list", ConversionFailure::kNoList, 404, false},
      {"500 without a list", ConversionFailure::kNoList, 500, false},
      {"503 with a list that never ends", ConversionFailure::kListNotClosed, 503, false},
      {"503 broken off", ConversionFailure::kBrokeOff, 503, false},
      {"no response", ConversionFailure::kNoResponse, 0, false},
      {"converted", ConversionFailure::kNone, 200, false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    Conversion conversion;
    conversion.failure = row.failure;
    conversion.http_status = row.status;
    EXPECT_EQ(MayBeGated(conversion), row.gated);
  }
}

// A body at hand is cut and decoded as the same bytes fetched would be, every entry listed.
TEST(ConvertBody, CutsAsAFetchWould) {
  // No fetch takes place, so http_status stays 0, and the address keeps the page's bytes without
  // conversion to UTF-8.
  const Conversion listed = ConvertBody(
      "<script>var g_downUrlList=[\"ftp%3A%2F%2Fa%2F%D6%D0.mkv\",\"b\"];</script>", true);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.first.raw, Text("ftp%3A%2F%2Fa%2F%D6%D0.mkv"));
  EXPECT_EQ(listed.first.address, Text("ftp://a/\xD6\xD0.mkv"));
  EXPECT_EQ(listed.entries.size(), 2u);
  EXPECT_EQ(listed.http_status, 0);
  EXPECT_EQ(ConvertBody("<html>no list</html>", true).failure, ConversionFailure::kNoList);
}

TEST(ConvertPage, ListOutcomes) {
  // The text that opens the download list; each body below is built after it.
  const std::string marker = kListMarker;
  const struct {
    const char* name;
    std::string status;
    std::string body;
    bool every_entry;
    ConversionFailure failure;
    std::string reason;
    std::vector<ListEntry> entries;  // with every_entry; the first is the first entry
    bool truncated;
  } cases[] = {
      {"entry",
       "200 OK",
       "<script>var " + marker + "\n  \"ftp:\\/\\/h\\/%D6%D0.mkv\"\n];</script>",
       false,
       ConversionFailure::kNone,
       "",
       {},
       false},
      {"every entry",
       "200 OK",
       marker + "\n  \"ftp%3A%2F%2Fh%2Fa\",\n  'ftp:\\/\\/h\\/b'\n];",
       true,
       ConversionFailure::kNone,
       "",
       {{Text("ftp%3A%2F%2Fh%2Fa"), Text("ftp://h/a")}, {Text("ftp://h/b"), Text("ftp://h/b")}},
       false},
      {"every entry of a list longer than is read",
       "200 OK",
       marker + "\"a\",\"b\"," + std::string(kMaxListedBodyBytes, ' ') + "\"c\"];",
       true,
       ConversionFailure::kNone,
       "",
       {{Text("a"), Text("a")}, {Text("b"), Text("b")}},
       true},
      {"no list",
       "200 OK",
       "<p>nothing</p>",
       false,
       ConversionFailure::kNoList,
       "no download list",
       {},
       false},
      {"no list on an error page",
       "404 Not Found",
       "<p>gone</p>",
       true,
       ConversionFailure::kNoList,
       "no download list; HTTP status 404",
       {},
       false},
      {"list not closed",
       "200 OK",
       marker + "\"a\",\"b\"",
       true,
       ConversionFailure::kListNotClosed,
       "download list not closed",
       {},
       false},
      {"empty entry",
       "200 OK",
       marker + " \n ];",
       true,
       ConversionFailure::kEmptyEntry,
       "empty entry",
       {},
       false},
      {"entry too long",
       "200 OK",
       marker + "\"" + std::string(kMaxEntryBytes + 1, 'a') + "\",\"b\"];",
       true,
       ConversionFailure::kEntryTooLong,
       "download entry too long",
       {},
       false},
  };
  // One server serves all cases; each Serve of /page replaces the previous case's reply.
  HttpServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Serve("/page", Reply::Close(HttpResponse(c.status, c.body)));
    const Conversion conversion =
        ConvertPage(Text(server.Url("/page")), TestOptions(c.every_entry));
    EXPECT_EQ(conversion.failure, c.failure);
    EXPECT_EQ(DescribeFailure(conversion), c.reason);
    // `entries` is filled only with every_entry; with false, the first case checks only `first`.
    EXPECT_EQ(conversion.entries, c.entries);
    EXPECT_EQ(conversion.entries_truncated, c.truncated);
    // On success the first entry is set; on a failure it stays a default ListEntry, even when some
    // entries were read.
    if (conversion.ok()) {
      EXPECT_FALSE(conversion.first.raw.empty());
      if (!c.entries.empty()) {
        EXPECT_EQ(conversion.first, c.entries.front());
      }
    } else {
      EXPECT_EQ(conversion.first, ListEntry());
    }
  }
}

TEST(ConvertPage, DecodesTheEntryWithItsEscapesUndone) {
  HttpServer server;
  // Single quotes and escaped slashes are accepted: raw has the \/ undone, and the address is then
  // percent-decoded to raw bytes.
  server.Serve("/page", Reply::Close(HttpResponse(
                            "200 OK", std::string(kListMarker) + "'ftp:\\/\\/h\\/%D6%D0.mkv'];")));
  const Conversion conversion = ConvertPage(Text(server.Url("/page")), TestOptions(false));
  EXPECT_EQ(conversion.first,
            (ListEntry{Text("ftp://h/%D6%D0.mkv"), Text("ftp://h/\xD6\xD0.mkv")}));
  // every_entry is false here, so only `first` is set.
  EXPECT_TRUE(conversion.entries.empty());
}

}  // namespace
}  // namespace veltrano
