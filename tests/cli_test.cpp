// The command-line converter, run as a program against pages served from 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/film_page.h"
#include "tests/support/ftp_server.h"
#include "tests/support/http_server.h"
#include "tests/support/scratch_path.h"
#include "tests/support/subprocess.h"
#include "tests/support/tls_certificates.h"

namespace veltrano {
namespace {

using namespace std::chrono_literals;
using test::HttpResponse;
using test::HttpServer;
using test::kFilmEntry;
using test::kFilmPage;
using test::RefusingPort;
using test::Reply;
using test::RunProgram;

// The film page's first entry after percent-decoding, with the name bytes exactly as the page
// encoded them; the OutputForms case for --bytes expects this form.
constexpr const char* kFilmAddressGbk = "ftp://dl.example/\xD6\xD0\xCE\xC4.mkv";
// The same address with the name converted to UTF-8, which is what the default output gives under
// the LC_ALL=C.UTF-8 that Run sets.
constexpr const char* kFilmAddressUtf8 = "ftp://dl.example/\xE4\xB8\xAD\xE6\x96\x87.mkv";

// Puts `entry` verbatim between the quotes of a one-element g_downUrlList, so callers pass it
// already escaped as a page would write it; ListPage("slow") yields a list whose single entry the
// converter prints as "slow".
std::string ListPage(std::string_view entry) {
  return "<script>g_downUrlList=[\"" + std::string(entry) + "\"];</script>";
}

// Each test gets its own HttpServer with /film and /other already served, so addresses and request
// counts from one test never reach another.
class ConvertProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Serve("/film", Reply::Close(HttpResponse("200 OK", kFilmPage)));
    server_.Serve("/other", Reply::Close(HttpResponse("200 OK", ListPage("http%3A%2F%2Fx%2F2"))));
  }

  // `input` becomes the program's standard input; an empty string stands for a closed, empty pipe.
  test::ProgramRun Run(std::vector<std::string> args, const std::string& input = "") {
    // The converter's path goes in front as argv[0], so callers pass only options and addresses.
    args.insert(args.begin(), VELTRANO_CONVERT_PATH);
    // The fixed locale makes the default output UTF-8, and no_proxy keeps loopback requests away
    // from any proxy set in the environment.
    return RunProgram(args, input, {"LC_ALL=C.UTF-8", "no_proxy=127.0.0.1"});
  }

  // Pages that give no address (or one despite a 404): /plain, /gone, /gone-with-list, /empty.
  void ServeFailingPages() {
    server_.Serve("/plain", Reply::Close(HttpResponse("200 OK", "<html>no list</html>")));
    server_.Serve("/gone", Reply::Close(HttpResponse("404 Not Found", "<html>gone</html>")));
    server_.Serve("/gone-with-list",
                  Reply::Close(HttpResponse("404 Not Found", ListPage("http%3A%2F%2Fy"))));
    // The list is present but its first string is empty, which the converter reports as "empty
    // entry" rather than as a missing list.
    server_.Serve("/empty", Reply::Close(HttpResponse("200 OK", "g_downUrlList=[\"\"];")));
  }

  HttpServer server_;
};

