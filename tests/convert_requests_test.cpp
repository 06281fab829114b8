// veltrano-convert's request options, proxies, download archive and languages, run as a program
// against pages served from 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/film_page.h"
#include "tests/support/http_server.h"
#include "tests/support/scratch_path.h"
#include "tests/support/script_process.h"
#include "tests/support/subprocess.h"

namespace veltrano {
namespace {

using test::HttpResponse;
using test::HttpServer;
using test::Reply;

constexpr const char* kFixedAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// A name no resolver knows: only the logging proxy's map leads to the film server.
constexpr const char* kProxiedHost = "films.example";

std::string ListPage(const std::vector<std::string>& entries) {
  std::string page = "<script>g_downUrlList=[";
  for (const std::string& entry : entries) page += "\"" + entry + "\",";
  return page + "];</script>";
}

// Episode entries "http%3A%2F%2Fdl%2Fs<series>e<n>.mkv" for n = 1..count.
std::vector<std::string> Episodes(int series, int count) {
  std::vector<std::string> entries;
  for (int n = 1; n <= count; ++n) {
    entries.push_back("http%3A%2F%2Fdl%2Fs" + std::to_string(series) + "e" + std::to_string(n) +
                      ".mkv");
  }
  return entries;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConvertRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Serve("/film", Reply::Close(HttpResponse("200 OK", test::kFilmPage)));
    server_.Serve("/gone", Reply::Close(HttpResponse("404 Not Found", "<html>gone</html>")));
  }

  test::ProgramRun Run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), VELTRANO_CONVERT_PATH);
    env.insert(env.begin(),
               {"LC_ALL=C.UTF-8", "no_proxy=127.0.0.1", "LOCPATH=" VELTRANO_TEST_LOCALES});
    return test::RunProgram(args, "", env);
  }

  HttpServer server_;
};

