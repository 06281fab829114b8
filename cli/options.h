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

struct CliOptions {
  enum class Action { kConvert, kHelp, kVersion };
  Action action = Action::kConvert;
  bool raw = false;       // --raw: the entry as the page writes it
  bool bytes = false;     // --bytes: bytes as found, not converted or escaped
  bool all = false;       // --all: every entry of the list
  bool json = false;      // --json: one JSON object per page
  bool quiet = false;     // -q: no reason lines on standard error
  bool insecure = false;  // -k: no TLS certificate check
  std::size_t jobs = kDefaultJobs;
  unsigned retries = 0;
  // --timeout: the connect and idle limits; zero keeps the fetch's defaults.
  std::chrono::milliseconds timeout{0};
  std::string cookie_file{};               // --cookies; empty: none
  std::string ca_file{};                   // --cacert; empty: the system's CA certificates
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
