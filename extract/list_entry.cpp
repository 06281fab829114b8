#include "extract/list_entry.h"

#include <algorithm>
#include <utility>

namespace veltrano {
namespace {

constexpr std::string_view kMarker(kListMarker);
constexpr std::string_view kEnd(kListEnd);
constexpr std::string_view kListSpaces(" \t\r\n");
constexpr std::size_t kNpos = std::string_view::npos;
// The unquoted cut drops a byte at each end: a longer body can only give too long an entry.
constexpr std::size_t kMaxUsefulRawBody = kMaxEntryBytes + 2;

// The list body starts right after the marker, and so right after a byte below 0x80: a search
// in the body can start with the alignment of a fresh text.
static_assert(static_cast<unsigned char>(kMarker.back()) < 0x80);
// The scanner holds back one "]" to keep the list end out of the body.
static_assert(kEnd.size() == 2);

using detail::FirstEntry;

FirstEntry TooLongEntry(std::size_t end = kNpos) {
  FirstEntry first;
  first.too_long = true;
  first.end = end;
  return first;
}

FirstEntry EntryOf(std::string bytes, std::size_t end = kNpos) {
  FirstEntry first;
  first.bytes = std::move(bytes);
  first.end = end;
  return first;
}

ListCut CutWithout(ListOutcome outcome) {
  ListCut cut;
  cut.outcome = outcome;
  return cut;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }
bool IsEscapable(char c) { return c == '/' || c == '\\' || IsQuote(c); }

// The offset of the closing quote in bytes of a quoted entry, or npos. Quote and backslash bytes
// are never the second byte of a GBK pair, so a plain byte search is right. `escaped` carries a
// backslash that ends one piece over to the next.
std::size_t FindClosingQuote(std::string_view bytes, char quote, bool& escaped) {
  std::size_t at = 0;
  if (escaped) {
    if (bytes.empty()) return kNpos;
    escaped = false;
    at = 1;
  }
  const char stops[] = {quote, '\\'};
  while ((at = bytes.find_first_of(std::string_view(stops, 2), at)) != kNpos) {
    if (bytes[at] == quote) return at;
    if (at + 1 == bytes.size()) {
      escaped = true;
      return kNpos;
    }
    at += 2;
  }
  return kNpos;
}

// Undoes the escapes of a quoted entry's bytes from `from` on, in place (they only shrink). A
// backslash that ends the bytes stays, undone by the next call, which must start where this one
// returns.
std::size_t UndoEscapes(std::string& bytes, std::size_t from) {
  std::size_t read = bytes.find('\\', from);
  if (read == std::string::npos) return bytes.size();
  std::size_t write = read;
  while (read < bytes.size()) {
    const char c = bytes[read];
    if (c != '\\') {
      bytes[write++] = c;
      ++read;
    } else if (read + 1 == bytes.size()) {
      break;
    } else {
      const char next = bytes[read + 1];
      if (!IsEscapable(next)) bytes[write++] = '\\';
      bytes[write++] = next;
      read += 2;
    }
  }
  const std::size_t resume = write;
  if (read < bytes.size()) bytes[write++] = '\\';
  bytes.resize(write);
  return resume;
}

// Appends without letting the capacity pass `limit` (string growth would double it past).
// Requires bytes.size() + piece.size() <= limit.
void AppendWithin(std::string& bytes, std::string_view piece, std::size_t limit) {
  const std::size_t needed = bytes.size() + piece.size();
  if (needed > bytes.capacity()) {
    std::string grown;
    grown.reserve(std::min(std::max(needed, 2 * bytes.capacity()), limit));
    grown.append(bytes);
    bytes.swap(grown);
  }
  bytes.append(piece);
}

void Release(std::string& bytes) { std::string().swap(bytes); }

// The first entry of a whole list body.
FirstEntry FirstEntryOfBody(std::string_view body) {
  const std::size_t start = body.find_first_not_of(kListSpaces);
  if (start == kNpos) return {};  // only white space: an empty list
  if (IsQuote(body[start])) {
    bool escaped = false;
    const std::string_view span = body.substr(start + 1);
    const std::size_t closing = FindClosingQuote(span, body[start], escaped);
    if (closing != kNpos) {
      const std::size_t end = start + 1 + closing + 1;
      // Each escape keeps at least one of its two bytes.
      if (closing > 2 * kMaxEntryBytes + 1) return TooLongEntry(end);
      std::string bytes(span.substr(0, closing));
      UndoEscapes(bytes, 0);
      return EntryOf(std::move(bytes), end);
    }
  }
  if (body.size() <= 2) return {};
  if (body.size() > kMaxUsefulRawBody) return TooLongEntry();
  return EntryOf(std::string(body.substr(1, body.size() - 2)));
}

// Each quoted entry of `listed` from offset `from` on that closes within it, at most
// kMaxEntryBytes long. Bytes between entries (commas, white space, anything unquoted) are
// skipped.
void AppendLaterEntries(std::string_view listed, std::size_t from, std::vector<Text>& entries) {
  while (from < listed.size()) {
    const std::size_t opening = listed.find_first_of("\"'", from);
    if (opening == kNpos) return;
    bool escaped = false;
    const std::string_view span = listed.substr(opening + 1);
    const std::size_t closing = FindClosingQuote(span, listed[opening], escaped);
    if (closing == kNpos) return;
    if (closing <= 2 * kMaxEntryBytes + 1) {
      std::string bytes(span.substr(0, closing));
      UndoEscapes(bytes, 0);
      if (bytes.size() <= kMaxEntryBytes) entries.push_back(Text::Adopt(std::move(bytes)));
    }
    from = opening + 1 + closing + 1;
  }
}

// The cut of a closed list from its first entry and, for kEveryEntry, the listed part of its
// body.
ListCut CompleteCut(FirstEntry first, ListMode mode, std::string_view listed, bool truncated) {
  ListCut cut;
  if (first.too_long || first.bytes.size() > kMaxEntryBytes) {
    cut.outcome = ListOutcome::kTooLong;
    return cut;
  }
  if (first.bytes.empty()) {
    cut.outcome = ListOutcome::kEmptyEntry;
    return cut;
  }
  cut.outcome = ListOutcome::kEntry;
  cut.entry = Text::Adopt(std::move(first.bytes));
  if (mode == ListMode::kEveryEntry) {
    cut.entries.push_back(cut.entry);
    if (first.end != kNpos) AppendLaterEntries(listed, first.end, cut.entries);
    cut.entries_truncated = truncated;
  }
  return cut;
}

}  // namespace

ListCut CutDownloadList(const Text& page, ListMode mode) {
  const std::size_t marker_at = FindCharacterAligned(page.bytes(), kMarker);
  if (marker_at == kNpos) return CutWithout(ListOutcome::kNoList);

  const std::string_view after_marker = page.bytes().substr(marker_at + kMarker.size());
  const std::size_t end_at = FindCharacterAligned(after_marker, kEnd);
  if (end_at == kNpos) return CutWithout(ListOutcome::kNotClosed);
  const std::string_view body = after_marker.substr(0, end_at);
  return CompleteCut(FirstEntryOfBody(body), mode, body.substr(0, kMaxListedBodyBytes),
                     body.size() > kMaxListedBodyBytes);
}

ListEntryFetch FetchListEntries(const Text& address, ListMode mode, const FetchOptions& options) {
  ListEntryScanner scanner(mode);
  ListEntryFetch result;
  result.fetch = FetchStreaming(
      address, [&scanner](std::string_view piece) { return scanner.Feed(piece); }, options);
  result.cut = scanner.Finish();
  return result;
}

std::size_t ListEntryScanner::StreamSearch::Feed(std::string_view chunk) {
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

bool ListEntryScanner::Feed(std::string_view chunk) {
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

void ListEntryScanner::TakeBody(std::string_view piece) {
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

ListCut ListEntryScanner::Finish() const {
  if (!marker_found_) return CutWithout(ListOutcome::kNoList);
  if (!end_found_) return CutWithout(ListOutcome::kNotClosed);
  return CompleteCut(first_.Finish(), mode_, listed_, body_size_ > kMaxListedBodyBytes);
}

std::size_t ListEntryScanner::KeptBytes() const {
  return marker_search_.KeptBytes() + end_search_.KeptBytes() + first_.KeptBytes() +
         listed_.capacity();
}

void ListEntryScanner::FirstEntryFollower::Take(std::string_view piece) {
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

void ListEntryScanner::FirstEntryFollower::TakePart(std::string_view part) {
  const std::size_t part_at = size_;
  size_ += part.size();
  if (raw_) AppendWithin(kept_, part, kMaxUsefulRawBody);
  std::size_t from = 0;
  if (phase_ == Phase::kSpace) {
    from = part.find_first_not_of(kListSpaces);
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
void ListEntryScanner::FirstEntryFollower::LeaveRaw() {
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
void ListEntryScanner::FirstEntryFollower::KeepEntry(std::string_view bytes) {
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

FirstEntry ListEntryScanner::FirstEntryFollower::Finish() const {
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

}  // namespace veltrano
