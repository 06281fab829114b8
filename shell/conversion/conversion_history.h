// What the Convert action leaves behind in this run, for the result box's menu: every entry of
// the last converted page's list, and the last conversions that gave an address. Kept in memory;
// the conversions reach the disk only through a keeper the window sets when the user keeps
// browsing data.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "extract/fetch/conversion.h"
#include "text/text.h"

namespace veltrano {

// One conversion that gave an address: the page address fetched and the address shown for it.
struct ConversionRecord {
  Text page_address;
  Text result;
  friend bool operator==(const ConversionRecord&, const ConversionRecord&) = default;
};

class ConversionHistory {
 public:
  // How many conversions Recent keeps.
  static constexpr std::size_t kLimit = 20;

  // Takes the outcome of converting `page_address` (with every_entry). Its entries become the
  // last list, none after a failure. One that gave an address becomes the newest record; an
  // equal older record is dropped, and beyond kLimit the oldest one.
  void Remember(const Text& page_address, Conversion conversion);

  // Every entry of the last conversion's list (raw and decoded) in order, the first entry first;
  // empty after a failed conversion or before any.
  const std::vector<ListEntry>& LastEntries() const { return last_entries_; }
  // Whether the last list went on past LastEntries (only its first part is read).
  bool LastEntriesTruncated() const { return last_truncated_; }

  // The conversions that gave an address, newest first, at most kLimit.
  const std::deque<ConversionRecord>& Recent() const { return recent_; }

  // Called with Recent after every change to it; empty: none.
  using Keeper = std::function<void(const std::deque<ConversionRecord>& recent)>;
  void SetKeeper(Keeper keeper) { keeper_ = std::move(keeper); }
  // Replaces Recent with `recent` (newest first; beyond kLimit dropped), without calling the
  // keeper: conversions read back from where it put them.
  void Restore(const std::vector<ConversionRecord>& recent);
  // Forgets Recent, and tells the keeper.
  void ForgetRecent();

 private:
  Keeper keeper_;
  std::vector<ListEntry> last_entries_;
  bool last_truncated_ = false;
  std::deque<ConversionRecord> recent_;
};

}  // namespace veltrano
