#include "extract/list_scanner.h"

#include <algorithm>
#include <string>
#include <utility>

#include "extract/list_body.h"

namespace veltrano {
namespace {

using namespace list_body;

constexpr std::string_view kMarker(kListMarker);
constexpr std::string_view kEnd(kListEnd);

// The list body starts right after the marker, and so right after a byte below 0x80: a search
// in the body can start with the alignment of a fresh text.
static_assert(static_cast<unsigned char>(kMarker.back()) < 0x80);
// The scanner holds back one "]" to keep the list end out of the body.
static_assert(kEnd.size() == 2);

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
  FirstEntry Finish() const;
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

std::size_t StreamSearch::Feed(std::string_view chunk) {
  const std::size_t keep = needle_.size() - 1;
  // An occurrence that starts in the carry ends within the chunk's first keep bytes; window_ is
  // too short to hold one that lies wholly in the chunk.
  window_.assign(carry_).append(chunk.substr(0, keep));
  const std::size_t straddling_at = FindCharacterAligned(window_, needle_, run_before_carry_);
  if (straddling_at != kNpos) {
    return straddling_at + needle_.size() - carry_.size();
  }
  const std::size_t at = FindCharacterAligned(chunk, needle_, run_at_end_);
  if (at != kNpos) return at + needle_.size();

  if (chunk.size() >= keep) {
    const std::size_t carry_at = chunk.size() - keep;
    run_before_carry_ = HighByteRunBefore(chunk, carry_at, run_at_end_);
    carry_.assign(chunk.substr(carry_at));
  } else {  // window_ holds the old carry and the whole chunk
    const std::size_t carry_at = window_.size() - std::min(keep, window_.size());
    run_before_carry_ = HighByteRunBefore(window_, carry_at, run_before_carry_);
    carry_.assign(window_, carry_at);
  }
  run_at_end_ = HighByteRunBefore(chunk, chunk.size(), run_at_end_);
  return kNpos;
}

void FirstEntryFollower::Take(std::string_view piece) {
  if (phase_ == Phase::kClosed || doomed_ || piece.empty()) return;
  if (raw_ && size_ + piece.size() > kMaxUsefulRawBody) {
    const std::size_t room = kMaxUsefulRawBody - size_;
    TakePart(piece.substr(0, room));
    piece.remove_prefix(room);
    if (phase_ == Phase::kClosed) return;
    LeaveRaw();
  }
  TakePart(piece);
}

void FirstEntryFollower::TakePart(std::string_view part) {
  const std::size_t part_at = size_;
  size_ += part.size();
  if (raw_) AppendWithin(kept_, part, kMaxUsefulRawBody);
  std::size_t from = 0;
  if (phase_ == Phase::kSpace) {
    from = part.find_first_not_of(kSpaces);
    if (from == kNpos) return;
    if (!IsQuote(part[from])) {
      phase_ = Phase::kUnquoted;
      return;
    }
    phase_ = Phase::kQuoted;
    quote_ = part[from++];
    span_start_ = part_at + from;
  }
  if (phase_ != Phase::kQuoted) return;
  const std::string_view rest = part.substr(from);
  const std::size_t closing = FindClosingQuote(rest, quote_, escaped_);
  if (closing != kNpos) {
    phase_ = Phase::kClosed;
    span_end_ = part_at + from + closing + 1;
  }
  if (!raw_) KeepEntry(rest.substr(0, closing));
}

// The body has passed what the unquoted cut can use: only a quoted entry can still fit.
void FirstEntryFollower::LeaveRaw() {
  raw_ = false;
  if (phase_ != Phase::kQuoted) {
    Release(kept_);
    doomed_ = phase_ == Phase::kUnquoted;
    return;
  }
  kept_.erase(0, span_start_);
  undo_from_ = UndoEscapes(kept_, 0);
  if (kept_.size() > kMaxEntryBytes) {
    doomed_ = true;
    Release(kept_);
  }
}

// Adds bytes of the quoted entry in slices that keep kept_ within kMaxEntryBytes + 1 before its
// escapes are undone; an entry that still passes kMaxEntryBytes is too long.
void FirstEntryFollower::KeepEntry(std::string_view bytes) {
  while (!bytes.empty() && !doomed_) {
    const std::size_t slice = std::min(bytes.size(), kMaxEntryBytes + 1 - kept_.size());
    AppendWithin(kept_, bytes.substr(0, slice), kMaxEntryBytes + 1);
    bytes.remove_prefix(slice);
    undo_from_ = UndoEscapes(kept_, undo_from_);
    if (kept_.size() > kMaxEntryBytes) {
      doomed_ = true;
      Release(kept_);
    }
  }
}

FirstEntry FirstEntryFollower::Finish() const {
  // While raw, kept_ holds the whole body, or at least all of it up to the closing quote.
  if (raw_) return FirstEntryOfBody(kept_);
  if (doomed_) return TooLongEntry();
  switch (phase_) {
    case Phase::kSpace:
      return {};
    case Phase::kClosed:
      return EntryOf(kept_, span_end_);
    case Phase::kQuoted:  // never closed: the unquoted cut of a body too long for it
    case Phase::kUnquoted:
      break;
  }
  return TooLongEntry();
}

}  // namespace

class ListEntryScanner::State {
 public:
  explicit State(ListMode mode) : mode_(mode) {}
  bool Feed(std::string_view chunk);
  ListCut Finish() const;
  std::size_t KeptBytes() const;

