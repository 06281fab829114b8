// ListEntryScanner against the whole-page cut: for every page and every way of cutting it into
// pieces, the scanner must give what CutDownloadList gives for the bytes fed so far, in both
// modes; and what it keeps between pieces stays bounded whatever the list's length.
#include "extract/list_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "extract/list_entry.h"
#include "tests/support/list_entry_cases.h"

namespace veltrano {
namespace {

using namespace std::string_literals;

constexpr ListMode kModes[] = {ListMode::kFirstEntry, ListMode::kEveryEntry};

ListCut WholePageCut(std::string_view body, ListMode mode) {
  return CutDownloadList(BytesToText(Bytes(body)), mode);
}

// Whether no bytes that follow can change the cut: the page text has ended, or the list end
// after the marker has been seen.
bool Settled(std::string_view body) {
  if (body.find('\0') != std::string_view::npos) return true;
  const std::size_t marker_at = FindCharacterAligned(body, kListMarker);
  if (marker_at == std::string_view::npos) return false;
  return FindCharacterAligned(body.substr(marker_at + std::string_view(kListMarker).size()),
                              kListEnd) != std::string_view::npos;
}

enum class Compare { kAfterEveryPiece, kAtTheEnd };

// Feeds body cut at the ascending offsets `cuts`, each piece in a buffer of exactly its size so
// that the sanitizer build catches a read past it, and checks the scanner after every piece (or
// only after the last, for long pages). Pieces after a settled result are fed too: they must
// change nothing.
::testing::AssertionResult StreamsLikeWholePage(std::string_view body,
                                                const std::vector<std::size_t>& cuts, ListMode mode,
                                                Compare compare = Compare::kAfterEveryPiece) {
  ListEntryScanner scanner(mode);
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : body.size();
    const std::size_t size = to - from;
    const auto piece = std::make_unique<char[]>(size);
    body.copy(piece.get(), size, from);
    const bool wants_more = scanner.Feed(std::string_view(piece.get(), size));
    from = to;
    if (compare == Compare::kAtTheEnd && i < cuts.size()) continue;

    const std::string_view fed = body.substr(0, to);
    const ListCut expected = WholePageCut(fed, mode);
    if (wants_more == Settled(fed) || scanner.Finish() != expected) {
      return ::testing::AssertionFailure()
             << "page " << ::testing::PrintToString(std::string(body.substr(0, 200)))
             << (body.size() > 200 ? "..." : "") << " cut at "
             << (cuts.size() > 20 ? std::to_string(cuts.size()) + " places"
                                  : ::testing::PrintToString(cuts))
             << ", after the piece ending at " << to << ": Feed gave " << wants_more
             << ", Finish gave " << ::testing::PrintToString(scanner.Finish())
             << ", the whole-page cut gives " << ::testing::PrintToString(expected);
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::size_t> CutsEvery(std::size_t step, std::size_t size) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = step; at < size; at += step) cuts.push_back(at);
  return cuts;
}

// Two pieces split at every offset, and pieces of a few fixed sizes, in both modes.
void ExpectEveryChunkingAgrees(std::string_view body) {
  for (const ListMode mode : kModes) {
    for (std::size_t at = 0; at <= body.size(); ++at) {
      ASSERT_TRUE(StreamsLikeWholePage(body, {at}, mode));
    }
    for (const std::size_t step : {1u, 2u, 3u, 7u}) {
      ASSERT_TRUE(StreamsLikeWholePage(body, CutsEvery(step, body.size()), mode));
    }
  }
}

// For pages too long to split at every byte: two pieces split near the places where the
// scanner changes what it keeps (after the marker, around the caps), and pieces of a few sizes.
void ExpectChosenChunkingsAgree(std::string_view body) {
  const std::size_t body_at =
      FindCharacterAligned(body, kListMarker) + std::string_view(kListMarker).size();
  std::vector<std::size_t> splits;
  for (const std::size_t around : {std::size_t{0}, body_at, body_at + kMaxEntryBytes,
                                   body_at + kMaxListedBodyBytes, body.size() / 2, body.size()}) {
    for (std::size_t at = around > 4 ? around - 4 : 0; at <= around + 4; ++at) {
      if (at <= body.size()) splits.push_back(at);
    }
  }
  for (const ListMode mode : kModes) {
    for (const std::size_t at : splits) ASSERT_TRUE(StreamsLikeWholePage(body, {at}, mode));
    // Pieces of a few bytes (an odd size, so escapes and the list end straddle pieces), and
    // small pieces compared each time, only where that stays quick.
    const bool long_page = body.size() > 4 * kMaxEntryBytes;
    for (const std::size_t step : {4096u, 16384u, 65535u}) {
      if (long_page && step < 65535u) continue;
      ASSERT_TRUE(StreamsLikeWholePage(body, CutsEvery(step, body.size()), mode));
    }
    if (!long_page) {
      ASSERT_TRUE(StreamsLikeWholePage(body, CutsEvery(5, body.size()), mode, Compare::kAtTheEnd));
    }
  }
}

TEST(ListEntryScanner, AgreesOnTheCutTable) {
  for (const CutCase& c : ShortCutCases()) {
    SCOPED_TRACE(c.name);
    ExpectEveryChunkingAgrees(c.page);
  }
}

TEST(ListEntryScanner, AgreesNearTheCaps) {
  for (const CutCase& c : LongEntryCases()) {
    SCOPED_TRACE(c.name);
    ExpectChosenChunkingsAgree(c.page);
  }
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.name);
    ExpectChosenChunkingsAgree(c.page);
  }
}

