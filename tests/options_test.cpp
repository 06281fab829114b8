// The converter's command line and address input, parsed in-process.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/cookies.h"
#include "cli/input.h"
#include "tests/support/scratch_path.h"

namespace veltrano {
namespace {

using namespace std::chrono_literals;
using Action = CliOptions::Action;

TEST(ParseOptions, AcceptedCommandLines) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    CliOptions expected;
  } cases[] = {
      {"nothing", {}, {}},
      {"addresses in order",
       {"http://a/1", "http://a/2"},
       {.addresses = {"http://a/1", "http://a/2"}}},
      {"help", {"--help"}, {.action = Action::kHelp}},
      {"short help", {"-h"}, {.action = Action::kHelp}},
      {"help wins over a later bad option", {"-h", "--bogus"}, {.action = Action::kHelp}},
      {"version", {"--version"}, {.action = Action::kVersion}},
      {"raw bytes of every entry",
       {"--raw", "--bytes", "--all"},
       {.form = OutputForm::kRawBytes, .all = true}},
      {"bytes then raw", {"--bytes", "--raw"}, {.form = OutputForm::kRawBytes}},
      {"raw", {"--raw"}, {.form = OutputForm::kRaw}},
      {"bytes", {"--bytes"}, {.form = OutputForm::kBytes}},
      {"a form given twice", {"--url", "--url"}, {.form = OutputForm::kUrl}},
      {"json", {"--json", "--all"}, {.form = OutputForm::kJson, .all = true}},
      {"url", {"--url"}, {.form = OutputForm::kUrl}},
      {"aria2 with every entry of a file's pages",
       {"--aria2", "--all", "-i", "p.txt"},
       {.form = OutputForm::kAria2, .all = true, .input_files = {"p.txt"}}},
      {"short flags", {"-q", "-k"}, {.quiet = true, .insecure = true}},
      {"bundled short flags", {"-qk"}, {.quiet = true, .insecure = true}},
      {"long quiet and insecure", {"--quiet", "--insecure"}, {.quiet = true, .insecure = true}},
      {"jobs as next argument", {"--jobs", "16"}, {.jobs = 16}},
      {"jobs after =", {"--jobs=64"}, {.jobs = 64}},
      {"retries", {"--retries", "3"}, {.retries = 3}},
      {"no retries", {"--retries=0"}, {}},
      {"timeout in seconds", {"--timeout", "1"}, {.timeout = 1000ms}},
      {"timeout with a fraction", {"--timeout=0.25"}, {.timeout = 250ms}},
      {"cookies", {"--cookies", "c.txt"}, {.cookie_file = "c.txt"}},
      {"CA certificates", {"--cacert", "ca.pem"}, {.ca_file = "ca.pem"}},
      {"CA certificates and no verification",
       {"--cacert=ca.pem", "-k"},
       {.insecure = true, .ca_file = "ca.pem"}},
      {"request options",
       {"-A", "Agent/1", "-e", "http://a.example/", "-H", "X-A: 1", "--header=X-B: 2", "-x",
        "socks5h://127.0.0.1:1080"},
       {.user_agent = "Agent/1",
        .referer = "http://a.example/",
        .headers = {"X-A: 1", "X-B: 2"},
        .proxy = "socks5h://127.0.0.1:1080"}},
      {"download archive", {"--download-archive", "seen.txt"}, {.download_archive = "seen.txt"}},
      {"input files in order",
       {"-i", "a.txt", "--input-file", "-", "--input-file=b.txt"},
       {.input_files = {"a.txt", "-", "b.txt"}}},
      {"input file glued to -i", {"-ia.txt"}, {.input_files = {"a.txt"}}},
      {"input file after bundled flags",
       {"-qi", "a.txt"},
       {.quiet = true, .input_files = {"a.txt"}}},
      {"a lone dash is an address", {"-"}, {.addresses = {"-"}}},
      {"-- ends the options", {"--", "--json", "-q"}, {.addresses = {"--json", "-q"}}},
      {"options among addresses",
       {"http://a/1", "-q", "http://a/2"},
       {.quiet = true, .addresses = {"http://a/1", "http://a/2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ParseOptions(c.args);
    // If a row fails to parse, the streamed UsageError message shows why. ASSERT ends the whole
    // test there, so the rows after it are not run.
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << std::get<UsageError>(parsed).message;
    // Whole structs are compared with operator==, so a mismatch reports only the row's name from
    // SCOPED_TRACE and not which field differs.
    EXPECT_TRUE(std::get<CliOptions>(parsed) == c.expected);
  }
}

// Messages are matched as substrings, so a row may give only the start of one. The rows bound
// --jobs to 1..64, --retries to 0..100 and --timeout to above 0 and at most 86400 seconds, with no
// unit or exponent. Two conflicting forms are named in a fixed order whatever order they were
// typed in: "--raw --json" gives "--json and --raw", and "--json --aria2" gives "--aria2 and
// --json". When --raw and --bytes come together with --json, the message names --raw.
TEST(ParseOptions, UsageErrors) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"unknown long option", {"--fast"}, "unknown option '--fast'"},
      {"unknown short option", {"-y"}, "unknown option '-y'"},
      {"unknown option in a bundle", {"-qz"}, "unknown option '-z'"},
      {"jobs without a number", {"--jobs"}, "option '--jobs' needs a value"},
      {"jobs of zero", {"--jobs", "0"}, "--jobs takes a whole number from 1 to 64, not '0'"},
      {"jobs above the cap", {"--jobs=65"}, "--jobs takes a whole number from 1 to 64"},
      {"jobs not a number", {"--jobs=many"}, "--jobs takes a whole number"},
      {"jobs negative", {"--jobs=-1"}, "--jobs takes a whole number"},
      {"retries not a number", {"--retries", "x"}, "--retries takes a whole number from 0 to 100"},
      {"retries above the cap", {"--retries", "101"}, "--retries takes a whole number"},
      {"timeout of zero", {"--timeout", "0"}, "--timeout takes a number of seconds above 0"},
      {"timeout negative", {"--timeout=-1"}, "--timeout takes a number of seconds"},
      {"timeout with a unit", {"--timeout=5s"}, "--timeout takes a number of seconds"},
      {"timeout too long", {"--timeout=86401"}, "--timeout takes a number of seconds"},
      {"timeout as exponent", {"--timeout=1e3"}, "--timeout takes a number of seconds"},
      {"cookies without a file", {"--cookies"}, "option '--cookies' needs a value"},
      {"cookies with an empty name", {"--cookies="}, "--cookies needs a file name"},
      {"CA certificates without a file", {"--cacert"}, "option '--cacert' needs a value"},
      {"CA certificates with an empty name", {"--cacert="}, "--cacert needs a file name"},
      {"input file missing", {"-i"}, "option '-i' needs a value"},
      {"download archive with an empty name", {"--download-archive="},
       "--download-archive needs a file name"},
      {"flag given a value", {"--json=yes"}, "option '--json' takes no value"},
      {"json with bytes", {"--json", "--bytes"}, "--json and --bytes cannot be used together"},
      {"json with raw", {"--raw", "--json"}, "--json and --raw cannot be used together"},
      {"url with raw", {"--url", "--raw"}, "--url and --raw cannot be used together"},
      {"url with bytes", {"--bytes", "--url"}, "--url and --bytes cannot be used together"},
      {"aria2 with json", {"--json", "--aria2"}, "--aria2 and --json cannot be used together"},
      {"aria2 with raw", {"--aria2", "--raw"}, "--aria2 and --raw cannot be used together"},
      {"raw bytes with json", {"--raw", "--bytes", "--json"}, "--json and --raw cannot be"},
      {"url with aria2", {"--aria2", "--url"}, "--url and --aria2 cannot be used together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ParseOptions(c.args);
    // Parsing must have failed; an accepted line ends the test here, before std::get could throw
    // on the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_NE(std::get<UsageError>(parsed).message.find(c.message), std::string::npos)
        << std::get<UsageError>(parsed).message;
  }
}

// With empty CliOptions, the fetch limits equal FetchLimits' own defaults, TLS is verified, and
// every_entry is already true without --all.
TEST(ConversionOptionsFor, CarriesTheFetchSettings) {
  const ConversionOptions defaults = ConversionOptionsFor({});
  EXPECT_EQ(defaults.fetch.limits.connect_timeout, FetchLimits{}.connect_timeout);
  EXPECT_EQ(defaults.fetch.limits.idle_timeout, FetchLimits{}.idle_timeout);
  EXPECT_TRUE(defaults.fetch.verify_tls);
  EXPECT_TRUE(defaults.fetch.ca_file.empty());
  EXPECT_TRUE(defaults.fetch.cookies.empty());
  EXPECT_TRUE(defaults.every_entry);  // the entries left out are counted

  // A --timeout of 1500ms sets both the connect and idle timeouts to 1500ms but leaves
  // transfer_timeout at its default. --insecure clears verify_tls. The JSON form keeps every_entry
  // true.
  const ConversionOptions set = ConversionOptionsFor(
      {.form = OutputForm::kJson, .insecure = true, .timeout = 1500ms, .cookie_file = "c", .ca_file = "ca"});
  EXPECT_EQ(set.fetch.limits.connect_timeout, 1500ms);
  EXPECT_EQ(set.fetch.limits.idle_timeout, 1500ms);
  EXPECT_EQ(set.fetch.limits.transfer_timeout, FetchLimits{}.transfer_timeout);
  EXPECT_FALSE(set.fetch.verify_tls);
  EXPECT_EQ(set.fetch.ca_file, "ca");
  EXPECT_TRUE(set.fetch.cookies.empty());  // the file is read once, by the caller
  EXPECT_TRUE(set.every_entry);
  // The request fields are passed through unchanged, and each of them is empty when not given.
  const ConversionOptions request = ConversionOptionsFor(
      {.user_agent = "A", .referer = "http://r/", .headers = {"X: 1"}, .proxy = "http://p:1"});
  EXPECT_EQ(request.fetch.user_agent, "A");
  EXPECT_EQ(request.fetch.referer, "http://r/");
  EXPECT_EQ(request.fetch.headers, std::vector<std::string>{"X: 1"});
  EXPECT_EQ(request.fetch.proxy, "http://p:1");
  EXPECT_TRUE(defaults.fetch.user_agent.empty() && defaults.fetch.referer.empty() &&
              defaults.fetch.headers.empty() && defaults.fetch.proxy.empty());
}

// ReadAddressLines trims spaces, tabs and a trailing CR from each line. It skips blank lines and
// lines whose first non-blank character is '#', but keeps a '#' inside an address. A last line
// with no line end is still kept.
TEST(ReadAddressLines, TrimsAndSkipsBlanksAndComments) {
  std::istringstream in(
      "http://a/1\r\n"
      "\n"
      "   \t \r\n"
      "# a comment\n"
      "  # an indented comment\n"
      "\t http://a/2 \t\r\n"
      "http://a/3#fragment\n"
      "http://a/4");
  const auto read = ReadAddressLines(in, "test input");
  ASSERT_TRUE((std::holds_alternative<std::vector<std::string>>(read)));
  // The braced list is wrapped in parentheses because its commas would otherwise split the macro's
  // arguments.
  EXPECT_EQ(
      std::get<std::vector<std::string>>(read),
      (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3#fragment", "http://a/4"}));
}

// Checks a read's outcome: `lines` when `error` is empty, else exactly that error.
void ExpectLinesOrError(const std::variant<std::vector<std::string>, InputError>& read,
                        const std::vector<std::string>& lines, const std::string& error) {
  // An empty error string selects the success branch, so no row can expect an error whose message
  // is empty.
  if (error.empty()) {
    // The streamed std::get runs only when the assertion fails, so it never sees the wrong
    // alternative.
    ASSERT_TRUE((std::holds_alternative<std::vector<std::string>>(read)))
        << std::get<InputError>(read).message;
    EXPECT_EQ(std::get<std::vector<std::string>>(read), lines);
  } else {
    // Unlike the UsageErrors rows, input errors must match exactly.
    ASSERT_TRUE(std::holds_alternative<InputError>(read));
    EXPECT_EQ(std::get<InputError>(read).message, error);
  }
}

TEST(ReadLines, BoundsTheLengthOfALine) {
  const std::string longest(kMaxLineBytes, 'a');
  const std::string too_long(kMaxLineBytes + 1, 'a');
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    std::string error;  // empty: none
  } cases[] = {
      {"lines as they are, CR kept", "a\r\n\nb", {"a\r", "", "b"}, ""},
      {"empty", "", {}, ""},
      {"a line at the bound", longest + "\nb\n", {longest, "b"}, ""},
      {"a last line at the bound, no line end", longest, {longest}, ""},
      {"a line one byte over",
       "a\nb\n" + too_long + "\n",
       {},
       "line 3 of test input is longer than 1048576 bytes"},
      {"no line end at all, as /dev/zero gives",
       std::string(3 * kMaxLineBytes, '\0'),
       {},
       "line 1 of test input is longer than 1048576 bytes"},
  };
  // Each row reads from its own fresh stream.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    ExpectLinesOrError(ReadLines(in, "test input"), c.lines, c.error);
  }
}

// Before each test the fixture writes a file holding a comment, two addresses and a blank line,
// and it deletes the file afterwards.
class AddressSources : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = test::ScratchPath("addresses.txt");
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before any test reads it.
    std::ofstream(path_) << "# pages\nhttp://f/1\n\nhttp://f/2\n";
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string path_;
};

