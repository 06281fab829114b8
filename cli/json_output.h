// The --json form: one JSON object a line per page, for scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal_text.h"
#include "extract/fetch/conversion.h"

namespace veltrano {

// One line of JSON for `page`, listing `entries` (the page's, or those left to print), without
// its newline:
//   {"page": ..., "entries": [{"raw": ..., "address": ..., "url": DownloadAddress,
//    "name": DownloadName}, ...], "truncated": bool,
//    "status": HTTP status or null, "error": reason or null}
// Every string is shown by `utf8_text` (a TerminalText for UTF-8), so it is valid UTF-8 and
// holds no control character. Never throws.
std::string JsonLine(std::string_view page_address, const Conversion& page,
                     const std::vector<const ListEntry*>& entries, TerminalText& utf8_text);

}  // namespace veltrano
