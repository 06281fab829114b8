#include "cli/json_output.h"

#include <nlohmann/json.hpp>

#include "extract/download_address.h"
#include "extract/download_name.h"

namespace veltrano {

std::string JsonLine(std::string_view page_address, const Conversion& page,
                     const std::vector<const ListEntry*>& entries, TerminalText& utf8_text) {
  nlohmann::ordered_json listed = nlohmann::ordered_json::array();
  for (const ListEntry* entry : entries) {
    // "url" is pure ASCII and "name" valid UTF-8 without control characters, as they stand.
    listed.push_back({{"raw", utf8_text(entry->raw.bytes())},
                      {"address", utf8_text(entry->address.bytes())},
                      {"url", DownloadAddress(entry->address)},
                      {"name", DownloadName(entry->address)}});
  }
  nlohmann::ordered_json line = {
      {"page", utf8_text(page_address)},
      {"entries", std::move(listed)},
      {"truncated", page.entries_truncated},
      {"status", page.http_status != 0 ? nlohmann::ordered_json(page.http_status) : nullptr},
      {"error", page.ok() ? nullptr : nlohmann::ordered_json(utf8_text(DescribeFailure(page)))},
  };
  // Every string is valid UTF-8 already; replacing stands in for the exception dump() would
  // otherwise throw, should that ever not hold.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace veltrano