TEST_F(ConvertRequests, TheFixedRequestStaysTheDefault) {
  const test::ProgramRun run = Run({server_.Url("/film")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "GET /film HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) +
                             "\r\nUser-Agent: " + kFixedAgent +
                             "\r\nAccept: */*\r\nPragma: no-cache\r\n\r\n");
}

TEST_F(ConvertRequests, EachOptionIsSeenOnTheWire) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> sent;      // each in the request head, in this order
    std::vector<std::string> not_sent;  // none in the request head
  } cases[] = {
      {"user agent", {"-A", "Test/1.0 (x)"}, {"\r\nUser-Agent: Test/1.0 (x)\r\n"}, {"MSIE"}},
      {"long user agent", {"--user-agent=Other/2"}, {"\r\nUser-Agent: Other/2\r\n"}, {"MSIE"}},
      {"referer",
       {"-e", "http://films.example/list?p=2"},
       {"\r\nReferer: http://films.example/list?p=2\r\n"},
       {}},
      {"headers in order",
       {"-H", "X-One: 1", "--header", "X-Two: two words"},
       {"\r\nX-One: 1\r\n", "\r\nX-Two: two words\r\n"},
       {}},
      {"a header replaces a fixed one",
       {"-H", "Accept: text/html"},
       {"\r\nPragma: no-cache\r\n", "\r\nAccept: text/html\r\n"},
       {"Accept: */*"}},
      {"an empty header leaves a fixed one out",
       {"-H", "Pragma:"},
       {"\r\nAccept: */*\r\n"},
       {"Pragma"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.Serve("/film", Reply::Close(HttpResponse("200 OK", test::kFilmPage)));
    std::vector<std::string> args = c.options;
    args.push_back(server.Url("/film"));
    const test::ProgramRun run = Run(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::size_t at = 0;
    for (const std::string& line : c.sent) {
      at = requests[0].find(line, at);
      EXPECT_NE(at, std::string::npos) << line << " in " << requests[0];
    }
    for (const std::string& part : c.not_sent) {
      EXPECT_EQ(requests[0].find(part), std::string::npos) << part << " in " << requests[0];
    }
  }
}

TEST_F(ConvertRequests, BadRequestValuesAreUsageErrors) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string error;
  } cases[] = {
      {"empty agent", {"-A", ""}, "--user-agent takes a user agent that is not empty"},
      {"agent with a line break", {"-A", "a\r\nX-Evil: 1"}, "--user-agent takes a user agent"},
      {"referer not http", {"-e", "ftp://films.example/"}, "--referer takes an http or https"},
      {"referer with a space", {"--referer=http://a.example/x y"}, "--referer takes an http"},
      {"referer without a host", {"-e", "http://"}, "--referer takes an http"},
      {"header without a colon", {"-H", "X-One 1"}, "--header takes a header as"},
      {"header with a space in its name", {"-H", "X One: 1"}, "--header takes a header as"},
      {"header with a line break", {"-H", "X-One: 1\r\nHost: evil"}, "--header takes a header"},
      {"host header", {"-H", "Host: other.example"}, "--header cannot set Host, Cookie"},
      {"cookie header", {"-H", "cookie: a=b"}, "(cookies go through --cookies)"},
      {"content length", {"-H", "Content-Length: 5"}, "--header cannot set Host"},
      {"proxy of another scheme", {"-x", "ftp://127.0.0.1:21"}, "--proxy takes a proxy address"},
      {"proxy with a path", {"-x", "http://127.0.0.1:8080/path"}, "--proxy takes a proxy"},
      {"proxy without a host", {"--proxy=socks5://"}, "--proxy takes a proxy address"},
      {"proxy missing", {"-x"}, "option '-x' needs a value"},
      {"proxy password kept off the terminal", {"-x", "ftp://user:secret@127.0.0.1:21"},
       "--proxy takes a proxy address: http, https, socks4, socks5 or socks5h://HOST[:PORT]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {server_.Url("/film")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const test::ProgramRun run = Run(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
  }
  EXPECT_EQ(server_.Connections(), 0u);
}

// The proxy alone resolves kProxiedHost, so a converted page proves the fetch went through it.
TEST_F(ConvertRequests, AProxyCarriesTheFetch) {
  const std::string log = test::ScratchPath("proxy.log");
  const test::ScriptProcess proxy(
      VELTRANO_LOGGING_PROXY,
      {"--log", log, "--map",
       std::string(kProxiedHost) + "=127.0.0.1:" + std::to_string(server_.port())});
  ASSERT_GT(proxy.port(), 0);
  const std::string at = "127.0.0.1:" + std::to_string(proxy.port());
  const std::string page = std::string("http://") + kProxiedHost + "/film";
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> env;
    std::string logged;
  } cases[] = {
      {"http proxy", {"-x", "http://" + at}, {}, "GET " + page + " HTTP/1.0"},
      {"proxy without a scheme", {"--proxy", at}, {}, "GET " + page + " HTTP/1.0"},
      {"socks5h proxy", {"-x", "socks5h://" + at}, {}, "SOCKS5 films.example:80"},
      {"http_proxy variable", {}, {"http_proxy=http://" + at}, "GET " + page + " HTTP/1.0"},
      {"all_proxy variable", {}, {"all_proxy=socks5h://" + at}, "SOCKS5 films.example:80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(log, std::ios::trunc);  // the proxy keeps the file open
    std::vector<std::string> args = c.options;
    args.push_back(page);
    const test::ProgramRun run = Run(args, c.env);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "ftp://dl.example/\xE4\xB8\xAD\xE6\x96\x87.mkv\n");
    EXPECT_EQ(ReadFile(log), c.logged + "\n");
  }
  std::filesystem::remove(log);
}

class DownloadArchiveRuns : public ConvertRequests {
 protected:
  void SetUp() override {
    ConvertRequests::SetUp();
    std::filesystem::remove(archive_);
  }
  void TearDown() override { std::filesystem::remove(archive_); }

  // The four series pages /s1 .. /s4, series n with `episodes[n - 1]` entries; the first is the
  // slowest, so the pages finish out of order.
  void ServeSeries(const std::vector<int>& episodes) {
    for (int n = 1; n <= 4; ++n) {
      Reply reply = Reply::Close(
          HttpResponse("200 OK", ListPage(Episodes(n, episodes[static_cast<std::size_t>(n - 1)]))));
      server_.Serve("/s" + std::to_string(n),
                    n == 1 ? reply.After(std::chrono::milliseconds(300)) : reply);
    }
  }

  test::ProgramRun RunSeries(std::vector<std::string> options) {
    options.insert(options.end(), {"--download-archive", archive_, "--jobs", "4"});
    for (int n = 1; n <= 4; ++n) options.push_back(server_.Url("/s" + std::to_string(n)));
    return Run(options);
  }

  const std::string archive_ = test::ScratchPath("archive.txt");
};

std::string UrlLines(const std::vector<std::pair<int, int>>& episodes) {
  std::string lines;
  for (const auto& [series, episode] : episodes) {
    lines += "http://dl/s" + std::to_string(series) + "e" + std::to_string(episode) + ".mkv\n";
  }
  return lines;
}

