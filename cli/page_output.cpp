/*
 * Builds what the converter prints for one page. EntriesToPrint picks which entries of a
 * Conversion to show, as pointers into that Conversion, so the page must outlive the returned
 * vector. PageLines renders those entries for standard output in the chosen OutputForm.
 * ReasonLines, LeftOutLine and ProgramMessage build the standard-error lines, each starting with
 * kProgramName and shown through a TerminalText.
 */
#include "cli/page_output.h"

#include "cli/failure_reason.h"
#include "cli/json_output.h"
#include "cli/translation.h"
#include "extract/download_address.h"
#include "extract/download_name.h"

namespace veltrano {
namespace {

constexpr const char* kListCut = "download list too long: only its first entries are listed";

// The page address is cut to kMaxAddressInReason bytes by Shortened, so a long address cannot
// swamp the line; the reason itself goes through `text` uncut.
std::string ReasonLine(std::string_view page_address, std::string_view reason, TerminalText& text) {
  return std::string(kProgramName) + ": " + text.Shortened(page_address, kMaxAddressInReason) +
         ": " + text(reason) + "\n";
}

// aria2 reads indented lines after an address as options for that download.
std::string Aria2Lines(const ListEntry& entry, std::string_view fetched_address) {
  // The first line is the --url form; the option lines are added only when their value is not
  // empty, so an entry with neither gives the address alone.
  std::string lines = DownloadAddress(entry.address);
  const std::string name = DownloadName(entry.address);
  if (!name.empty()) lines += "\n  out=" + name;
  const std::string referer = RefererAddress(fetched_address);
  if (!referer.empty()) lines += "\n  referer=" + referer;
  return lines;
}

// Whether `form` lists every entry of a page, --all or not.
bool ListsEveryEntry(OutputForm form) {
  // JSON carries the whole list; each line form prints only the first entry unless --all is given.
  // The trailing return covers values outside the enum.
  switch (form) {
    case OutputForm::kJson:
      return true;
    case OutputForm::kText:
    case OutputForm::kRaw:
    case OutputForm::kBytes:
    case OutputForm::kRawBytes:
    case OutputForm::kUrl:
    case OutputForm::kAria2:
      return false;
  }
  return false;
}

}  // namespace

std::vector<const ListEntry*> EntriesToPrint(const Conversion& page, const CliOptions& options) {
  std::vector<const ListEntry*> entries;
  if (!page.ok()) return entries;
  // Without --all and outside JSON, only `page.first` is printed, however many entries the page
  // has.
  if (!options.all && !ListsEveryEntry(options.form)) return {&page.first};
  // A conversion without every entry still has its first.
  if (page.entries.empty()) return {&page.first};
  for (const ListEntry& entry : page.entries) entries.push_back(&entry);
  return entries;
}

// An empty `entries` gives an empty string for the line forms of a converted page, while JSON
// still gives one line.
std::string PageLines(std::string_view page_address, std::string_view fetched_address,
                      const Conversion& page, const std::vector<const ListEntry*>& entries,
                      OutputForm form, OutputTexts texts) {
  // One line (or, for aria2, one line and its option lines) per entry.
  const auto each = [&](const auto& line_of) {
    // A failed page yields a single blank line whatever `entries` holds.
    if (!page.ok()) return std::string("\n");
    std::string lines;
    for (const ListEntry* entry : entries) lines += line_of(*entry) + '\n';
    return lines;
  };
  switch (form) {
    case OutputForm::kJson:
      // JSON is one line for the whole page, with its strings shown through the UTF-8
      // TerminalText.
      return JsonLine(page_address, page, entries, texts.utf8) + '\n';
    case OutputForm::kText:
      return each([&](const ListEntry& entry) { return texts.shown(entry.address.bytes()); });
    case OutputForm::kRaw:
      return each([&](const ListEntry& entry) { return texts.shown(entry.raw.bytes()); });
    case OutputForm::kBytes:
      // The bytes forms copy the entry unconverted and unescaped.
      return each([](const ListEntry& entry) { return std::string(entry.address.bytes()); });
    case OutputForm::kRawBytes:
      return each([](const ListEntry& entry) { return std::string(entry.raw.bytes()); });
    case OutputForm::kUrl:
      return each([](const ListEntry& entry) { return DownloadAddress(entry.address); });
    case OutputForm::kAria2:
      return each([&](const ListEntry& entry) { return Aria2Lines(entry, fetched_address); });
  }
  return {};
}

std::string ReasonLines(std::string_view page_address, const Conversion& page,
                        bool every_entry_printed, TerminalText& text) {
  std::string lines;
  // A failed page gets its FailureReason line first.
  if (!page.ok()) lines += ReasonLine(page_address, FailureReason(page), text);
  // The cut-list note is given only when every entry was printed; when some were left out, the
  // caller's LeftOutLine reports the full count instead.
  if (every_entry_printed && page.entries_truncated) {
    lines += ReasonLine(page_address, Translated(kListCut), text);
  }
  return lines;
}

// E.g. 12 entries give "veltrano-convert: <address>: 12 entries; --all prints them all", as
// translated.
std::string LeftOutLine(std::string_view page_address, std::size_t entries, TerminalText& text) {
  return ReasonLine(page_address,
                    Translated("{1} entries; --all prints them all", {std::to_string(entries)}),
                    text);
}

std::string ProgramMessage(std::string_view message, TerminalText& text) {
  return std::string(kProgramName) + ": " + text(message) + "\n";
}

}  // namespace veltrano
