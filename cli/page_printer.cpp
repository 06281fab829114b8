/*
 * Prints each converted page through the page_output builders and keeps batch state across calls:
 * whether all pages so far succeeded, whether an archive error was already reported, and the
 * progress line. Print picks the entries, writes notes to standard error, drops entries the
 * archive holds or that repeat, writes and flushes the lines on standard output, and only then
 * adds them to the archive. The progress line is cleared before other output reaches a terminal it
 * may share.
 */
#include "cli/page_printer.h"

#include <unordered_set>

#include "cli/page_output.h"
#include "extract/download_address.h"
#include "extract/page_address.h"

namespace veltrano {

// `text` shows the progress line and the non-JSON output, while JSON uses its own UTF-8
// TerminalText.
PagePrinter::PagePrinter(const CliOptions& options, const std::vector<std::string>& addresses,
                         TerminalText& text, PrintTargets targets, DownloadArchive* archive)
    : options_(options),
      addresses_(addresses),
      text_(text),
      targets_(targets),
      archive_(archive),
      progress_(targets.err, text, addresses.size(),
                ShowsProgress(targets.err_is_terminal, addresses.size(), options.quiet)) {}

void PagePrinter::Print(std::size_t i, const Conversion& page) {
  // Once a failed page is seen, succeeded_ stays false for the rest of the batch.
  succeeded_ = succeeded_ && page.ok();
  // The progress line shares its terminal with whatever else is printed there.
  if (targets_.out_is_terminal) progress_.Clear();
  // Notes count entries before archive filtering, so a page whose entries are all archived still
  // reports how many it had.
  const std::vector<const ListEntry*> to_print = EntriesToPrint(page, options_);
  if (!options_.quiet) {
    const std::string notes = NoteLines(i, page, to_print.size());
    if (!notes.empty()) {
      progress_.Clear();
      targets_.err << notes;
    }
  }
  // Repeats within the page are dropped as well, keeping the first of each --url form.
  const std::vector<const ListEntry*> entries = NotArchived(to_print);
  // The normalised address is what Aria2Lines turns into the referer.
  const Text fetched = NormalisePageAddress(Text(addresses_[i]));
  targets_.out << PageLines(addresses_[i], fetched.bytes(), page, entries, options_.form,
                            {text_, json_text_});
  targets_.out.flush();
  // Only what reached the output counts as printed.
  if (targets_.out) Archive(entries);
  // Called for every page, so the counts stay right even with progress disabled.
  progress_.PageDone(!page.ok());
}

std::string PagePrinter::NoteLines(std::size_t i, const Conversion& page,
                                   std::size_t printed) const {
  // E.g. 5 entries without --all print 1: the cut-list note is suppressed and a LeftOutLine
  // reporting 5 is added.
  const bool every_entry_printed = printed == page.entries.size();
  std::string lines = ReasonLines(addresses_[i], page, every_entry_printed, text_);
  // A converted page with an empty list still prints its first, which leaves nothing out, hence
  // more than one entry is needed.
  if (!every_entry_printed && page.entries.size() > 1) {
    lines += LeftOutLine(addresses_[i], page.entries.size(), text_);
  }
  return lines;
}

std::vector<const ListEntry*> PagePrinter::NotArchived(
    std::vector<const ListEntry*> entries) const {
  // Without an archive, repeated entries are kept too.
  if (archive_ == nullptr) return entries;
  std::unordered_set<std::string> seen;
  std::erase_if(entries, [&](const ListEntry* entry) {
    std::string url = DownloadAddress(entry->address);
    // The archive is checked first; insert's second is false for a URL already seen earlier in
    // this page.
    return archive_->Contains(url) || !seen.insert(std::move(url)).second;
  });
  return entries;
}

void PagePrinter::Archive(const std::vector<const ListEntry*>& printed) {
  if (archive_ == nullptr) return;
  for (const ListEntry* entry : printed) {
    // Stops at the first failed Add, leaving the rest of this page unarchived; the error is
    // printed only the first time in the batch.
    const auto error = archive_->Add(DownloadAddress(entry->address));
    if (!error) continue;
    succeeded_ = false;
    if (!archive_failed_) targets_.err << ProgramMessage(*error, text_);
    archive_failed_ = true;
    return;
  }
}

}  // namespace veltrano
