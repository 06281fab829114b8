#include "extract/list_entry.h"

#include <utility>

#include "extract/list_body.h"
#include "extract/percent_coding.h"

namespace veltrano {

using namespace list_body;

namespace {
constexpr std::string_view kMarker(kListMarker);
}  // namespace

ListCut CutDownloadList(const Text& page, ListMode mode) {
  const std::size_t marker_at = FindCharacterAligned(page.bytes(), kMarker);
  if (marker_at == kNpos) return CutWithout(ListOutcome::kNoList);

  const std::string_view after_marker = page.bytes().substr(marker_at + kMarker.size());
  const std::size_t end_at = FindCharacterAligned(after_marker, kListEnd);
  if (end_at == kNpos) return CutWithout(ListOutcome::kNotClosed);
  const std::string_view body = after_marker.substr(0, end_at);
  return CompleteCut(FirstEntryOfBody(body), mode, body.substr(0, kMaxListedBodyBytes),
                     body.size() > kMaxListedBodyBytes);
}

ListEntry DecodeEntry(Text raw) {
  Text address = DecodePercentEscapes(raw);
  return ListEntry{std::move(raw), std::move(address)};
}

}  // namespace veltrano
