/*
 * Checks CutDownloadList against the shared case tables. Each cut case must give its outcome and
 * first entry in the default mode, and listing every entry must give the same outcome with a list
 * that starts with that same entry. List cases check the gathered entries and the truncation flag,
 * and a zero byte in the body ends the page text.
 */
#include "extract/list_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/list_entry_cases.h"

namespace veltrano {
namespace {

void ExpectCuts(const std::vector<CutCase>& cases) {
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ListCut expected;
    expected.outcome = c.outcome;
    expected.entry = Text(c.entry);
    EXPECT_EQ(CutDownloadList(Text(c.page)), expected);
    // Listing every entry changes nothing about the first one.
    const ListCut every = CutDownloadList(Text(c.page), ListMode::kEveryEntry);
    EXPECT_EQ(every.outcome, c.outcome);
    EXPECT_EQ(every.entry, expected.entry);
    if (every.ok()) {
      ASSERT_FALSE(every.entries.empty());
      EXPECT_EQ(every.entries.front(), expected.entry);
    }
  }
}

TEST(CutDownloadList, FirstEntry) { ExpectCuts(ShortCutCases()); }

TEST(CutDownloadList, FirstEntryNearTheCap) { ExpectCuts(LongEntryCases()); }

TEST(CutDownloadList, EveryEntry) {
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.name);
    const ListCut cut = CutDownloadList(Text(c.page), ListMode::kEveryEntry);
    std::vector<Text> expected;
    for (const std::string& entry : c.entries) expected.push_back(Text(entry));
    // An empty expected list means the cut must fail; any expected entry means it must succeed.
    EXPECT_EQ(cut.ok(), !expected.empty());
    EXPECT_EQ(cut.entries, expected);
    EXPECT_EQ(cut.entries_truncated, c.truncated);
    // Only asked for, the list is not gathered.
    const ListCut first = CutDownloadList(Text(c.page));
    EXPECT_TRUE(first.entries.empty());
    EXPECT_FALSE(first.entries_truncated);
  }
}

TEST(CutDownloadList, ZeroByteEndsThePage) {
  // The length is passed explicitly so that the bytes after the embedded zero byte stay in the
  // string.
  const Bytes body("<p>\0g_downUrlList=[\"a\"];", 25);
  EXPECT_EQ(CutDownloadList(BytesToText(body)).outcome, ListOutcome::kNoList);
}

}  // namespace
}  // namespace veltrano
