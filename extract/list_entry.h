// The cut of a film page's download list: its first entry, and on request every quoted entry.
//
// Such pages declare their download addresses in a script array, on one line or several:
//   g_downUrlList=["ftp%3A%2F%2Fhost%2Fa.mkv","ftp%3A%2F%2Fhost%2Fb.mkv"];
// Entries come out raw, still percent-encoded (see percent_decode.h), with the script's string
// escapes undone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "extract/fetch.h"
#include "text/text.h"

namespace veltrano {

inline constexpr const char* kListMarker = "g_downUrlList=[";
inline constexpr const char* kListEnd = "];";
// An entry is an address: a longer one is refused rather than shown.
inline constexpr std::size_t kMaxEntryBytes = std::size_t{64} << 10;
// Every-entry listing reads only this much of the list body.
inline constexpr std::size_t kMaxListedBodyBytes = std::size_t{1} << 20;

enum class ListMode {
  kFirstEntry,  // the first entry alone
  kEveryEntry,  // also every quoted entry after it
};

enum class ListOutcome {
  kEntry,       // the first entry is there and not empty
  kNoList,      // no character-aligned marker
  kNotClosed,   // the marker, and no list end after it
  kEmptyEntry,  // the first entry is empty (an empty list included)
  kTooLong,     // the first entry is longer than kMaxEntryBytes
};

struct ListCut {
  ListOutcome outcome = ListOutcome::kNoList;
  // The first entry; empty unless outcome is kEntry.
  Text entry;
  // kEveryEntry and kEntry only: `entry`, then each later quoted entry that closes within the
  // first kMaxListedBodyBytes of the body and is at most kMaxEntryBytes long, in order.
  std::vector<Text> entries;
  // kEveryEntry and kEntry only: the body is longer than kMaxListedBodyBytes.
  bool entries_truncated = false;

  bool ok() const { return outcome == ListOutcome::kEntry; }
  friend bool operator==(const ListCut&, const ListCut&) = default;
};

// The cut of the page's download list. The list body runs from just after the first
// character-aligned marker to the first character-aligned "];" after it (quotes do not hide it).
// First entry: after ASCII white space (space, tab, CR, LF) at the body's start, a " or ' opens
// a quoted entry that ends at the next unescaped same quote inside the body; in it a backslash
// before / \ " or ' stands for that byte (an escaped quote does not close), before any other byte
// it stays. A body that is only white space is an empty list. Any other body (unquoted, or a
// quote that never closes) loses one byte at each end, white space included, escapes kept.
// Quotes and backslashes are matched by byte. Copies only the entries, never the page.
ListCut CutDownloadList(const Text& page, ListMode mode = ListMode::kFirstEntry);

namespace detail {
// The first entry of a closed list's body, as the whole-page cut and the scanner work it out.
struct FirstEntry {
  std::string bytes;                         // escapes undone
  bool too_long = false;                     // bytes then empty
  std::size_t end = std::string_view::npos;  // body offset past its closing quote, if quoted
};
}  // namespace detail

// CutDownloadList over a page that arrives in pieces, without holding the page: between pieces
// it keeps a few bytes while looking for the marker, then at most kMaxEntryBytes plus a few bytes
// for the first entry (none once it can only be too long, or once its closing quote is in), and
// with kEveryEntry the first kMaxListedBodyBytes of the body as well.
//
//   ListEntryScanner scanner;
//   while (more bytes && scanner.Feed(next bytes)) {}
//   ListCut cut = scanner.Finish();
class ListEntryScanner {
 public:
  explicit ListEntryScanner(ListMode mode = ListMode::kFirstEntry) : mode_(mode) {}

  // Takes the next bytes of the page body (zero bytes allowed: the first one ends the page text).
  // Returns false once the result is settled (the list end after the marker was seen, or the
  // page text ended), so the caller can stop the transfer; later bytes are then ignored.
  bool Feed(std::string_view chunk);

  // CutDownloadList(BytesToText(every byte fed so far), mode); may be asked at any time.
  ListCut Finish() const;

  // Bytes of memory the scanner holds between pieces (buffer capacities), to check its bound.
  std::size_t KeptBytes() const;

 private:
  // The first character-aligned occurrence of a needle in a stream of pieces.
  class StreamSearch {
   public:
    explicit StreamSearch(std::string_view needle) : needle_(needle) {}
    // The offset in chunk just past the first aligned occurrence that ends in it, or npos.
    std::size_t Feed(std::string_view chunk);
    std::size_t KeptBytes() const { return carry_.capacity() + window_.capacity(); }

   private:
    std::string_view needle_;
    std::string carry_;                 // the last needle-1 bytes seen (fewer near the start)
    std::size_t run_before_carry_ = 0;  // high-byte run ending where carry_ starts
    std::size_t run_at_end_ = 0;        // high-byte run ending after the last byte seen
    std::string window_;                // carry_ and the next chunk's head, reused
  };

  // Follows the first entry through the body, keeping only what can still decide it.
  class FirstEntryFollower {
   public:
    // Takes the next bytes of the list body (never bytes of the list end).
    void Take(std::string_view piece);
    // The first entry of a body made of every byte taken.
    detail::FirstEntry Finish() const;
    // Whether the first entry can only be too long, whatever follows.
    bool doomed() const { return doomed_; }
    std::size_t KeptBytes() const { return kept_.capacity(); }

   private:
    enum class Phase { kSpace, kQuoted, kClosed, kUnquoted };
    void TakePart(std::string_view part);
    void LeaveRaw();
    void KeepEntry(std::string_view bytes);

    Phase phase_ = Phase::kSpace;
    char quote_ = 0;
    bool escaped_ = false;        // a backslash ended the last piece inside the quoted entry
    std::size_t size_ = 0;        // body bytes taken
    std::size_t span_start_ = 0;  // body offset just past the opening quote
    std::size_t span_end_ = 0;    // body offset just past the closing quote
    // raw_: the body's first bytes, while the unquoted cut could still fit. Afterwards: the
    // quoted entry so far, escapes undone up to undo_from_.
    bool raw_ = true;
    bool doomed_ = false;
    std::string kept_;
    std::size_t undo_from_ = 0;
  };

  // Takes bytes of the list body proper (the list end held back).
  void TakeBody(std::string_view piece);

  ListMode mode_;
  StreamSearch marker_search_{kListMarker};
  StreamSearch end_search_{kListEnd};
  bool marker_found_ = false;
  bool end_found_ = false;
  bool settled_ = false;
  bool held_bracket_ = false;  // the last byte fed was a "]" that may start the list end
  FirstEntryFollower first_;
  std::size_t body_size_ = 0;
  std::string listed_;  // kEveryEntry: the body's first kMaxListedBodyBytes
};

struct ListEntryFetch {
  FetchResult fetch;  // how the fetch went; its body is not kept
  ListCut cut;        // as CutDownloadList gives it for the bytes received
};

// Fetches `address` and cuts its list from the body as it streams in, so the page is never held
// whole; the transfer ends as soon as the cut is settled. The cut is the one
// CutDownloadList(BytesToText(body), mode) gives, whatever the HTTP status.
ListEntryFetch FetchListEntries(const Text& address, ListMode mode,
                                const FetchOptions& options = {});

}  // namespace veltrano