TEST_F(ConvertProgram, PrintsOneDecodedAddressPerPageInOrder) {
  const test::ProgramRun run = Run({server_.Url("/film"), server_.Url("/other")});
  // One line per page, in argument order; without --all only the film's first entry is printed.
  EXPECT_EQ(run.out, std::string(kFilmAddressUtf8) + "\nhttp://x/2\n");
  // The film's second entry is left out, and said so.
  EXPECT_EQ(run.err,
            "veltrano-convert: " + server_.Url("/film") + ": 2 entries; --all prints them all\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST_F(ConvertProgram, ReadsNonEmptyLinesOfStandardInput) {
  // The blank line gives no output line, and the trailing CR of the first line is dropped;
  // otherwise it would end up inside the address.
  const std::string input = server_.Url("/other") + "\r\n\n" + server_.Url("/film") + "\n";
  const test::ProgramRun run = Run({}, input);
  EXPECT_EQ(run.out, "http://x/2\n" + std::string(kFilmAddressUtf8) + "\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST_F(ConvertProgram, KeepsInputOrderWhenTheFirstPageIsSlowest) {
  // /slow answers 400 ms late; with --jobs 4 all three pages are in flight at once, so /other and
  // /film finish first.
  server_.Serve("/slow", Reply::Close(HttpResponse("200 OK", ListPage("slow"))).After(400ms));
  const test::ProgramRun run =
      Run({"--jobs", "4", server_.Url("/slow"), server_.Url("/other"), server_.Url("/film")});
  // The results are still printed in input order, so a finished page waits until every earlier
  // page has been printed.
  EXPECT_EQ(run.out, "slow\nhttp://x/2\n" + std::string(kFilmAddressUtf8) + "\n");
  EXPECT_EQ(run.exit_code, 0);
}

// Every case converts /film with different options; the aria2 rows give each entry three lines:
// the address, out= with the UTF-8 name, and referer= for the page.
TEST_F(ConvertProgram, OutputForms) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {"locale encoding by default", {}, std::string(kFilmAddressUtf8) + "\n"},
      {"bytes as decoded", {"--bytes"}, std::string(kFilmAddressGbk) + "\n"},
      {"raw entry", {"--raw"}, std::string(kFilmEntry) + "\n"},
      {"raw entry as bytes", {"--raw", "--bytes"}, std::string(kFilmEntry) + "\n"},
      {"downloader's address", {"--url"}, "ftp://dl.example/%D6%D0%CE%C4.mkv\n"},
      {"aria2 input file",
       {"--aria2"},
       "ftp://dl.example/%D6%D0%CE%C4.mkv\n  out=中文.mkv\n  referer=" + server_.Url("/film") + "\n"},
      {"aria2 input file, every entry",
       {"--aria2", "--all"},
       "ftp://dl.example/%D6%D0%CE%C4.mkv\n  out=中文.mkv\n  referer=" + server_.Url("/film") +
           "\nftp://dl.example/b.mkv\n  out=b.mkv\n  referer=" + server_.Url("/film") + "\n"},
  };
  // Each case is a separate program run, so options never carry over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(server_.Url("/film"));
    const test::ProgramRun run = Run(args);
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(run.exit_code, 0);
  }
}

// The whole contents of `folder`'s files, by name.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
  // std::map keeps the names sorted, so two listings compare equal regardless of the order of
  // directory iteration.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // Reads through istreambuf_iterator in binary mode, so CR, NUL and 0xFF bytes reach the string
    // unchanged.
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

