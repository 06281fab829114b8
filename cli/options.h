// The converter's command line, parsed into a plain struct or a usage error; nothing is read,
// fetched or printed here.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "extract/fetch/conversion.h"

namespace veltrano {

inline constexpr std::size_t kDefaultJobs = 4;
inline constexpr std::size_t kMaxJobs = 64;
inline constexpr unsigned kMaxRetries = 100;
inline constexpr int kMaxTimeoutSeconds = 86400;

// The text --help prints, its option lines made from the option table that ParseOptions reads.
std::string UsageText();

// What is printed for each page. --raw and --bytes together are the one pair of form options
// that combine; any other two are a usage error.
enum class OutputForm {
  kText,      // the decoded entry, shown in the locale's encoding
  kRaw,       // --raw: the entry as the page writes it, shown in the locale's encoding
  kBytes,     // --bytes: the decoded entry's bytes as found, not converted or escaped
  kRawBytes,  // --raw --bytes: the entry as the page writes it, its bytes as found
  kJson,      // --json: one JSON object per page
  kUrl,       // --url: the address as a downloader takes it, pure ASCII
  kAria2,     // --aria2: aria2's input-file form, the address and its options
};

struct CliOptions {
  enum class Action { kConvert, kHelp, kVersion };
  Action action = Action::kConvert;
  OutputForm form = OutputForm::kText;
  bool all = false;       // --all: every entry of the list
  bool quiet = false;     // -q: no reason lines on standard error
  bool insecure = false;  // -k: no TLS certificate check
  std::size_t jobs = kDefaultJobs;
  unsigned retries = 0;
  // --timeout: the connect and idle limits; zero keeps the fetch's defaults.
  std::chrono::milliseconds timeout{0};
  std::string cookie_file{};               // --cookies; empty: none
  std::string ca_file{};                   // --cacert; empty: the system's CA certificates
  std::string user_agent{};                // -A; empty: the fixed one
  std::string referer{};                   // -e; empty: none
  std::vector<std::string> headers{};      // -H, in order, each checked as "Name: value"
  std::string proxy{};                     // -x; empty: the environment's variables decide
  std::string download_archive{};          // --download-archive; empty: none
  std::vector<std::string> input_files{};  // -i, in order; "-" is standard input
  std::vector<std::string> addresses{};    // page addresses on the command line, in order

  bool operator==(const CliOptions&) const = default;
};

struct UsageError {
  std::string message;  // one line, without the program's name
};

// Parses the arguments after the program's name. GNU style: "--name VALUE" or "--name=VALUE",
// short flags bundled ("-qk", "-iFILE"), "--" ends the options. --help and --version win as
// soon as they are met.
std::variant<CliOptions, UsageError> ParseOptions(const std::vector<std::string>& args);

// What the options ask of each conversion; the cookies are the caller's to add, from the file
// read once (ReadCookieFile).
ConversionOptions ConversionOptionsFor(const CliOptions& options);

}  // namespace veltrano
