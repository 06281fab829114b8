// What the converter prints for one page: its text lines on standard output and its reason
// lines on standard error. Every text but --bytes output goes through TerminalText.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/terminal_text.h"
#include "extract/fetch/conversion.h"

namespace veltrano {

inline constexpr const char* kProgramName = "veltrano-convert";
// A page address repeated in a reason line is cut after this many bytes.
inline constexpr std::size_t kMaxAddressInReason = 256;

// The page's lines for standard output, each ending in "\n": its first entry, or with --all
// every entry, decoded (or raw with --raw), shown by `text` (or as bytes with --bytes), or as
// DownloadAddress with --url, followed with --aria2 by "  out=" and its DownloadName when it has
// one. A page that gives none prints one empty line.
std::string TextLines(const Conversion& page, const CliOptions& options, TerminalText& text);

// The page's lines for standard error, each ending in "\n": why it failed, and that its list
// was cut; empty when there is nothing to say.
std::string ReasonLines(std::string_view page_address, const Conversion& page, TerminalText& text);

// "veltrano-convert: <message>\n" with the message shown by `text`.
std::string ProgramMessage(std::string_view message, TerminalText& text);

}  // namespace veltrano
