// CutDownloadList over a page that arrives in pieces, without holding the page.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "extract/list_entry.h"

namespace veltrano {

// Between pieces the scanner keeps a few bytes while looking for the marker, then at most
// kMaxEntryBytes plus a few bytes for the first entry (none once it can only be too long, or
// once its closing quote is in), and with kEveryEntry the first kMaxListedBodyBytes of the body
// as well.
//
//   ListEntryScanner scanner;
//   while (more bytes && scanner.Feed(next bytes)) {}
//   ListCut cut = scanner.Finish();
class ListEntryScanner {
 public:
  explicit ListEntryScanner(ListMode mode = ListMode::kFirstEntry);
  ~ListEntryScanner();
  ListEntryScanner(ListEntryScanner&&) noexcept;
  ListEntryScanner& operator=(ListEntryScanner&&) noexcept;

  // Takes the next bytes of the page body (zero bytes allowed: the first one ends the page text).
  // Returns false once the result is settled (the list end after the marker was seen, or the
  // page text ended), so the caller can stop the transfer; later bytes are then ignored.
  bool Feed(std::string_view chunk);

  // CutDownloadList(BytesToText(every byte fed so far), mode); may be asked at any time.
  ListCut Finish() const;

  // Bytes of memory the scanner holds between pieces (buffer capacities), to check its bound.
  std::size_t KeptBytes() const;

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace veltrano
