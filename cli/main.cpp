// veltrano-convert: prints the real download address of each film page given, one per line.
#include <unistd.h>

#include <clocale>
#include <exception>
#include <iostream>
#include <thread>
#include <variant>

#include "cli/cookies.h"
#include "cli/input.h"
#include "cli/json_output.h"
#include "cli/options.h"
#include "cli/page_output.h"
#include "cli/progress.h"
#include "cli/retry.h"
#include "cli/terminal_text.h"
#include "extract/fetch/ordered_jobs.h"
#include "extract/page_address.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitSomeFailed = 1;  // also when the output could not be written
constexpr int kExitUsage = 2;       // also when an input, cookie or CA file cannot be read
constexpr const char* kTryHelp = "Try 'veltrano-convert --help'.\n";
constexpr const char* kCaFileName = "CA certificate file";

int Run(const std::vector<std::string>& args, veltrano::TerminalText& text) {
  using namespace veltrano;
  const auto parsed = ParseOptions(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << ProgramMessage(error->message, text) << kTryHelp;
    return kExitUsage;
  }
  const CliOptions& options = std::get<CliOptions>(parsed);
  if (options.action == CliOptions::Action::kHelp) {
    std::cout << UsageText();
    return kExitSuccess;
  }
  if (options.action == CliOptions::Action::kVersion) {
    std::cout << kProgramName << " " << VELTRANO_VERSION << "\n";
    return kExitSuccess;
  }
  std::vector<std::string> cookies;
  if (!options.cookie_file.empty()) {
    auto read = ReadCookieFile(options.cookie_file);
    if (const auto* error = std::get_if<InputError>(&read)) {
      std::cerr << ProgramMessage(error->message, text);
      return kExitUsage;
    }
    cookies = std::move(std::get<std::vector<std::string>>(read));
  }
  if (!options.ca_file.empty()) {
    if (const auto error = CheckReadable(options.ca_file, kCaFileName)) {
      std::cerr << ProgramMessage(error->message, text);
      return kExitUsage;
    }
  }
  auto gathered = GatherAddresses(options, std::cin, isatty(STDIN_FILENO) == 1);
  if (const auto* error = std::get_if<InputError>(&gathered)) {
    std::cerr << ProgramMessage(error->message, text) << kTryHelp;
    return kExitUsage;
  }
  const std::vector<std::string> addresses = std::move(std::get<0>(gathered));

  ConversionOptions conversion_options = ConversionOptionsFor(options);
  conversion_options.fetch.cookies = std::move(cookies);
  const Sleeper sleep = [](std::chrono::seconds wait) { std::this_thread::sleep_for(wait); };
  TerminalText json_text("UTF-8");
  Progress progress(std::cerr, addresses.size(),
                    ShowsProgress(isatty(STDERR_FILENO) == 1, addresses.size(), options.quiet));
  const bool output_is_terminal = isatty(STDOUT_FILENO) == 1;
  bool all_converted = true;
  const auto print = [&](std::size_t i, Conversion& page) {
    all_converted = all_converted && page.ok();
    // The progress line shares its terminal with whatever else is printed there.
    if (output_is_terminal) progress.Clear();
    if (!options.quiet) {
      const std::string reasons = ReasonLines(addresses[i], page, text);
      if (!reasons.empty()) {
        progress.Clear();
        std::cerr << reasons;
      }
    }
    if (options.json) {
      std::cout << JsonLine(addresses[i], page, json_text) << '\n';
    } else {
      std::cout << TextLines(page, options, text);
    }
    std::cout.flush();
    progress.PageDone(!page.ok());
  };
  try {
    RunInOrder<Conversion>(
        addresses.size(), options.jobs,
        [&](std::size_t i) {
          // Read as the window reads a pasted address: "www.site.example/x" is an http address.
          return ConvertWithRetries(NormalisePageAddress(Text(addresses[i])), conversion_options,
                                    options.retries, sleep);
        },
        print,
        [&](std::size_t i, std::exception_ptr error) {
          Conversion page = FailedPage(error);
          print(i, page);
        },
        ConversionBytes);
  } catch (const std::exception& error) {
    // Printing a page's failure failed as well: stop with what was printed.
    std::cerr << ProgramMessage(error.what(), text);
    return kExitSomeFailed;
  }
  return all_converted ? kExitSuccess : kExitSomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  veltrano::TerminalText text(veltrano::OutputCodeset());
  const int status = Run(std::vector<std::string>(argv + 1, argv + argc), text);
  // A script must not take lost output (a full disk, say) for success.
  if (!std::cout.flush()) {
    std::cerr << veltrano::kProgramName << ": could not write the output\n";
    return status == kExitSuccess ? kExitSomeFailed : status;
  }
  return status;
}
