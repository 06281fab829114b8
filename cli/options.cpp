/*
 * Turns the program's arguments into a CliOptions or a usage message, and builds the --help text,
 * both from the single kOptionRows table. ParseOptions walks the arguments and finds each option's
 * row by long or short name. Its take_value lambda then finds the value, inline or in the next
 * argument, and Apply checks it and stores it in CliOptions. Combined works out the output form
 * when several form options are given. Parsing stops at the first error, and --help or --version
 * ends it as soon as its argument is handled.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "cli/request_options.h"
#include "cli/translation.h"

namespace veltrano {

namespace {

// Chooses what Apply does with a row: set an action, set a bool member, merge an output form, or
// check and store the option's value.
enum class Id {
  kHelp,
  kVersion,
  kFlag,
  kForm,
  kJobs,
  kRetries,
  kTimeout,
  kCookies,
  kCaCert,
  kInputFile,
  kUserAgent,
  kReferer,
  kHeader,
  kProxy,
  kDownloadArchive,
};

// One option as ParseOptions matches it and as UsageText prints it. The flag and form fields are
// read only for rows whose id is kFlag or kForm.
struct OptionRow {
  const char* long_name;
  char short_name;         // '\0': none
  const char* value_name;  // null: the option takes no value
  Id id;
  // What --help says of it; each "\n" starts a further line of the description.
  const char* help;
  // A pointer to a CliOptions member, so a single Apply case serves every plain switch: --all, -k
  // and -q each only name their member.
  bool CliOptions::*flag = nullptr;     // for Id::kFlag: the member it sets
  OutputForm form = OutputForm::kText;  // for Id::kForm: the form it asks for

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
    {"json", '\0', nullptr, Id::kForm,
     "print one JSON object a line per page: \"page\", \"entries\" (each\n"
     "with \"raw\", \"address\", \"url\" and \"name\"), \"truncated\", \"status\"\n"
     "and \"error\"; every entry is listed",
     nullptr, OutputForm::kJson},
    {"url", '\0', nullptr, Id::kForm,
     "print each address as a downloader takes it: bytes 0x80 and above,\n"
     "spaces and control bytes as %XX; plain ASCII, exact for any\n"
     "downloader (what 复制下载地址 copies in the window)",
     nullptr, OutputForm::kUrl},
    {"aria2", '\0', nullptr, Id::kForm,
     "print aria2's input-file form: the --url line, then \"  out=NAME\"\n"
     "with the file's name in UTF-8 and \"  referer=PAGE\" (veltrano-convert\n"
     "--aria2 -i FILE | aria2c -i -)",
     nullptr, OutputForm::kAria2},
    {"raw", '\0', nullptr, Id::kForm,
     "print the entry as it stands in the page, without decoding it", nullptr, OutputForm::kRaw},
    {"bytes", '\0', nullptr, Id::kForm,
     "print the bytes exactly as found (GBK or UTF-8), neither converted\n"
     "nor escaped: for programs that read bytes, not for terminals",
     nullptr, OutputForm::kBytes},
    {"download-archive", '\0', "FILE", Id::kDownloadArchive,
     "skip each entry whose --url form is a line of FILE, and add every\n"
     "entry printed to FILE (created with mode 0600 when missing)"},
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
    {"user-agent", 'A', "UA", Id::kUserAgent,
     "send UA as the User-Agent header instead of the fixed one"},
    {"referer", 'e', "URL", Id::kReferer, "send URL (http or https) as the Referer header"},
    {"header", 'H', "'NAME: VALUE'", Id::kHeader,
     "add a header line to the request (repeatable); one named like a\n"
     "fixed header (Accept, Pragma) replaces it, 'NAME:' leaves it out;\n"
     "Host, Cookie and Content-Length are refused"},
    {"proxy", 'x', "URL", Id::kProxy,
     "fetch through the proxy at URL: http://, https://, socks4://,\n"
     "socks5:// or socks5h:// (the proxy resolves host names) and\n"
     "HOST:PORT, with USER:PASSWORD@ if it asks; without it, the\n"
     "variables http_proxy, https_proxy, all_proxy and no_proxy apply"},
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

// Linear search with an exact match on the whole name, so a prefix like "--jo" does not count as
// --jobs and comes back as null.
const OptionRow* FindLong(std::string_view name) {
  for (const OptionRow& row : kOptionRows) {
    if (name == row.long_name) return &row;
  }
  return nullptr;
}

// Rows without a short form hold '\0', and the first test keeps such rows from ever matching.
const OptionRow* FindShort(char name) {
  for (const OptionRow& row : kOptionRows) {
    if (row.short_name != '\0' && name == row.short_name) return &row;
  }
  return nullptr;
}

// from_chars takes no sign, no leading space and no trailing text, so "+4", " 4", "-1" and "4x"
// all give nothing. A value too large for unsigned long fails with result_out_of_range. For
// example "65" with max 64 parses, but it fails the range test.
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
  // The character filter rejects signs, exponents and spaces before parsing, and also "inf" and
  // "nan", which from_chars would accept whatever the format.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return {};
  double seconds = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return {};
  // The negated form also rejects "0", "0.0" and "000".
  if (!(seconds > 0) || seconds > kMaxTimeoutSeconds) return {};
  // Rounding up keeps any positive input above zero: "0.0001" is 0.1 ms and becomes 1 ms rather
  // than 0, which would mean the fetch's defaults. 86400 s becomes 86400000 ms.
  const auto ms = static_cast<long long>(std::ceil(seconds * 1000));
  return std::chrono::milliseconds(ms);
}

// The option that asks for `form`, and how it ranks when two are named in a usage error.
const OptionRow& FormRow(OutputForm form) {
  for (const OptionRow& row : kOptionRows) {
    if (row.id == Id::kForm && row.form == form) return row;
  }
  // kRawBytes and kText have no row of their own, so they fall back to the --raw row. That row
  // exists, so the recursion ends after one step.
  return FormRow(OutputForm::kRaw);  // kRawBytes, and kText that no option asks for
}

// The form that options asking for `given` and then `added` make together, or a usage error.
std::variant<OutputForm, std::string> Combined(OutputForm given, OutputForm added) {
  const auto raw_or_bytes = [](OutputForm form) {
    return form == OutputForm::kRaw || form == OutputForm::kBytes || form == OutputForm::kRawBytes;
  };
  // kText means no form option so far. Naming the same form twice is not an error.
  if (given == OutputForm::kText || given == added) return added;
  // Any mix of --raw and --bytes gives kRawBytes, in either order and however often repeated.
  if (raw_or_bytes(given) && raw_or_bytes(added)) return OutputForm::kRawBytes;
  // Named in a fixed order, whatever the order given: the ASCII forms first, then --json.
  constexpr OutputForm kNamingOrder[] = {OutputForm::kUrl, OutputForm::kAria2, OutputForm::kJson,
                                         OutputForm::kRaw, OutputForm::kBytes};
  const auto rank = [&](OutputForm form) {
    return std::find(std::begin(kNamingOrder), std::end(kNamingOrder), form) -
           std::begin(kNamingOrder);
  };
  // Orders the two names by rank so the message reads the same either way. "--json --url" and
  // "--url --json" both give "--url and --json cannot be used together". kRawBytes is not in the
  // list, so its rank is 5, last. "--raw --bytes --json" swaps to "--json and --raw".
  if (rank(added) < rank(given)) std::swap(given, added);
  return Translated(
      "{1} and {2} cannot be used together",
      {std::string("--") + FormRow(given).long_name, std::string("--") + FormRow(added).long_name});
}

std::string NeedsFileName(const std::string& name) {
  return Translated("{1} needs a file name", {name});
}

std::string WholeNumberRange(unsigned long min, unsigned long max) {
  return Translated("takes a whole number from {1} to {2}",
                    {std::to_string(min), std::to_string(max)});
}

// The shape of most value errors, e.g. "--jobs takes a whole number from 1 to 64, not '0'".
std::string Refused(const std::string& name, const std::string& why, const std::string& value) {
  return Translated("{1} {2}, not '{3}'", {name, why, value});
}

// Sets `member` to `value` unless `error` says why it cannot be; then the usage error's message.
std::optional<std::string> SetChecked(std::string& member, const std::string& value,
                                      std::optional<std::string> error, const std::string& name) {
  // The check's reason wins, and the member keeps its earlier value.
  if (error) return Refused(name, *error, value);
  member = value;
  return std::nullopt;
}

// Applies one option; a usage error's message when it does not fit.
std::optional<std::string> Apply(const OptionRow& row, const std::string& value,
                                 CliOptions& options) {
  // Messages always use the long name, so "-x bad" is reported as --proxy.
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
    case Id::kForm: {
      auto combined = Combined(options.form, row.form);
      if (auto* error = std::get_if<std::string>(&combined)) return std::move(*error);
      options.form = std::get<OutputForm>(combined);
      break;
    }
    case Id::kJobs:
      // The range checks in WholeNumber bound jobs between 1 and kMaxJobs. A later --jobs
      // overwrites an earlier one.
      if (const auto jobs = WholeNumber(value, 1, kMaxJobs)) {
        options.jobs = *jobs;
        break;
      }
      return Refused(name, WholeNumberRange(1, kMaxJobs), value);
    case Id::kRetries:
      if (const auto retries = WholeNumber(value, 0, kMaxRetries)) {
        // The cast cannot lose anything, since WholeNumber has already capped the value at
        // kMaxRetries (100).
        options.retries = static_cast<unsigned>(*retries);
        break;
      }
      return Refused(name, WholeNumberRange(0, kMaxRetries), value);
    case Id::kTimeout:
      if (const auto timeout = Seconds(value)) {
        options.timeout = *timeout;
        break;
      }
      return Refused(name,
                     Translated("takes a number of seconds above 0 and at most {1}",
                                {std::to_string(kMaxTimeoutSeconds)}),
                     value);
    case Id::kCookies:
      // "--cookies=" gives an empty value, and it is refused here. An empty cookie_file would
      // otherwise read as "no cookie file".
      if (value.empty()) return NeedsFileName(name);
      options.cookie_file = value;
      break;
    case Id::kCaCert:
      if (value.empty()) return NeedsFileName(name);
      options.ca_file = value;
      break;
    case Id::kUserAgent:
      // SetChecked returns nullopt on success, so this return also ends the case without an error.
      return SetChecked(options.user_agent, value, CheckUserAgent(value), name);
    case Id::kReferer:
      return SetChecked(options.referer, value, CheckReferer(value), name);
    case Id::kHeader:
      if (auto error = CheckHeader(value)) return Refused(name, *error, value);
      // Each -H adds to the list in command-line order. Nothing is replaced here.
      options.headers.push_back(value);
      break;
    case Id::kProxy:
      // The value is not repeated: it may hold the proxy's password.
      if (auto error = CheckProxy(value)) return name + " " + *error;
      options.proxy = value;
      break;
    case Id::kDownloadArchive:
      if (value.empty()) return NeedsFileName(name);
      options.download_archive = value;
      break;
    case Id::kInputFile:
      if (value.empty()) return NeedsFileName(name);
      // Input files pile up in order. "-" is stored as given.
      options.input_files.push_back(value);
      break;
  }
  return std::nullopt;
}

}  // namespace

// Each row's names fill the first kHelpColumn columns and its description follows. "  -i,
// --input-file FILE" is 23 characters; 23 + 2 is not above 25, so it is padded to 25. "
// --download-archive FILE" is 29, so it gets a newline and 25 spaces, and its description starts
// in column 25 of the next line.
std::string UsageText() {
  std::string text = kUsageHead;
  for (const OptionRow& row : kOptionRows) {
    std::string names(kOptionIndent, ' ');
    names += row.short_name != '\0' ? std::string{'-', row.short_name, ',', ' '} : "    ";
    names += std::string("--") + row.long_name;
    if (row.takes_value()) names += std::string(" ") + row.value_name;
    // Names too long for the column get their description on the next line.
    if (names.size() + 2 > kHelpColumn) names += '\n';
    // After a newline, the size grows by kHelpColumn spaces counted from the line break. Otherwise
    // the names are padded out to the column.
    names.resize(names.back() == '\n' ? names.size() + kHelpColumn : kHelpColumn, ' ');
    text += names;
    // Each "\n" in a description is followed by the indentation, so every continuation line lines
    // up in column 25.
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
    // A lone "-" and anything after "--" are page addresses. So "-" here is an address string, not
    // standard input.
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
        if (inline_value) return Translated("option '{1}' takes no value", {shown});
        return Apply(row, "", options);
      }
      if (!inline_value) {
        if (i + 1 == args.size()) return Translated("option '{1}' needs a value", {shown});
        // The next argument is taken whole even if it starts with '-'. "-i -q" reads "-q" as the
        // input file's name.
        inline_value = args[++i];
      }
      return Apply(row, *inline_value, options);
    };
    std::optional<std::string> error;
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      // equals - 2 is the length between "--" and '='. "--jobs=8" gives "jobs" and the value "8".
      // Without '=', npos takes the rest of the argument.
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      const OptionRow* row = FindLong(name);
      if (row == nullptr) return UsageError{Translated("unknown option '{1}'", {"--" + name})};
      std::optional<std::string> inline_value;
      if (equals != std::string::npos) inline_value = arg.substr(equals + 1);
      error = take_value(*row, inline_value, "--" + name);
    } else {
      // Bundled short options apply left to right: "-qk" sets quiet, then insecure. The loop stops
      // at the first error.
      for (std::size_t k = 1; k < arg.size() && !error; ++k) {
        const std::string shown = {'-', arg[k]};
        const OptionRow* row = FindShort(arg[k]);
        if (row == nullptr) return UsageError{Translated("unknown option '{1}'", {shown})};
        std::optional<std::string> inline_value;
        // For "-iFILE" the value is the rest of the argument. For a bare "-i", take_value reads
        // the next argument.
        if (row->takes_value() && k + 1 < arg.size()) inline_value = arg.substr(k + 1);
        error = take_value(*row, inline_value, shown);
        // Once an option has taken a value, the rest of this argument (or the next argument)
        // belongs to it, so no more letters are read.
        if (row->takes_value()) break;
      }
    }
    if (error) return UsageError{*error};
    // --help and --version return at once and nothing after them is checked: "--help --bogus"
    // prints help. "--bogus --help" still fails on --bogus first.
    if (options.action != CliOptions::Action::kConvert) return options;
  }
  return options;
}

// Copies the request settings from CliOptions into the fetch options, but not the cookies.
ConversionOptions ConversionOptionsFor(const CliOptions& options) {
  ConversionOptions conversion;
  // A zero timeout, the default, leaves the fetch's own connect and idle limits in place. A set
  // --timeout replaces both limits with the same value.
  if (options.timeout.count() > 0) {
    conversion.fetch.limits.connect_timeout = options.timeout;
    conversion.fetch.limits.idle_timeout = options.timeout;
  }
  conversion.fetch.verify_tls = !options.insecure;
  conversion.fetch.ca_file = options.ca_file;
  conversion.fetch.user_agent = options.user_agent;
  conversion.fetch.referer = options.referer;
  conversion.fetch.headers = options.headers;
  conversion.fetch.proxy = options.proxy;
  // Every entry even when one is printed: how many were left out is worth a line.
  conversion.every_entry = true;
  return conversion;
}

}  // namespace veltrano