 private:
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

bool ListEntryScanner::State::Feed(std::string_view chunk) {
  if (settled_) return false;
  const std::size_t zero_at = chunk.find('\0');
  settled_ = zero_at != kNpos;
  chunk = chunk.substr(0, zero_at);

  if (!marker_found_) {
    const std::size_t body_at = marker_search_.Feed(chunk);
    if (body_at == kNpos) return !settled_;
    marker_found_ = true;
    chunk.remove_prefix(body_at);
  }
  const std::size_t end_after = end_search_.Feed(chunk);
  if (end_after == kNpos) {
    if (chunk.empty()) return !settled_;
    if (held_bracket_) TakeBody(kEnd.substr(0, 1));
    held_bracket_ = chunk.back() == kEnd.front();
    TakeBody(held_bracket_ ? chunk.substr(0, chunk.size() - 1) : chunk);
    return !settled_;
  }
  // end_after is 1 when the held "]" began the list end.
  if (end_after >= kEnd.size()) {
    if (held_bracket_) TakeBody(kEnd.substr(0, 1));
    TakeBody(chunk.substr(0, end_after - kEnd.size()));
  }
  held_bracket_ = false;
  end_found_ = true;
  settled_ = true;
  return false;
}

void ListEntryScanner::State::TakeBody(std::string_view piece) {
  const std::size_t body_at = body_size_;
  body_size_ += piece.size();
  first_.Take(piece);
  if (mode_ != ListMode::kEveryEntry) return;
  if (first_.doomed()) {
    Release(listed_);
  } else if (body_at < kMaxListedBodyBytes) {
    AppendWithin(listed_, piece.substr(0, kMaxListedBodyBytes - body_at), kMaxListedBodyBytes);
  }
}

ListCut ListEntryScanner::State::Finish() const {
  if (!marker_found_) return CutWithout(ListOutcome::kNoList);
  if (!end_found_) return CutWithout(ListOutcome::kNotClosed);
  return CompleteCut(first_.Finish(), mode_, listed_, body_size_ > kMaxListedBodyBytes);
}

std::size_t ListEntryScanner::State::KeptBytes() const {
  return marker_search_.KeptBytes() + end_search_.KeptBytes() + first_.KeptBytes() +
         listed_.capacity();
}

ListEntryScanner::ListEntryScanner(ListMode mode) : state_(std::make_unique<State>(mode)) {}
ListEntryScanner::~ListEntryScanner() = default;
ListEntryScanner::ListEntryScanner(ListEntryScanner&&) noexcept = default;
ListEntryScanner& ListEntryScanner::operator=(ListEntryScanner&&) noexcept = default;

bool ListEntryScanner::Feed(std::string_view chunk) { return state_->Feed(chunk); }
ListCut ListEntryScanner::Finish() const { return state_->Finish(); }
std::size_t ListEntryScanner::KeptBytes() const { return state_->KeptBytes(); }

}  // namespace veltrano