TEST_F(ConvertProgram, DownloadersTakeTheOutputAsItIs) {
  // 战狼 is D5 BD C0 C7 and 霸王 B0 D4 CD F5 in GBK; the servers name the files by those bytes.
  const std::string http_bytes = "http film \x01\xFF" + std::string(3000, 'h');
  const std::string ftp_bytes = "ftp film \r\n" + std::string(3000, 'f');
  // The process id in the folder name keeps concurrent runs of this test apart; leftovers from an
  // earlier run are removed first.
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("veltrano-pipes-" + std::to_string(getpid()));
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work / "ftp");
  // The FTP server serves work/ftp, so this file is reachable under its raw GBK name.
  std::ofstream(work / "ftp" / "\xB0\xD4\xCD\xF5.rmvb", std::ios::binary) << ftp_bytes;
  test::FtpServer ftp((work / "ftp").string());
  ASSERT_TRUE(ftp.ok());
  // The HTTP path holds the same bytes percent-escaped, which is the form --url prints and wget
  // requests.
  server_.Serve("/f/%D5%BD%C0%C7.mkv", Reply::Close(HttpResponse("200 OK", http_bytes)));
  server_.Serve(
      "/p/1", Reply::Close(HttpResponse(
                  "200 OK", ListPage("http%3A%2F%2F127.0.0.1%3A" + std::to_string(server_.port()) +
                                     "%2Ff%2F%D5%BD%C0%C7.mkv"))));
  server_.Serve("/p/2", Reply::Close(HttpResponse("200 OK", ListPage("ftp%3A%2F%2F127.0.0.1%3A" +
                                                                     std::to_string(ftp.port()) +
                                                                     "%2F%B0%D4%CD%F5.rmvb"))));
  // Written into `work` because the shell command changes into it and reads pages.txt by a
  // relative path.
  std::ofstream(work / "pages.txt") << server_.Url("/p/1") << "\n" << server_.Url("/p/2") << "\n";

  const struct {
    const char* name;
    std::string downloader;  // reads the addresses on its standard input, saves into the folder
    bool utf8_names;         // whether the files get their names in UTF-8
  } kRows[] = {
      {"aria2", "--aria2 -i pages.txt | aria2c -q -i - -d got-aria2", true},
      {"wget", "--url -i pages.txt | wget -q -i - -P got-wget", false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    // pipefail makes a failure of either the converter or the downloader show in the exit code,
    // not only the last command's; the paths are single-quoted for bash.
    const test::ProgramRun run =
        RunProgram({"/bin/bash", "-c",
                    "cd '" + work.string() +
                        "' && set -o pipefail && '" VELTRANO_CONVERT_PATH "' " + row.downloader},
                   "", {"LC_ALL=C.UTF-8", "no_proxy=127.0.0.1"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto files = FolderFiles(work / ("got-" + std::string(row.name)));
    // A multiset compares contents regardless of file names, so each body must arrive exactly
    // once.
    std::multiset<std::string> contents;
    for (const auto& [name, bytes] : files) contents.insert(bytes);
    EXPECT_EQ(contents, (std::multiset<std::string>{http_bytes, ftp_bytes}));
    if (row.utf8_names) {
      EXPECT_EQ(files, (std::map<std::string, std::string>{{"战狼.mkv", http_bytes},
                                                           {"霸王.rmvb", ftp_bytes}}));
    }
  }
  std::filesystem::remove_all(work);
}

// Each failing page still prints one line, empty if needed, so output line n always belongs to
// input address n; /other is placed second in every run to show this.
TEST_F(ConvertProgram, ReportsEachFailureAndKeepsLinesAligned) {
  // Gives an address on which connections are refused.
  RefusingPort refusing;
  ServeFailingPages();
  const struct {
    const char* name;
    std::string address;
    std::string out;
    std::string err;  // the reason after "veltrano-convert: <address>: "; empty for none
    int exit_code;
  } cases[] = {
      {"refused connection", refusing.Url("/x"), "\n", "Couldn't connect to server", 1},
      {"page without the list", server_.Url("/plain"), "\n", "no download list", 1},
      {"404 page without the list", server_.Url("/gone"), "\n", "HTTP status 404: no download list",
       1},
      {"404 page with the list", server_.Url("/gone-with-list"), "http://y\n", "", 0},
      {"address without a scheme", server_.Url("/gone-with-list").substr(7), "http://y\n", "", 0},
      {"empty first entry", server_.Url("/empty"), "\n", "empty entry", 1},
      {"not an http address", "ftp://127.0.0.1/x", "\n", "only http and https", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ProgramRun run = Run({c.address, server_.Url("/other")});
    EXPECT_EQ(run.out, c.out + "http://x/2\n");
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      // rfind with position 0 tests that the error starts with the program name and the failing
      // address.
      EXPECT_EQ(run.err.rfind("veltrano-convert: " + c.address + ": ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
      // Exactly one newline: the reason fits on a single line, and /other adds nothing to standard
      // error.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(run.exit_code, c.exit_code);
  }
}

// Usage errors exit with 2, while help and version exit with 0 and print to standard output.
TEST_F(ConvertProgram, CommandLine) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string out_contains;
    std::string err_contains;
  } cases[] = {
      {"help", {"--help"}, 0, "Usage: veltrano-convert", ""},
      {"version", {"--version"}, 0, "veltrano-convert ", ""},
      {"unknown option", {"--fast"}, 2, "", "unknown option '--fast'"},
      {"short help", {"-h"}, 0, "  -h, --help", ""},
      {"jobs without a number", {"--jobs"}, 2, "", "option '--jobs' needs a value"},
      {"jobs of zero", {"--jobs", "0"}, 2, "", "--jobs takes a whole number"},
      {"jobs not a number", {"--jobs=many"}, 2, "", "--jobs takes a whole number"},
      {"conflicting forms", {"--json", "--bytes"}, 2, "", "cannot be used together"},
      {"missing input file",
       {"-i", "/nonexistent/pages"},
       2,
       "",
       "cannot read input file '/nonexistent/pages'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // An empty expected string is found at position 0, so an empty field in a row checks nothing.
    EXPECT_NE(run.out.find(c.out_contains), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err_contains), std::string::npos) << run.err;
  }
  // No run in the table reaches the server: options are checked before any page is fetched.
  EXPECT_EQ(server_.Connections(), 0u);
}

TEST_F(ConvertProgram, HelpAndManualCoverEveryOption) {
  const test::ProgramRun help = Run({"--help"});
  std::stringstream manual;
  // Reads the whole manual page into one string so each option can be searched for.
  manual << std::ifstream(VELTRANO_MANUAL_PATH).rdbuf();
  for (const char* option : {"-i, --input-file", "--all", "--json", "--url", "--aria2", "--raw",
                             "--bytes", "--download-archive", "--jobs", "--retries", "--timeout",
                             "--cookies", "--cacert", "-A, --user-agent", "-e, --referer",
                             "-H, --header", "-x, --proxy", "-k, --insecure", "-q, --quiet",
                             "-h, --help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(help.out.find(option), std::string::npos);
    // In the roff source every hyphen is written \-, and a ", " between a short and a long form
    // switches out of bold and back; "-i, --input-file" becomes \-i\fR, \fB\-\-input\-file.
    std::string in_manual = std::regex_replace(option, std::regex("-"), "\\-");
    in_manual = std::regex_replace(in_manual, std::regex(", "), "\\fR, \\fB");
    EXPECT_NE(manual.str().find(in_manual), std::string::npos) << in_manual;
  }
}

// Writes to /dev/full fail, so an output error must be caught and turned into exit code 1, both
// for --help and for a converted page.
TEST_F(ConvertProgram, LostOutputIsAFailure) {
  for (const std::string& arg : {std::string("--help"), server_.Url("/film")}) {
    SCOPED_TRACE(arg);
    const test::ProgramRun run =
        RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$1\" >/dev/full", VELTRANO_CONVERT_PATH, arg},
                   "", {"no_proxy=127.0.0.1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("could not write the output"), std::string::npos) << run.err;
  }
}

// By default, control bytes, C1 controls and direction overrides stay percent-escaped, whether
// they decode from UTF-8 or from GB18030; only --bytes writes them as bytes. The title case shows
// printable ] ; [ being decoded while ESC and BEL stay %1B and %07.
TEST_F(ConvertProgram, PrintsNothingThatCouldDriveATerminal) {
  const struct {
    const char* name;
    std::string entry;  // as the page writes it
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {"CR LF stays on one line", "a%0D%0Ab", {}, "a%0D%0Ab"},
      {"title and colour sequences", "%1B%5D0%3Bpwned%07%1B%5B31m", {}, "%1B]0;pwned%07%1B[31m"},
      {"DEL", "a%7Fb", {}, "a%7Fb"},
      {"C1 control from UTF-8", "x%C2%9By", {}, "x%C2%9By"},
      {"C1 control from GB18030", "x%81%30%81%30y", {}, "x%81%30%81%30y"},
      {"right-to-left override from UTF-8", "%E2%80%AEgpj.exe", {}, "%E2%80%AEgpj.exe"},
      {"right-to-left override from GB18030", "%81%36%A7%31gpj.exe", {}, "%81%36%A7%31gpj.exe"},
      {"literal ESC in a raw entry", "a\x1B[31m", {"--raw"}, "a%1B[31m"},
      {"bytes stay exact", "a%0D%0A%1B", {"--bytes"}, "a\r\n\x1B"},
      {"UTF-8 address shown as UTF-8", "h%2F%E4%B8%AD%E6%96%87", {}, "h/\xE4\xB8\xAD\xE6\x96\x87"},
      {"GBK address converted", "h%2F%D6%D0%CE%C4", {}, "h/\xE4\xB8\xAD\xE6\x96\x87"},
      // 模忙 in GBK is also valid UTF-8 (U+0123 U+00E6): the rule's known limit.
      {"short GBK name that is valid UTF-8", "%C4%A3%C3%A6", {}, "\xC4\xA3\xC3\xA6"},
      {"bytes that are not a character", "%FF%D6", {}, "%FF%D6"},
  };
  // A new path for each case, so no case is answered by the page that an earlier case served.
  int page = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = "/hostile" + std::to_string(page++);
    server_.Serve(target, Reply::Close(HttpResponse("200 OK", ListPage(c.entry))));
    std::vector<std::string> args = c.options;
    args.push_back(server_.Url(target));
    const test::ProgramRun run = Run(args);
    EXPECT_EQ(run.out, c.expected + "\n");
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST_F(ConvertProgram, ReasonLinesAreEscapedAndCut) {
  // The path is not served, so the reason is a 404, and the address is far longer than the 256
  // bytes the message keeps.
  const std::string long_address = server_.Url("/" + std::string(1000, 'a'));
  const test::ProgramRun cut = Run({long_address});
  // The first 256 bytes of the address are followed by an ellipsis character and then the usual
  // reason.
  EXPECT_EQ(cut.err, "veltrano-convert: " + long_address.substr(0, 256) +
                         "\xE2\x80\xA6: HTTP status 404: no download list\n");

  // ESC and BEL inside the address itself appear in the message as %1B and %07.
  const std::string hostile_address = server_.Url("/\x1B]0;pwned\x07");
  const test::ProgramRun escaped = Run({hostile_address});
  EXPECT_EQ(escaped.err, "veltrano-convert: " + server_.Url("/%1B]0;pwned%07") +
                             ": HTTP status 404: no download list\n");
}

TEST_F(ConvertProgram, QuietLeavesOutTheReasonsButNotTheStatus) {
  // /missing is not served: -q drops its reason line, but its empty output line and exit code 1
  // remain.
  const test::ProgramRun run = Run({"-q", server_.Url("/missing"), server_.Url("/other")});
  EXPECT_EQ(run.out, "\nhttp://x/2\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 1);
}

TEST_F(ConvertProgram, ReadsInputFilesWithCommentsAndStandardInput) {
  const std::string path = test::ScratchPath("pages.txt");
  // The comment line and the blank line are skipped, and the spaces, tabs and CR around the
  // address are trimmed.
  std::ofstream(path) << "# films\n\n  " << server_.Url("/film") << " \t\r\n\t\n";
  const test::ProgramRun run = Run({"-i", path, "--input-file", "-", server_.Url("/other")},
                                   "# from a pipe\n" + server_.Url("/other") + "?piped\n");
  std::remove(path.c_str());
  // The expected lines show the address argument first, then the file's page, then the piped one,
  // which ends in an empty line.
  EXPECT_EQ(run.out, "http://x/2\n" + std::string(kFilmAddressUtf8) + "\n\n");
  // The query string makes the piped address a different path, which the server answers with 404.
  EXPECT_EQ(run.exit_code, 1);  // "/other?piped" is not served
  EXPECT_NE(run.err.find("/other?piped: HTTP status 404: no download list"), std::string::npos)
      << run.err;
}

// Runs the converter with `args` under a pseudo-terminal, as on a user's terminal: standard
// input, output and error all go to it; out holds everything the terminal received.
test::ProgramRun RunOnTerminal(const std::vector<std::string>& args) {
  // Each argument is wrapped in single quotes for the shell that script starts.
  std::string command = std::string("'") + VELTRANO_CONVERT_PATH + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  // script -qec runs the command on a pseudo-terminal, stays quiet, and returns the command's exit
  // code; the typescript goes to /dev/null.
  return RunProgram({"/usr/bin/script", "-qec", command, "/dev/null"}, "",
                    {"LC_ALL=C.UTF-8", "no_proxy=127.0.0.1"});
}

TEST_F(ConvertProgram, NoAddressFromATerminalIsAUsageError) {
  // With no address and a terminal on standard input, the converter stops with a usage error
  // instead of waiting for typed lines.
  const test::ProgramRun run = RunOnTerminal({});
  EXPECT_NE(run.out.find("veltrano-convert: no page address given"), std::string::npos) << run.out;
  EXPECT_EQ(run.exit_code, 2);
}

TEST_F(ConvertProgram, ProgressOnlyOnATerminal) {
  const std::vector<std::string> batch = {server_.Url("/film"), server_.Url("/missing"),
                                          server_.Url("/other")};
  const test::ProgramRun terminal = RunOnTerminal(batch);
  // A progress draw reads "<done>/3 pages, <n> failed, <rate> pages/s".
  EXPECT_NE(terminal.out.find("/3 pages, "), std::string::npos) << terminal.out;
  EXPECT_NE(terminal.out.find("pages/s"), std::string::npos) << terminal.out;
  // Each draw is erased before anything else reaches the terminal: without the draws and their
  // erasures, what is left is the plain output.
  const std::string plain = std::regex_replace(
      terminal.out,
      std::regex("\r\x1B\\[K[0-9]+/3 pages, [0-9]+ failed, [0-9.]+ pages/s\r\x1B\\[K"), "");
  EXPECT_EQ(plain, "veltrano-convert: " + server_.Url("/film") +
                       ": 2 entries; --all prints them all\r\n" + kFilmAddressUtf8 +
                       "\r\nveltrano-convert: " + server_.Url("/missing") +
                       ": HTTP status 404: no download list\r\n\r\nhttp://x/2\r\n");

  // Progress is left out when output goes to a pipe, under -q, and for a single page.
  const struct {
    const char* name;
    test::ProgramRun run;
  } cases[] = {
      {"through a pipe", Run(batch)},
      {"quiet on a terminal", RunOnTerminal({"-q", batch[0], batch[1]})},
      {"one page on a terminal", RunOnTerminal({batch[0]})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run.out.find(" pages, "), std::string::npos) << c.run.out;
    EXPECT_EQ(c.run.err.find(" pages, "), std::string::npos) << c.run.err;
  }
}

TEST_F(ConvertProgram, JsonLinesParseBackForEveryOutcome) {
  RefusingPort refusing;
  ServeFailingPages();
  // The list opens but never closes.
  server_.Serve("/unclosed", Reply::Close(HttpResponse("200 OK", "g_downUrlList=[\"ab")));
  // The body stops after 17 of the 1000 promised bytes and the connection closes; the outcome is
  // worded as a missing list with status 200.
  server_.Serve("/broken", Reply::Close(test::HttpHead("200 OK", "Content-Length: 1000\r\n") +
                                        "<html>no list yet"));
  // The entry holds raw GBK bytes next to escaped newline, ESC, 0xFF and a C1 pair.
  server_.Serve("/hostile",
                Reply::Close(HttpResponse("200 OK", ListPage("\xD6\xD0%0A%1B%FF%C2%9B"))));
  using nlohmann::json;
  const struct {
    const char* name;
    std::string page;
    json status;
    std::string error;  // a part of the reason; empty: "error" is null
    json entries;
  } cases[] = {
      {"converted", server_.Url("/other"), 200, "",
       json::array({{{"raw", "http%3A%2F%2Fx%2F2"},
                     {"address", "http://x/2"},
                     {"url", "http://x/2"},
                     {"name", "2"}}})},
      {"404 page with the list", server_.Url("/gone-with-list"), 404, "",
       json::array({{{"raw", "http%3A%2F%2Fy"},
                     {"address", "http://y"},
                     {"url", "http://y"},
                     {"name", ""}}})},
      {"hostile bytes", server_.Url("/hostile"), 200, "",
       // Not UTF-8, so read as GBK: FF is no character, C2 9B is 聸.
       json::array({{{"raw", "\xE4\xB8\xAD%0A%1B%FF%C2%9B"},
                     {"address", "\xE4\xB8\xAD%0A%1B%FF\xE8\x81\xB8"},
                     {"url", "%D6%D0%0A%1B%FF%C2%9B"},
                     {"name", ""}}})},
      {"refused connection", refusing.Url("/x"), nullptr, "Couldn't connect", json::array()},
      {"no list", server_.Url("/plain"), 200, "no download list", json::array()},
      {"404 without the list", server_.Url("/gone"), 404, "no download list; HTTP status 404",
       json::array()},
      {"empty entry", server_.Url("/empty"), 200, "empty entry", json::array()},
      {"list not closed", server_.Url("/unclosed"), 200, "download list not closed", json::array()},
      {"body broke off", server_.Url("/broken"), 200, "no download list", json::array()},
      {"not an http address", "ftp://127.0.0.1/x", nullptr, "only http and https", json::array()},
  };
  // All pages go into one run; the JSON output has one line per page, in input order.
  std::vector<std::string> args = {"--json"};
  for (const auto& c : cases) args.push_back(c.page);
  const test::ProgramRun run = Run(args);
  // Any failed page makes the exit code 1.
  EXPECT_EQ(run.exit_code, 1);

  std::istringstream lines(run.out);
  std::string line;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(std::getline(lines, line));
    // The parse does not throw; malformed input yields a discarded value, which the next line
    // checks.
    const json page = json::parse(line, nullptr, false);
    ASSERT_FALSE(page.is_discarded()) << line;
    EXPECT_EQ(page["page"], c.page);
    EXPECT_EQ(page["status"], c.status);
    EXPECT_EQ(page["entries"], c.entries);
    EXPECT_EQ(page["truncated"], false);
    if (c.error.empty()) {
      EXPECT_TRUE(page["error"].is_null()) << line;
    } else {
      ASSERT_TRUE(page["error"].is_string()) << line;
      EXPECT_NE(page["error"].get<std::string>().find(c.error), std::string::npos) << line;
    }
  }
  // A line beyond the cases would mean a page was reported twice.
  EXPECT_FALSE(std::getline(lines, line)) << "an extra line: " << line;
}

TEST_F(ConvertProgram, AllPrintsOneEmptyLineForAPageWithNone) {
  const test::ProgramRun run = Run({"--all", server_.Url("/missing"), server_.Url("/other")});
  // With --all, a page without entries still gives exactly one empty line.
  EXPECT_EQ(run.out, "\nhttp://x/2\n");
  EXPECT_EQ(run.exit_code, 1);
}

TEST_F(ConvertProgram, AllAndJsonListEveryEntry) {
  const test::ProgramRun all = Run({"--all", server_.Url("/film")});
  EXPECT_EQ(all.out, std::string(kFilmAddressUtf8) + "\nftp://dl.example/b.mkv\n");

  const test::ProgramRun json_run = Run({"--json", server_.Url("/film")});
  const nlohmann::json page = nlohmann::json::parse(json_run.out, nullptr, false);
  ASSERT_FALSE(page.is_discarded()) << json_run.out;
  // --json lists both of the film's entries even without --all.
  EXPECT_EQ(page["entries"].size(), 2u) << json_run.out;
}

TEST_F(ConvertProgram, SendsMatchingCookiesFromAFileItNeverWrites) {
  const std::string path = test::ScratchPath("cookies.txt");
  const std::string cookies =
      "# Netscape HTTP Cookie File\n"
      "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tletmein\n"
      "other.example\tFALSE\t/\tFALSE\t0\tforeign\tnever\n"
      "Set-Cookie: stray=names-no-host\n";
  std::ofstream(path) << cookies;
  // The modification time is recorded so the test can show that the file was not rewritten.
  const auto written = std::filesystem::last_write_time(path);

  const test::ProgramRun run = Run({"--cookies", path, server_.Url("/film")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> requests = server_.Requests();
  // Exactly one request: the page came in whole, so nothing was fetched again.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\r\nCookie: session=letmein\r\n"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[0].find("foreign"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[0].find("stray"), std::string::npos) << requests[0];

  std::stringstream after;
  after << std::ifstream(path).rdbuf();
  EXPECT_EQ(after.str(), cookies);
  EXPECT_EQ(std::filesystem::last_write_time(path), written);
  std::remove(path.c_str());

  // The file is now gone, so the run stops with usage error 2 before connecting; Connections() is
  // still the 1 from the earlier run.
  const test::ProgramRun missing = Run({"--cookies", path, server_.Url("/film")});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("cannot read cookie file"), std::string::npos) << missing.err;
  EXPECT_EQ(server_.Connections(), 1u);
}

// /dev/stdin is a pipe that can be read only once; both requests carry the cookie, so it is read
// once and reused for each page.
TEST_F(ConvertProgram, ReadsACookiePipeOnceForEveryPage) {
  const test::ProgramRun run =
      Run({"--cookies", "/dev/stdin", server_.Url("/film"), server_.Url("/other")},
          "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tletmein\n");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const std::string& request : requests) {
    EXPECT_NE(request.find("\r\nCookie: session=letmein\r\n"), std::string::npos) << request;
  }
}

// /dev/zero never ends and has no newline, so reading stops at the 1048576-byte limit (1 << 20);
// the standard input line is one byte over it.
TEST_F(ConvertProgram, FilesWithoutLineEndsAreUsageErrors) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string error;
  } cases[] = {
      {"cookie file",
       {"--cookies", "/dev/zero", server_.Url("/film")},
       "",
       "cookie file '/dev/zero' is longer than 1048576 bytes"},
      {"input file",
       {"-i", "/dev/zero"},
       "",
       "input file '/dev/zero' is longer than 1048576 bytes"},
      {"standard input",
       {},
       std::string((1 << 20) + 1, 'a'),
       "line 1 of standard input is longer than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ProgramRun run = Run(c.args, c.input);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // The cookie case names /film, yet no run connects: every file is checked before any fetch.
  EXPECT_EQ(server_.Connections(), 0u);
}

TEST_F(ConvertProgram, TrustsAPrivateCaOnlyWhenTold) {
  const test::TestCertificates certificates;
  // TLS is terminated in front of server_'s port, so front.Url("/other") reaches /other over HTTPS
  // with a certificate signed by the test CA.
  const test::TlsFront front(certificates, server_.port());
  const struct {
    const char* name;
    std::vector<std::string> options;
    int exit_code;
    std::string out;
    std::string err;  // a part of standard error; empty: nothing there
  } cases[] = {
      {"unknown CA", {}, 1, "\n", "server's TLS certificate not trusted"},
      {"private CA trusted", {"--cacert", certificates.ca_file()}, 0, "http://x/2\n", ""},
      {"not verified", {"-k"}, 0, "http://x/2\n", ""},
      {"CA file missing",
       {"--cacert", certificates.ca_file() + ".missing"},
       2,
       "",
       "cannot read CA certificate file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(front.Url("/other"));
    const test::ProgramRun run = Run(args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
}

TEST_F(ConvertProgram, TimeoutEndsASilentServerInAboutThatTime) {
  // The connection is accepted but nothing is ever sent, so only the idle timeout ends the fetch.
  server_.Serve("/silent", Reply::Stall(""));
  const auto start = std::chrono::steady_clock::now();
  const test::ProgramRun run = Run({"--timeout", "1", server_.Url("/silent")});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("no data received for 1 s"), std::string::npos) << run.err;
  // The lower bound shows the full second was waited; the upper bound shows no longer default was
  // used.
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 5s);
}

TEST_F(ConvertProgram, APageThatArrivedWholeIsNotFetchedAgain) {
  // A whole 404 response is not retried despite --retries 2, so the server sees one connection.
  const test::ProgramRun run = Run({"--retries", "2", server_.Url("/missing")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(server_.Connections(), 1u);
}

}  // namespace
}  // namespace veltrano