std::string LongPage() {
  std::string page;
  for (int i = 0; i < 150; ++i) page += "<p>\xD6\xD0\xCE\xC4 g_down\xB0]</p>";
  return page + "g_downUrlList=[\"ftp%3A%2F%2Fh%2F\xD6\xD0.mkv\",'b'];</script>";
}

TEST(ListEntryScanner, AgreesOnTrickyPages) {
  const std::string marker = kListMarker;
  const std::string high_run = std::string(33, '\xB0');  // odd: hides what follows it
  const struct {
    const char* name;
    std::string body;
  } pages[] = {
      {"even high run before the marker", "\xB0\xB0" + marker + "\"1\"];"},
      {"long odd run hides the first marker", high_run + marker + "\"1\"];" + marker + "\"2\"];"},
      {"long even run keeps it", high_run + "\xB0" + marker + "\"1\"];"},
      {"run of high bytes inside the body", marker + "\"a\"" + high_run + "];\"];x];"},
      {"even run before the list end", marker + "a\xB0\xB0];b];"},
      {"partial marker before the marker", "g_downUrlListg_downUrlList=g_downUrlList=[\"a\"];"},
      {"marker with a doubled first byte", "gg_downUrlList=[[\"a\"]];"},
      {"quote closes after the list end", marker + "\"ab];\"];"},
      {"quoted entry then a long tail", marker + "\"a\"" + std::string(300, 'x') + "];"},
      {"empty entry next to the list end", marker + "'']];"},
      {"marker and no list end, long", marker + "'" + std::string(500, '\xA1') + "]"},
      {"zero byte before the marker", "<p>\0"s + marker + "\"a\"];"},
      {"zero byte after a high byte", "\xB0\0"s + marker + "\"a\"];"},
      {"zero byte inside the marker", "g_down\0UrlList=[\"a\"];"s},
      {"zero byte inside the entry", marker + "\"a\0b\"];"s},
      {"zero byte inside the list end", marker + "\"a\"]\0;"s},
      {"zero byte after the list end", marker + "\"a\"];\0"s + marker + "\"b\"];"},
      {"long page", LongPage()},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    ExpectEveryChunkingAgrees(page.body);
  }
}