TEST_F(DownloadArchiveRuns, ASecondRunPrintsOnlyWhatIsNew) {
  ServeSeries({2, 1, 0, 1});
  const test::ProgramRun first = RunSeries({"--all", "--url"});
  EXPECT_EQ(first.exit_code, 1);  // /s3 has no entry
  const std::string printed = UrlLines({{1, 1}, {1, 2}, {2, 1}, {4, 1}});
  EXPECT_EQ(first.out, UrlLines({{1, 1}, {1, 2}, {2, 1}}) + "\n" + UrlLines({{4, 1}}));
  EXPECT_EQ(ReadFile(archive_), printed);
  struct stat status {};
  ASSERT_EQ(stat(archive_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  ServeSeries({4, 1, 1, 2});  // the series grew
  const test::ProgramRun second = RunSeries({"--all", "--url"});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, UrlLines({{1, 3}, {1, 4}, {3, 1}, {4, 2}}));
  EXPECT_EQ(ReadFile(archive_), printed + second.out);

  const test::ProgramRun third = RunSeries({"--all", "--aria2"});
  EXPECT_EQ(third.exit_code, 0) << third.err;
  EXPECT_EQ(third.out, "");
}

TEST_F(DownloadArchiveRuns, JsonListsOnlyNewEntriesAndOneEntryIsTheFirst) {
  ServeSeries({2, 2, 2, 2});
  std::ofstream(archive_) << "http://dl/s1e1.mkv\r\nhttp://dl/s2e2.mkv";  // no last line end
  const test::ProgramRun first = RunSeries({"--url", "-q"});
  EXPECT_EQ(first.out, UrlLines({{2, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(ReadFile(archive_), "http://dl/s1e1.mkv\r\nhttp://dl/s2e2.mkv\n" + first.out);

  const test::ProgramRun json = RunSeries({"--json"});
  std::istringstream lines(json.out);
  std::vector<std::string> urls;
  for (std::string line; std::getline(lines, line);) {
    for (std::size_t at = line.find("\"url\":\""); at != std::string::npos;
         at = line.find("\"url\":\"", at + 1)) {
      urls.push_back(line.substr(at + 7, line.find('"', at + 7) - at - 7));
    }
  }
  EXPECT_EQ(urls, (std::vector<std::string>{"http://dl/s1e2.mkv", "http://dl/s3e2.mkv",
                                            "http://dl/s4e2.mkv"}))
      << json.out;
}

TEST_F(DownloadArchiveRuns, AnArchiveThatCannotBeReadIsAnError) {
  const struct {
    const char* name;
    std::string archive;
    std::string error;
  } cases[] = {
      {"line too long", "/dev/zero", "line 1 of download archive '/dev/zero' is longer than"},
      {"a folder", ::testing::TempDir(), "cannot read download archive"},
      {"no folder", "/nonexistent/archive.txt", "cannot read download archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ProgramRun run = Run({"--download-archive", c.archive, server_.Url("/film")});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST_F(ConvertRequests, MessagesFollowTheLocale) {
  const struct {
    const char* name;
    const char* locale;
    std::vector<std::string> args;
    std::string err;  // the whole of standard error
  } cases[] = {
      {"error status first",
       "C",
       {server_.Url("/gone")},
       "veltrano-convert: " + server_.Url("/gone") + ": HTTP status 404: no download list\n"},
      {"error status first in Chinese",
       "zh_CN.UTF-8",
       {server_.Url("/gone")},
       "veltrano-convert: " + server_.Url("/gone") +
           ": HTTP \xE7\x8A\xB6\xE6\x80\x81 404\xEF\xBC\x9A\xE6\xB2\xA1\xE6\x9C\x89\xE4\xB8\x8B"
           "\xE8\xBD\xBD\xE5\x88\x97\xE8\xA1\xA8\n"},
      {"entries left out",
       "C",
       {server_.Url("/film")},
       "veltrano-convert: " + server_.Url("/film") + ": 2 entries; --all prints them all\n"},
      {"entries left out in Chinese",
       "zh_CN.UTF-8",
       {server_.Url("/film")},
       "veltrano-convert: " + server_.Url("/film") +
           ": \xE5\x85\xB1 2 \xE4\xB8\xAA\xE6\x9D\xA1\xE7\x9B\xAE\xEF\xBC\x9B--all "
           "\xE8\xBE\x93\xE5\x87\xBA\xE5\x85\xA8\xE9\x83\xA8\n"},
      {"entries left out in GBK",
       "zh_CN.GBK",
       {server_.Url("/film")},
       "veltrano-convert: " + server_.Url("/film") +
           ": \xB9\xB2 2 \xB8\xF6\xCC\xF5\xC4\xBF\xA3\xBB--all \xCA\xE4\xB3\xF6\xC8\xAB\xB2\xBF\n"},
      {"quiet", "zh_CN.UTF-8", {"-q", server_.Url("/film")}, ""},
      {"nothing left out", "zh_CN.UTF-8", {"--all", server_.Url("/film")}, ""},
      {"usage error",
       "C",
       {"--jobs", "0"},
       "veltrano-convert: --jobs takes a whole number from 1 to 64, not '0'\n"
       "Try 'veltrano-convert --help'.\n"},
      {"usage error in Chinese",
       "zh_CN.UTF-8",
       {"--jobs", "0"},
       "veltrano-convert: --jobs \xE9\x9C\x80\xE8\xA6\x81 1 \xE5\x88\xB0 64 "
       "\xE4\xB9\x8B\xE9\x97\xB4\xE7\x9A\x84\xE6\x95\xB4\xE6\x95\xB0\xEF\xBC\x8C\xE8\x80\x8C"
       "\xE4\xB8\x8D\xE6\x98\xAF\xE2\x80\x9C"
       "0\xE2\x80\x9D\n"
       "\xE8\xAF\xB7\xE8\xAF\x95\xE8\xAF\x95\xE2\x80\x9C"
       "veltrano-convert --help\xE2\x80\x9D"
       "\xE3\x80\x82\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), VELTRANO_CONVERT_PATH);
    const test::ProgramRun run =
        test::RunProgram(args, "",
                         {std::string("LC_ALL=") + c.locale, "no_proxy=127.0.0.1",
                          "LOCPATH=" VELTRANO_TEST_LOCALES});
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(ConvertRequests, Aria2FormNamesTheFileAndThePage) {
  const std::string with_user = "http://user:secret@127.0.0.1:" + std::to_string(server_.port());
  const struct {
    const char* name;
    std::string page;
    std::string out;
  } cases[] = {
      {"GBK name, page without user or fragment", with_user + "/film#top",
       "ftp://dl.example/%D6%D0%CE%C4.mkv\n  out=\xE4\xB8\xAD\xE6\x96\x87.mkv\n  referer=" +
           server_.Url("/film") + "\n"},
      {"page address without a scheme", "127.0.0.1:" + std::to_string(server_.port()) + "/film",
       "ftp://dl.example/%D6%D0%CE%C4.mkv\n  out=\xE4\xB8\xAD\xE6\x96\x87.mkv\n  referer=" +
           server_.Url("/film") + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ProgramRun run = Run({"--aria2", "-q", c.page});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

// Line and paragraph separators would end a line for some readers of aria2's input; the name
// rule replaces them as it does control characters.
TEST_F(ConvertRequests, Aria2NamesCarryNoLineSeparators) {
  server_.Serve("/odd", Reply::Close(HttpResponse(
                            "200 OK", ListPage({"http%3A%2F%2Fdl%2Fa%E2%80%A8b%E2%80%A9c.mkv"}))));
  const test::ProgramRun odd = Run({"--aria2", server_.Url("/odd")});
  EXPECT_EQ(odd.exit_code, 0) << odd.err;
  EXPECT_EQ(odd.out.find("\xE2\x80\xA8"), std::string::npos) << odd.out;
  EXPECT_EQ(odd.out.find("\xE2\x80\xA9"), std::string::npos) << odd.out;
  EXPECT_NE(odd.out.find("\n  out="), std::string::npos) << odd.out;
}

// The pipe the README shows: wget saves the GBK-named file under its UTF-8 name.
TEST_F(ConvertRequests, TheWgetPipeSavesReadableNames) {
  server_.Serve("/named",
                Reply::Close(HttpResponse(
                    "200 OK", ListPage({"http%3A%2F%2F127.0.0.1%3A" +
                                        std::to_string(server_.port()) + "%2F%D6%D0%CE%C4.mkv"}))));
  server_.Serve("/%D6%D0%CE%C4.mkv", Reply::Close(HttpResponse("200 OK", "film")));
  const std::string folder = test::ScratchPath("wget");
  std::filesystem::create_directories(folder);
  const std::string pages = folder + "/pages.txt";
  std::ofstream(pages) << server_.Url("/named") << "\n";
  const test::ProgramRun run =
      test::RunProgram({"/bin/sh", "-c",
                        "cd '" + folder +
                            "' && " VELTRANO_CONVERT_PATH " --url -q -i pages.txt | "
                            "wget -q --remote-encoding=GBK --local-encoding=UTF-8 -i -"},
                       "", {"LC_ALL=C.UTF-8", "no_proxy=127.0.0.1"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(folder + "/\xE4\xB8\xAD\xE6\x96\x87.mkv"), "film");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace veltrano
