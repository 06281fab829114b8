#include "cli/page_output.h"

#include "extract/download_address.h"
#include "extract/download_name.h"

namespace veltrano {
namespace {

constexpr const char* kListCut = "download list too long: only its first entries are listed";

std::string ReasonLine(std::string_view page_address, std::string_view reason, TerminalText& text) {
  return std::string(kProgramName) + ": " + text.Shortened(page_address, kMaxAddressInReason) +
         ": " + text(reason) + "\n";
}

}  // namespace

std::string TextLines(const Conversion& page, const CliOptions& options, TerminalText& text) {
  std::string lines;
  const auto add = [&](const ListEntry& entry) {
    const Text& shown = options.raw ? entry.raw : entry.address;
    if (options.url || options.aria2) {
      lines += DownloadAddress(shown);
      const std::string name = options.aria2 ? DownloadName(shown) : std::string();
      // aria2 reads an indented line after an address as an option for it.
      if (!name.empty()) lines += "\n  out=" + name;
    } else {
      lines += options.bytes ? std::string(shown.bytes()) : text(shown.bytes());
    }
    lines += '\n';
  };
  if (!page.ok()) return "\n";
  if (!options.all) {
    add(page.first);
  } else {
    for (const ListEntry& entry : page.entries) add(entry);
  }
  return lines.empty() ? "\n" : lines;
}

std::string ReasonLines(std::string_view page_address, const Conversion& page, TerminalText& text) {
  std::string lines;
  if (!page.ok()) lines += ReasonLine(page_address, DescribeFailure(page), text);
  if (page.entries_truncated) lines += ReasonLine(page_address, kListCut, text);
  return lines;
}

std::string ProgramMessage(std::string_view message, TerminalText& text) {
  return std::string(kProgramName) + ": " + text(message) + "\n";
}

}  // namespace veltrano
