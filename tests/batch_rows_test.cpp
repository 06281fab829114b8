// What a batch keeps of each page and the texts made from it: the reason words, the entry count,
// the lines copied and saved, and the bound on the entries a row keeps.
#include "shell/batch/batch_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/list_entry.h"

namespace veltrano {
namespace {

// A page whose list holds the raw `entries`, decoded as a conversion decodes them.
Conversion Converted(const std::vector<Text>& entries, bool truncated = false) {
  Conversion conversion;
  for (const Text& raw : entries) conversion.entries.push_back(DecodeEntry(raw));
  conversion.first = conversion.entries.front();
  conversion.entries_truncated = truncated;
  conversion.http_status = 200;
  conversion.list_found = true;
  return conversion;
}

Conversion Failed(ConversionFailure failure, long status) {
  Conversion conversion;
  conversion.failure = failure;
  conversion.http_status = status;
  return conversion;
}

TEST(BatchRows, ReasonAndEntryCountAsTheRowShowsThem) {
  const struct {
    const char* name;
    Conversion conversion;
    const char* reason;
    const char* count;
  } kRows[] = {
      {"one entry", Converted({"ftp%3A%2F%2Fh%2Fa"}), "", ""},
      {"several", Converted({"a", "b", "c"}), "", "3"},
      {"list read in part", Converted({"a", "b"}, true), "", "2+"},
      {"no list", Failed(ConversionFailure::kNoList, 200), "没有下载地址", ""},
      {"no list, not found", Failed(ConversionFailure::kNoList, 404), "没有下载地址（HTTP 404）",
       ""},
      {"no connection", Failed(ConversionFailure::kNoResponse, 0), "连接失败", ""},
      {"cancelled", Failed(ConversionFailure::kCancelled, 0), "已取消", ""},
      {"broke off", Failed(ConversionFailure::kBrokeOff, 200), "页面没有传完", ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const BatchOutcome outcome = OutcomeOf(row.conversion);
    EXPECT_EQ(ReasonOf(outcome).toStdString(), row.reason);
    EXPECT_EQ(EntryCountOf(outcome).toStdString(), row.count);
  }
}

// A list that fills its whole every-entry part must not stay whole in a batch of hundreds of
// pages: a row keeps its first entry and later ones up to kMaxKeptEntryBytes.
TEST(BatchRows, KeepsTheFirstEntryAndLaterOnesUpToTheBound) {
  const std::string long_entry(kMaxKeptEntryBytes / 4, 'x');
  std::vector<Text> entries = {Text(std::string(kMaxKeptEntryBytes, 'f'))};
  for (int i = 0; i < 10; ++i) entries.emplace_back(long_entry);
  const BatchOutcome outcome = OutcomeOf(Converted(entries));
  ASSERT_EQ(outcome.addresses.size(), 5u);  // the first, then four quarters
  EXPECT_EQ(outcome.addresses.front(), entries.front());
  EXPECT_EQ(outcome.entry_count, entries.size());
  EXPECT_TRUE(outcome.entries_truncated);
  EXPECT_EQ(EntryCountOf(outcome).toStdString(), "11+");
}

TEST(BatchRows, AddressLinesGiveOneDownloadAddressALine) {
  const std::vector<BatchOutcome> outcomes = {
      OutcomeOf(Converted({"ftp%3A%2F%2Fh%2F%D6%D0%CE%C4%20a.mkv", "ftp%3A%2F%2Fh%2Fb.mkv"})),
      OutcomeOf(Failed(ConversionFailure::kNoList, 200)),
      OutcomeOf(Converted({"http%3A%2F%2Fh%2Fc", "", "http%3A%2F%2Fh%2Fd"})),
  };
  const struct {
    const char* name;
    bool every_entry;
    const char* lines;
  } kRows[] = {
      {"first entries", false, "ftp://h/%D6%D0%CE%C4%20a.mkv\nhttp://h/c\n"},
      {"every entry, empty ones left out", true,
       "ftp://h/%D6%D0%CE%C4%20a.mkv\nftp://h/b.mkv\nhttp://h/c\nhttp://h/d\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AddressLines(outcomes, {0, 1, 2}, row.every_entry), row.lines);
  }
  EXPECT_EQ(AddressLines({OutcomeOf(Failed(ConversionFailure::kNoList, 200))}, {0}, false), "");
}

// Only the rows asked for give lines, in the order asked, and a row past the end gives none.
TEST(BatchRows, AddressLinesTakeOnlyTheRowsGiven) {
  const std::vector<BatchOutcome> outcomes = {
      OutcomeOf(Converted({"http%3A%2F%2Fh%2Fa"})),
      OutcomeOf(Converted({"http%3A%2F%2Fh%2Fb"})),
      OutcomeOf(Converted({"http%3A%2F%2Fh%2Fc"})),
  };
  const struct {
    const char* name;
    std::vector<std::size_t> rows;
    const char* lines;
  } kRows[] = {
      {"none", {}, ""},
      {"the middle one left out", {0, 2}, "http://h/a\nhttp://h/c\n"},
      {"past the end", {1, 3}, "http://h/b\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AddressLines(outcomes, row.rows, false), row.lines);
  }
}

// 继续 converts again what never answered; a page that answered keeps its result, and only a page
// without a list is one 取消选择无列表的 unticks.
TEST(BatchRows, WhichRowsAwaitConversionAndWhichHadNoList) {
  const struct {
    const char* name;
    Conversion conversion;
    bool awaits;
    bool no_list;
  } kRows[] = {
      {"converted", Converted({"a"}), false, false},
      {"cancelled or not started", Failed(ConversionFailure::kCancelled, 0), true, false},
      {"no connection", Failed(ConversionFailure::kNoResponse, 0), true, false},
      {"broke off", Failed(ConversionFailure::kBrokeOff, 200), true, false},
      {"no list", Failed(ConversionFailure::kNoList, 200), false, true},
      {"no list, not found", Failed(ConversionFailure::kNoList, 404), false, true},
      {"list not closed", Failed(ConversionFailure::kListNotClosed, 200), false, false},
      {"redirect refused", Failed(ConversionFailure::kRedirectFailed, 302), false, false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const BatchOutcome outcome = OutcomeOf(row.conversion);
    EXPECT_EQ(AwaitsConversion(outcome), row.awaits);
    EXPECT_EQ(HadNoList(outcome), row.no_list);
  }
}

TEST(BatchRows, RedirectedHostNamesTheHostTheFetchEndedOn) {
  const struct {
    const char* name;
    const char* page;
    const char* final_address;
    QString shown;
  } kRows[] = {
      {"no request", "http://127.0.0.1:80/a", "", {}},
      {"same host, other path", "http://127.0.0.1:80/a", "http://127.0.0.1:80/b", {}},
      {"same host, other port", "http://127.0.0.1:80/a", "http://127.0.0.1:81/a", {}},
      {"other host", "http://127.0.0.1:80/a", "http://127.0.0.2:80/a", QStringLiteral("127.0.0.2")},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    Conversion conversion = Converted({"a"});
    conversion.final_address = row.final_address;
    EXPECT_EQ(RedirectedHost(OutcomeOf(conversion), Text(row.page)), row.shown);
  }
}

}  // namespace
}  // namespace veltrano