// The rows fix the gathering order: command-line addresses first, then each input file in the
// order given. Standard input is read unasked only when there are neither addresses nor input
// files and it is not a terminal. An explicit "-" reads it even from a terminal. Comment lines are
// skipped in standard input too, as "# c" shows.
TEST_F(AddressSources, Sources) {
  const struct {
    const char* name;
    CliOptions options;
    bool stdin_is_terminal;
    std::vector<std::string> expected;
  } cases[] = {
      {"command line only, standard input untouched",
       {.addresses = {"http://c/1"}},
       false,
       {"http://c/1"}},
      {"standard input when nothing else", {}, false, {"http://s/1", "http://s/2"}},
      {"command line first, then the file",
       {.input_files = {path_}, .addresses = {"http://c/1"}},
       true,
       {"http://c/1", "http://f/1", "http://f/2"}},
      {"dash reads standard input, even a terminal",
       {.input_files = {"-", path_}},
       true,
       {"http://s/1", "http://s/2", "http://f/1", "http://f/2"}},
      {"a second dash adds nothing",
       {.input_files = {"-", "-"}},
       false,
       {"http://s/1", "http://s/2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard input is rebuilt for each row, since a row that reads it leaves the stream
    // consumed.
    std::istringstream standard_input("http://s/1\n# c\nhttp://s/2\n");
    const auto gathered = GatherAddresses(c.options, standard_input, c.stdin_is_terminal);
    ASSERT_TRUE((std::holds_alternative<std::vector<std::string>>(gathered)))
        << std::get<InputError>(gathered).message;
    EXPECT_EQ(std::get<std::vector<std::string>>(gathered), c.expected);
  }
}

// Every row passes a terminal as standard input, so the first row's empty options cannot fall back
// to reading it. A missing file's message ends with the system's error text. An over-long line in
// the second file fails the whole gather, even though the first file reads cleanly.
TEST_F(AddressSources, Errors) {
  const struct {
    const char* name;
    CliOptions options;
    std::string message;
  } cases[] = {
      {"nothing given and standard input a terminal", {}, "no page address given"},
      {"missing input file",
       {.input_files = {path_ + ".missing"}},
       "cannot read input file '" + path_ + ".missing': No such file or directory"},
      {"input file without line ends",
       {.input_files = {path_, "/dev/zero"}},
       "line 1 of input file '/dev/zero' is longer than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream standard_input("http://s/1\n");
    const auto gathered = GatherAddresses(c.options, standard_input, true);
    ASSERT_TRUE(std::holds_alternative<InputError>(gathered));
    EXPECT_EQ(std::get<InputError>(gathered).message, c.message);
  }
}

// Over-long standard input is reported with "standard input" as its source, here a single line of
// kMaxLineBytes+1 bytes with no line end.
TEST_F(AddressSources, StandardInputWithoutLineEnds) {
  std::istringstream standard_input(std::string(kMaxLineBytes + 1, 'a'));
  const auto gathered = GatherAddresses({}, standard_input, false);
  ASSERT_TRUE(std::holds_alternative<InputError>(gathered));
  EXPECT_EQ(std::get<InputError>(gathered).message,
            "line 1 of standard input is longer than 1048576 bytes");
}

// ReadCookieFile returns every line as written, including the header comment and a trailing '\r'.
// This differs from ReadAddressLines, which trims and skips. A missing file and a line over the
// bound fail the same way as the address input does.
TEST(ReadCookieFile, ReadsEveryLineOrSaysWhyNot) {
  const std::string path = ::testing::TempDir() + "veltrano_cookie_file.txt";
  std::ofstream(path) << "# Netscape HTTP Cookie File\nh\tFALSE\t/\tFALSE\t0\ta\tv\r\n";
  const struct {
    const char* name;
    std::string path;
    std::vector<std::string> lines;
    std::string error;  // empty: none
  } cases[] = {
      {"every line, as written",
       path,
       {"# Netscape HTTP Cookie File", "h\tFALSE\t/\tFALSE\t0\ta\tv\r"},
       ""},
      {"missing",
       path + ".missing",
       {},
       "cannot read cookie file '" + path + ".missing': No such file or directory"},
      {"no line ends",
       "/dev/zero",
       {},
       "line 1 of cookie file '/dev/zero' is longer than 1048576 bytes"},
  };
  // An ASSERT failing inside ExpectLinesOrError returns only from that helper, so the loop goes on
  // and the file is still removed below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLinesOrError(ReadCookieFile(c.path), c.lines, c.error);
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace veltrano
