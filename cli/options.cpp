#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace veltrano {

namespace {

enum class Id { kHelp, kVersion, kFlag, kJobs, kRetries, kTimeout, kCookies, kCaCert, kInputFile };

struct OptionRow {
  const char* long_name;
  char short_name;         // '\0': none
  const char* value_name;  // null: the option takes no value
  Id id;
  // What --help says of it; each "\n" starts a further line of the description.
  const char* help;
  bool CliOptions::*flag = nullptr;  // for Id::kFlag: the member it sets

  bool takes_value() const { return value_name != nullptr; }
};

// In the order --help lists them.
constexpr OptionRow kOptionRows[] = {
    {"input-file", 'i', "FILE", Id::kInputFile,
     "read page addresses from FILE, one a line ('-': standard input)"},
    {"all", '\0', nullptr, Id::kFlag,
     "print every entry of the page's download list, one a line; lines\n"
     "then no longer match pages: use --json to tell pages apart",
     &CliOptions::all},
    {"json", '\0', nullptr, Id::kFlag,
     "print one JSON object a line per page: \"page\", \"entries\" (each\n"
     "with \"raw\" and \"address\"), \"truncated\", \"status\" and \"error\";\n"
     "every entry is listed",
     &CliOptions::json},
    {"raw", '\0', nullptr, Id::kFlag,
     "print the entry as it stands in the page, without decoding it", &CliOptions::raw},
    {"bytes", '\0', nullptr, Id::kFlag,
     "print the bytes exactly as found (GBK or UTF-8), neither converted\n"
     "nor escaped: for programs that read bytes, not for terminals",
     &CliOptions::bytes},
    {"jobs", '\0', "N", Id::kJobs, "fetch up to N pages at once (default 4, at most 64)"},
    {"retries", '\0', "N", Id::kRetries,
     "fetch a page again up to N times (default 0) when no response\n"
     "came or its body broke off, waiting 1, 2, 4, ... s (at most 30)"},
    {"timeout", '\0', "SECONDS", Id::kTimeout,
     "limit for connecting and for waiting on data (default 30 and 60)"},
    {"cookies", '\0', "FILE", Id::kCookies,
     "send the matching cookies of a Netscape-format cookie file (as\n"
     "curl, wget and yt-dlp read); only lines naming a domain are used;\n"
     "the file is read once and never written"},
    {"cacert", '\0', "FILE", Id::kCaCert,
     "verify servers with the CA certificates in FILE (PEM) instead of\n"
     "the system's, e.g. to trust a private CA"},
    {"insecure", 'k', nullptr, Id::kFlag, "do not verify the server's TLS certificate",
     &CliOptions::insecure},
    {"quiet", 'q', nullptr, Id::kFlag, "print no reason lines on standard error",
     &CliOptions::quiet},
    {"help", 'h', nullptr, Id::kHelp, "show this help and exit"},
    {"version", '\0', nullptr, Id::kVersion, "show the version and exit"},
};

constexpr const char* kUsageHead =
    "Usage: veltrano-convert [OPTIONS] [PAGE_ADDRESS...]\n"
    "Print the real download address of each film page, one line per page, in the order given.\n"
    "The page is fetched and the first entry of its download list (g_downUrlList) is\n"
    "percent-decoded. Page addresses come from the command line, then from each -i file; with\n"
    "neither, from standard input. In those, white space around an address is ignored, and\n"
    "blank lines and lines starting with '#' are skipped. An address without a scheme is\n"
    "fetched with http:// in front.\n"
    "\n"
    "Options:\n";

constexpr const char* kUsageTail =
    "\n"
    "Text is printed in the locale's encoding: an address that is valid UTF-8 is read as UTF-8,\n"
    "any other as GBK. Control characters, and bytes that cannot be shown, are printed as %XX.\n"
    "A page that gives no address prints an empty line, and a line on standard error names the\n"
    "page and the reason. When standard error is a terminal, a progress line shows there.\n"
    "\n"
    "Exit status: 0 when every page gave an address, 1 when any gave none or the output could\n"
    "not be written, 2 for a usage error or a file that cannot be read.\n";

// Where an option's description starts in --help, and the spaces before its short form.
constexpr std::size_t kHelpColumn = 25;
constexpr std::size_t kOptionIndent = 2;

const OptionRow* FindLong(std::string_view name) {
  for (const OptionRow& row : kOptionRows) {
    if (name == row.long_name) return &row;
  }
  return nullptr;
}

const OptionRow* FindShort(char name) {
  for (const OptionRow& row : kOptionRows) {
    if (row.short_name != '\0' && name == row.short_name) return &row;
  }
  return nullptr;
}

std::optional<unsigned long> WholeNumber(std::string_view text, unsigned long min,
                                         unsigned long max) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  if (value < min || value > max) return {};
  return value;
}

// Seconds as a plain decimal ("1", "0.5"), more than zero and at most kMaxTimeoutSeconds.
std::optional<std::chrono::milliseconds> Seconds(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return {};
  double seconds = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return {};
  if (!(seconds > 0) || seconds > kMaxTimeoutSeconds) return {};
  const auto ms = static_cast<long long>(std::ceil(seconds * 1000));
  return std::chrono::milliseconds(ms);
}

