#include "extract/list_body.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace veltrano::list_body {

FirstEntry TooLongEntry(std::size_t end) {
  FirstEntry first;
  first.too_long = true;
  first.end = end;
  return first;
}

FirstEntry EntryOf(std::string bytes, std::size_t end) {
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

namespace {
bool IsEscapable(char c) { return c == '/' || c == '\\' || IsQuote(c); }
}  // namespace

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Quote and backslash bytes are never the second byte of a GBK pair, so a plain byte search is
// right.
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

FirstEntry FirstEntryOfBody(std::string_view body) {
  const std::size_t start = body.find_first_not_of(kSpaces);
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

namespace {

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

}  // namespace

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

}  // namespace veltrano::list_body
