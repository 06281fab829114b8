/*
 * Keeps the last conversion's list entries and a newest-first list of successful conversions,
 * capped at kLimit. Remember and ForgetRecent report each change to the list through the optional
 * keeper; Restore does not.
 */
#include "shell/conversion/conversion_history.h"

#include <algorithm>
#include <utility>

namespace veltrano {

void ConversionHistory::Remember(const Text& page_address, Conversion conversion) {
  last_entries_ = std::move(conversion.entries);
  last_truncated_ = conversion.entries_truncated;
  // A failure clears the entries and truncation flag just taken, so the menu shows none.
  if (!conversion.ok()) {
    last_entries_.clear();
    last_truncated_ = false;
    return;
  }
  ConversionRecord record{page_address, std::move(conversion.first.address)};
  // Converting the same page again moves it to the top instead of filling the list with twins.
  const auto twin = std::find(recent_.begin(), recent_.end(), record);
  if (twin != recent_.end()) recent_.erase(twin);
  recent_.push_front(std::move(record));
  // Each call adds one record, so dropping one from the back keeps the list at kLimit.
  if (recent_.size() > kLimit) recent_.pop_back();
  if (keeper_) keeper_(recent_);
}

void ConversionHistory::Restore(const std::vector<ConversionRecord>& recent) {
  recent_.assign(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(recent.size(), kLimit)));
}

void ConversionHistory::ForgetRecent() {
  recent_.clear();
  if (keeper_) keeper_(recent_);
}

}  // namespace veltrano
