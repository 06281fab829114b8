// What the window keeps of its conversions: the last list, and the conversions that gave an
// address, newest first and bounded.
#include "shell/conversion/conversion_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrano {
namespace {

Conversion Converted(const std::string& entry, std::vector<ListEntry> entries = {}) {
  Conversion conversion;
  conversion.first = ListEntry{Text(entry), Text(entry + " decoded")};
  conversion.entries = std::move(entries);
  return conversion;
}

Conversion Failed() {
  Conversion conversion;
  conversion.failure = ConversionFailure::kNoList;
  return conversion;
}

TEST(ConversionHistoryTest, AFailureDropsTheListAndKeepsTheRecords) {
  ConversionHistory history;
  const std::vector<ListEntry> entries = {{Text("a"), Text("a decoded")},
                                          {Text("b"), Text("b decoded")}};
  Conversion listed = Converted("a", entries);
  listed.entries_truncated = true;
  history.Remember(Text("http://site/1"), listed);
  EXPECT_EQ(history.LastEntries(), entries);
  EXPECT_TRUE(history.LastEntriesTruncated());

  history.Remember(Text("http://site/none"), Failed());
  EXPECT_TRUE(history.LastEntries().empty());
  EXPECT_FALSE(history.LastEntriesTruncated());
  ASSERT_EQ(history.Recent().size(), 1u);
  EXPECT_EQ(history.Recent().front(), (ConversionRecord{Text("http://site/1"), Text("a decoded")}));
}

TEST(ConversionHistoryTest, NewestFirstWithoutTwinsAndBounded) {
  ConversionHistory history;
  for (std::size_t i = 0; i <= ConversionHistory::kLimit; ++i) {
    history.Remember(Text("http://site/" + std::to_string(i)), Converted(std::to_string(i)));
  }
  // The same page converted to the same address again moves to the top.
  history.Remember(Text("http://site/5"), Converted("5"));

  ASSERT_EQ(history.Recent().size(), ConversionHistory::kLimit);
  EXPECT_EQ(history.Recent()[0].page_address, Text("http://site/5"));
  EXPECT_EQ(history.Recent()[1].page_address,
            Text("http://site/" + std::to_string(ConversionHistory::kLimit)));
  // The oldest, page 0, fell off the end; page 5 is listed once.
  EXPECT_EQ(history.Recent().back().page_address, Text("http://site/1"));
  std::size_t fives = 0;
  for (const ConversionRecord& record : history.Recent()) {
    if (record.page_address == Text("http://site/5")) ++fives;
  }
  EXPECT_EQ(fives, 1u);
}

}  // namespace
}  // namespace veltrano