// Random pages over the bytes that matter, with planted markers, list ends and near-misses, fed
// in random pieces (empty ones included).
TEST(ListEntryScanner, AgreesOnRandomPages) {
  const std::string_view tokens[] = {"g",
                                     "_",
                                     "\"",
                                     "'",
                                     "[",
                                     "]",
                                     ";",
                                     "a",
                                     "\xB0",
                                     "\xA1",
                                     "\\",
                                     " ",
                                     "\n",
                                     ",",
                                     kListMarker,
                                     kListEnd,
                                     "g_downUrlList=",
                                     "]\xB0;"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick_token(0, std::size(tokens) - 1);
  std::uniform_int_distribution<std::size_t> pick_length(0, 40);
  std::uniform_int_distribution<std::size_t> pick_piece(0, 9);
  std::uniform_int_distribution<int> one_in_hundred(0, 99);
  for (int page_number = 0; page_number < 3000; ++page_number) {
    std::string body;
    for (std::size_t length = pick_length(random); body.size() < length;) {
      body += one_in_hundred(random) == 0 ? std::string_view("\0", 1) : tokens[pick_token(random)];
    }
    for (int chunking = 0; chunking < 4; ++chunking) {
      std::vector<std::size_t> cuts;
      for (std::size_t at = pick_piece(random); at < body.size(); at += pick_piece(random)) {
        cuts.push_back(at);
      }
      for (const ListMode mode : kModes) ASSERT_TRUE(StreamsLikeWholePage(body, cuts, mode));
    }
  }
}

// A list that never ends, fed in pieces of a few sizes: what the scanner keeps stays within the
// cap (and the listed part with kEveryEntry) plus a small constant, however long the list grows.
TEST(ListEntryScanner, KeepsBoundedMemoryOnAListThatNeverEnds) {
  constexpr std::size_t kListLength = std::size_t{8} << 20;
  constexpr std::size_t kSlack = 256;
  std::string escapes;
  for (int i = 0; i < 512; ++i) escapes += "\\/";
  const struct {
    const char* name;
    std::string head;
    std::string filler;
  } lists[] = {
      {"unquoted", "<", "abcdefgh"},
      {"quote that never closes", "\"", "abcdefgh"},
      {"quote full of escapes", "'", escapes},
      {"only white space", "", " \t\r\n"},
      {"white space, then a quote", std::string(kMaxEntryBytes, ' ') + "\"", "abcdefgh"},
      {"short closed entry, long tail", "\"a\",", "\"bcdefg\","},
      {"too long closed entry, long tail", "\"" + std::string(kMaxEntryBytes + 1, 'a') + "\",",
       "\"bcdefg\","},
  };
  for (const auto& list : lists) {
    for (const ListMode mode : kModes) {
      const std::size_t bound =
          kMaxEntryBytes + kSlack + (mode == ListMode::kEveryEntry ? kMaxListedBodyBytes : 0);
      for (const std::size_t piece_size : {std::size_t{1000}, std::size_t{16384}, kListLength}) {
        SCOPED_TRACE(std::string(list.name) + ", pieces of " + std::to_string(piece_size) +
                     (mode == ListMode::kEveryEntry ? ", every entry" : ""));
        std::string piece;
        while (piece.size() < piece_size) piece += list.filler;
        piece.resize(piece_size);
        ListEntryScanner scanner(mode);
        ASSERT_TRUE(scanner.Feed(std::string("<script>") + kListMarker + list.head));
        std::size_t most_kept = 0;
        for (std::size_t fed = 0; fed < kListLength; fed += piece.size()) {
          ASSERT_TRUE(scanner.Feed(piece));
          most_kept = std::max(most_kept, scanner.KeptBytes());
        }
        EXPECT_LE(most_kept, bound);
        EXPECT_EQ(scanner.Finish().outcome, ListOutcome::kNotClosed);
      }
    }
  }
}

}  // namespace
}  // namespace veltrano
