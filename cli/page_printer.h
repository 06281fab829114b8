// Prints each page as its conversion is delivered, in input order: its lines on standard
// output, flushed at once, its reason lines on standard error, and the progress line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "cli/download_archive.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"
#include "extract/fetch/conversion.h"

namespace veltrano {

struct PrintTargets {
  std::ostream& out;
  std::ostream& err;
  bool out_is_terminal = false;
  bool err_is_terminal = false;
};

class PagePrinter {
 public:
  // `addresses` are the pages as given, indexed as Print() is called; they, `options`, `text`,
  // the streams and `archive` (null: none) must outlive the printer.
  PagePrinter(const CliOptions& options, const std::vector<std::string>& addresses,
              TerminalText& text, PrintTargets targets, DownloadArchive* archive);

  // Prints page `i`, leaving out the entries the archive holds and adding those printed to it.
  // Without --all, a page with more entries than the one printed gets a line on `err` saying
  // how many (unless -q). Throws what the streams throw; a stream that fails otherwise is the
  // caller's to check.
  void Print(std::size_t i, const Conversion& page);

  // Whether every page printed so far was converted and every entry printed was archived.
  bool succeeded() const { return succeeded_; }

 private:
  // Lines for standard error: the page's reasons and what was left out.
  std::string NoteLines(std::size_t i, const Conversion& page, std::size_t printed) const;
  // `entries` without those whose --url form the archive holds or an earlier one repeats.
  std::vector<const ListEntry*> NotArchived(std::vector<const ListEntry*> entries) const;
  void Archive(const std::vector<const ListEntry*>& printed);

  const CliOptions& options_;
  const std::vector<std::string>& addresses_;
  TerminalText& text_;
  TerminalText json_text_{"UTF-8"};
  PrintTargets targets_;
  DownloadArchive* archive_;
  Progress progress_;
  bool succeeded_ = true;
  bool archive_failed_ = false;  // said once
};

}  // namespace veltrano