// Applies one option; a usage error's message when it does not fit.
std::optional<std::string> Apply(const OptionRow& row, const std::string& value,
                                 CliOptions& options) {
  const std::string name = std::string("--") + row.long_name;
  switch (row.id) {
    case Id::kHelp:
      options.action = CliOptions::Action::kHelp;
      break;
    case Id::kVersion:
      options.action = CliOptions::Action::kVersion;
      break;
    case Id::kFlag:
      options.*row.flag = true;
      break;
    case Id::kJobs:
      if (const auto jobs = WholeNumber(value, 1, kMaxJobs)) {
        options.jobs = *jobs;
        break;
      }
      return name + " takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
             value + "'";
    case Id::kRetries:
      if (const auto retries = WholeNumber(value, 0, kMaxRetries)) {
        options.retries = static_cast<unsigned>(*retries);
        break;
      }
      return name + " takes a whole number from 0 to " + std::to_string(kMaxRetries) + ", not '" +
             value + "'";
    case Id::kTimeout:
      if (const auto timeout = Seconds(value)) {
        options.timeout = *timeout;
        break;
      }
      return name + " takes a number of seconds above 0 and at most " +
             std::to_string(kMaxTimeoutSeconds) + ", not '" + value + "'";
    case Id::kCookies:
      if (value.empty()) return name + " needs a file name";
      options.cookie_file = value;
      break;
    case Id::kCaCert:
      if (value.empty()) return name + " needs a file name";
      options.ca_file = value;
      break;
    case Id::kInputFile:
      if (value.empty()) return name + " needs a file name";
      options.input_files.push_back(value);
      break;
  }
  return std::nullopt;
}

// Options that contradict each other.
std::optional<std::string> Conflict(const CliOptions& options) {
  if (options.json && options.bytes) return "--json and --bytes cannot be used together";
  if (options.json && options.raw) {
    return "--json and --raw cannot be used together (--json gives the raw entries)";
  }
  return std::nullopt;
}

}  // namespace

std::string UsageText() {
  std::string text = kUsageHead;
  for (const OptionRow& row : kOptionRows) {
    std::string names(kOptionIndent, ' ');
    names += row.short_name != '\0' ? std::string{'-', row.short_name, ',', ' '} : "    ";
    names += std::string("--") + row.long_name;
    if (row.takes_value()) names += std::string(" ") + row.value_name;
    names.resize(std::max(names.size() + 2, kHelpColumn), ' ');
    text += names;
    for (const char* c = row.help; *c != '\0'; ++c) {
      text += *c;
      if (*c == '\n') text.append(kHelpColumn, ' ');
    }
    text += '\n';
  }
  return text + kUsageTail;
}

std::variant<CliOptions, UsageError> ParseOptions(const std::vector<std::string>& args) {
  CliOptions options;
  bool only_addresses = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_addresses || arg.size() < 2 || arg[0] != '-') {
      options.addresses.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_addresses = true;
      continue;
    }
    // Each option met here: its row and, for one that takes a value, where the value is.
    const auto take_value = [&](const OptionRow& row, std::optional<std::string> inline_value,
                                const std::string& shown) -> std::optional<std::string> {
      if (!row.takes_value()) {
        if (inline_value) return "option '" + shown + "' takes no value";
        return Apply(row, "", options);
      }
      if (!inline_value) {
        if (i + 1 == args.size()) return "option '" + shown + "' needs a value";
        inline_value = args[++i];
      }
      return Apply(row, *inline_value, options);
    };
    std::optional<std::string> error;
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      const OptionRow* row = FindLong(name);
      if (row == nullptr) return UsageError{"unknown option '--" + name + "'"};
      std::optional<std::string> inline_value;
      if (equals != std::string::npos) inline_value = arg.substr(equals + 1);
      error = take_value(*row, inline_value, "--" + name);
    } else {
      for (std::size_t k = 1; k < arg.size() && !error; ++k) {
        const std::string shown = {'-', arg[k]};
        const OptionRow* row = FindShort(arg[k]);
        if (row == nullptr) return UsageError{"unknown option '" + shown + "'"};
        std::optional<std::string> inline_value;
        if (row->takes_value() && k + 1 < arg.size()) inline_value = arg.substr(k + 1);
        error = take_value(*row, inline_value, shown);
        if (row->takes_value()) break;
      }
    }
    if (error) return UsageError{*error};
    if (options.action != CliOptions::Action::kConvert) return options;
  }
  if (const auto conflict = Conflict(options)) return UsageError{*conflict};
  return options;
}

ConversionOptions ConversionOptionsFor(const CliOptions& options) {
  ConversionOptions conversion;
  if (options.timeout.count() > 0) {
    conversion.fetch.limits.connect_timeout = options.timeout;
    conversion.fetch.limits.idle_timeout = options.timeout;
  }
  conversion.fetch.verify_tls = !options.insecure;
  conversion.fetch.ca_file = options.ca_file;
  conversion.every_entry = options.all || options.json;
  return conversion;
}

}  // namespace veltrano
