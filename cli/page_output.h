// What the converter prints for one page: its lines on standard output in the chosen form and
// its reason lines on standard error. Every text but --bytes output goes through TerminalText.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/terminal_text.h"
#include "extract/fetch/conversion.h"

namespace veltrano {

inline constexpr const char* kProgramName = "veltrano-convert";
// A page address repeated in a reason line is cut after this many bytes.
inline constexpr std::size_t kMaxAddressInReason = 256;

// The entries of a converted page that `options` asks to print: the first, or with --all or
// --json every one. Pointers into `page`; empty for a failed page.
std::vector<const ListEntry*> EntriesToPrint(const Conversion& page, const CliOptions& options);

// The two ways of showing text: in the locale's encoding, and in UTF-8 for JSON.
struct OutputTexts {
  TerminalText& shown;
  TerminalText& utf8;
};

// The page's lines for standard output in `form`, each ending in "\n". The JSON form is one
// JsonLine listing `entries`. Every other form prints one line per entry: the decoded entry (or
// raw with kRaw) shown by `texts.shown`, or as bytes with kBytes and kRawBytes, or as
// DownloadAddress with kUrl, which kAria2 follows with its option lines ("  out=" and the
// DownloadName when it has one, "  referer=" and the RefererAddress of `fetched_address`). A
// failed page prints one empty line; a converted page without entries to print, nothing.
std::string PageLines(std::string_view page_address, std::string_view fetched_address,
                      const Conversion& page, const std::vector<const ListEntry*>& entries,
                      OutputForm form, OutputTexts texts);

// The page's lines for standard error, each ending in "\n": why it failed (FailureReason), and,
// when `every_entry_printed`, that its list was cut; empty when there is nothing to say.
std::string ReasonLines(std::string_view page_address, const Conversion& page,
                        bool every_entry_printed, TerminalText& text);

// The line for standard error saying that the page's list has `entries` entries, of which
// --all prints every one.
std::string LeftOutLine(std::string_view page_address, std::size_t entries, TerminalText& text);

// "veltrano-convert: <message>\n" with the message shown by `text`.
std::string ProgramMessage(std::string_view message, TerminalText& text);

}  // namespace veltrano
