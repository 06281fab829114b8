// veltrano-convert: prints the real download address of each film page given, one per line.
#include <unistd.h>

#include <clocale>
#include <exception>
#include <iostream>
#include <memory>
#include <thread>
#include <variant>

#include "cli/cookies.h"
#include "cli/download_archive.h"
#include "cli/input.h"
#include "cli/options.h"
#include "cli/page_output.h"
#include "cli/page_printer.h"
#include "cli/retry.h"
#include "cli/terminal_text.h"
#include "cli/translation.h"
#include "extract/fetch/ordered_jobs.h"
#include "extract/page_address.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitSomeFailed = 1;  // also when the output could not be written
constexpr int kExitUsage = 2;       // also when an input, cookie, CA or archive file cannot be read
constexpr const char* kCaFileName = "CA certificate file";

// The line that follows a usage error.
std::string TryHelp(veltrano::TerminalText& text) {
  return text(veltrano::Translated("Try '{1} --help'.", {veltrano::kProgramName})) + "\n";
}

// What a conversion run needs once its options are settled.
struct Batch {
  std::vector<std::string> addresses;
  veltrano::ConversionOptions conversion;
  std::unique_ptr<veltrano::DownloadArchive> archive;  // null without --download-archive
};

// Reads the cookie file, the addresses and the archive and checks the CA file: a Batch, or the
// exit status after saying what went wrong.
std::variant<Batch, int> SetUp(const veltrano::CliOptions& options, veltrano::TerminalText& text) {
  using namespace veltrano;
  Batch batch{.addresses = {}, .conversion = ConversionOptionsFor(options), .archive = nullptr};
  if (!options.cookie_file.empty()) {
    auto read = ReadCookieFile(options.cookie_file);
    if (const auto* error = std::get_if<InputError>(&read)) {
      std::cerr << ProgramMessage(error->message, text);
      return kExitUsage;
    }
    batch.conversion.fetch.cookies = std::move(std::get<std::vector<std::string>>(read));
  }
  if (!options.ca_file.empty()) {
    if (const auto error = CheckReadable(options.ca_file, kCaFileName)) {
      std::cerr << ProgramMessage(error->message, text);
      return kExitUsage;
    }
  }
  auto gathered = GatherAddresses(options, std::cin, isatty(STDIN_FILENO) == 1);
  if (const auto* error = std::get_if<InputError>(&gathered)) {
    std::cerr << ProgramMessage(error->message, text) << TryHelp(text);
    return kExitUsage;
  }
  batch.addresses = std::move(std::get<0>(gathered));
  if (!options.download_archive.empty()) {
    auto opened = DownloadArchive::Open(options.download_archive);
    if (const auto* error = std::get_if<InputError>(&opened)) {
      std::cerr << ProgramMessage(error->message, text);
      return kExitUsage;
    }
    batch.archive = std::move(std::get<0>(opened));
  }
  return batch;
}

// Converts every page of `batch`, printing each in input order as it is done.
int ConvertAll(const veltrano::CliOptions& options, const Batch& batch,
               veltrano::TerminalText& text) {
  using namespace veltrano;
  const Sleeper sleep = [](std::chrono::seconds wait) { std::this_thread::sleep_for(wait); };
  PagePrinter printer(options, batch.addresses, text,
                      {.out = std::cout,
                       .err = std::cerr,
                       .out_is_terminal = isatty(STDOUT_FILENO) == 1,
                       .err_is_terminal = isatty(STDERR_FILENO) == 1},
                      batch.archive.get());
  try {
    RunInOrder<Conversion>(
        batch.addresses.size(), options.jobs,
        [&](std::size_t i) {
          // Read as the window reads a pasted address: "www.site.example/x" is an http address.
          return ConvertWithRetries(NormalisePageAddress(Text(batch.addresses[i])),
                                    batch.conversion, options.retries, sleep);
        },
        [&](std::size_t i, Conversion& page) { printer.Print(i, page); },
        [&](std::size_t i, std::exception_ptr error) { printer.Print(i, FailedPage(error)); },
        ConversionBytes);
  } catch (const std::exception& error) {
    // Printing a page's failure failed as well: stop with what was printed.
    std::cerr << ProgramMessage(error.what(), text);
    return kExitSomeFailed;
  }
  return printer.succeeded() ? kExitSuccess : kExitSomeFailed;
}

int Run(const std::vector<std::string>& args, veltrano::TerminalText& text) {
  using namespace veltrano;
  const auto parsed = ParseOptions(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << ProgramMessage(error->message, text) << TryHelp(text);
    return kExitUsage;
  }
  const CliOptions& options = std::get<CliOptions>(parsed);
  switch (options.action) {
    case CliOptions::Action::kHelp:
      std::cout << UsageText();
      return kExitSuccess;
    case CliOptions::Action::kVersion:
      std::cout << kProgramName << " " << VELTRANO_VERSION << "\n";
      return kExitSuccess;
    case CliOptions::Action::kConvert:
      break;
  }
  const auto set_up = SetUp(options, text);
  if (const int* status = std::get_if<int>(&set_up)) return *status;
  return ConvertAll(options, std::get<Batch>(set_up), text);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  veltrano::SetUpTranslation();
  veltrano::TerminalText text(veltrano::OutputCodeset());
  const int status = Run(std::vector<std::string>(argv + 1, argv + argc), text);
  // A script must not take lost output (a full disk, say) for success.
  if (!std::cout.flush()) {
    std::cerr << veltrano::ProgramMessage(veltrano::Translated("could not write the output"), text);
    return status == kExitSuccess ? kExitSomeFailed : status;
  }
  return status;
}
