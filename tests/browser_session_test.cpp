// The conversion as part of the browsing session, through the real window against servers on
// loopback addresses: the browser's cookies in the Convert fetch, and a window that stays alive
// while the page is fetched. The action's own fetch is told from the browser's requests by the
// fetch's User-Agent.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "extract/fetch/fetch.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/controls/control_access.h"
#include "shell/conversion/actions.h"
#include "tests/support/film_page.h"
#include "tests/support/http_server.h"
#include "tests/support/shown_window.h"
#include "tests/support/subprocess.h"
#include "tests/support/text_printer.h"

extern char** environ;

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::HttpResponse;
using test::HttpServer;
using test::kFilmEntry;
using test::kFilmPage;
using test::kGuiTimeout;
using test::Reply;

constexpr const char* kFilmResult = "ftp://dl.example/中文.mkv";

// The request heads among `server`'s that came from the action's fetch, not from the browser.
std::vector<std::string> FetchRequests(const HttpServer& server) {
  std::vector<std::string> heads = server.Requests();
  std::erase_if(heads,
                [](const std::string& head) { return head.find(kUserAgent) == std::string::npos; });
  return heads;
}

// The value of the Cookie header in `head`, or "(none)".
std::string CookieHeader(const std::string& head) {
  const std::string name = "\r\nCookie: ";
  const std::size_t start = head.find(name);
  if (start == std::string::npos) return "(none)";
  const std::size_t value = start + name.size();
  return head.substr(value, head.find("\r\n", value) - value);
}

bool HasCookieLine(const CookieMirror& mirror, const std::string& part) {
  const std::vector<std::string> lines = mirror.CookieLines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// A session cookie `name`=1 for the host `domain` alone, on every path.
QNetworkCookie Cookie(const char* name, const QString& domain) {
  QNetworkCookie cookie(name, "1");
  cookie.setDomain(domain);
  cookie.setPath(QStringLiteral("/"));
  return cookie;
}

TEST(NetscapeCookieLine, Table) {
  QNetworkCookie host_only("sid", "a b");
  host_only.setDomain(u"127.0.0.1"_s);
  host_only.setPath(u"/film"_s);
  QNetworkCookie everything("pass", "1");
  everything.setDomain(u".example.test"_s);
  everything.setPath(u"/"_s);
  everything.setSecure(true);
  everything.setHttpOnly(true);
  everything.setExpirationDate(QDateTime::fromSecsSinceEpoch(2000000000));
  QNetworkCookie no_path("n", "v");
  no_path.setDomain(u"host.test"_s);
  QNetworkCookie tab_in_value("n", "a\tb");
  tab_in_value.setDomain(u"host.test"_s);
  const QNetworkCookie no_domain("n", "v");
  const struct {
    const char* name;
    QNetworkCookie cookie;
    std::string line;
  } kRows[] = {
      {"host-only session cookie", host_only, "127.0.0.1\tFALSE\t/film\tFALSE\t0\tsid\ta b"},
      {"domain, secure, HttpOnly, expiry", everything,
       "#HttpOnly_.example.test\tTRUE\t/\tTRUE\t2000000000\tpass\t1"},
      {"no path: the root", no_path, "host.test\tFALSE\t/\tFALSE\t0\tn\tv"},
      {"tab in the value", tab_in_value, ""},
      {"no domain", no_domain, ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NetscapeCookieLine(row.cookie), row.line);
  }
}

class BrowserSessionTest : public test::ShownWindowTest {
 protected:
  void SetUp() override {
    ShownWindowTest::SetUp();
    ASSERT_TRUE(WaitForStartPage());
  }

  QWebEngineCookieStore& Store() { return *window_.Browser().page()->profile()->cookieStore(); }

  // Puts `address` into 编辑框1 and clicks 转换; returns once the action has ended.
  void Convert(const std::string& address) {
    SetEditText(window_.PageAddressBox(), Text(address));
    QTest::mouseClick(qobject_cast<QPushButton*>(Control("按钮1")), Qt::LeftButton);
  }

  // Sets `cookie` in the browser's store and waits until the mirror has it.
  void GiveBrowserCookie(const QNetworkCookie& cookie) {
    Store().setCookie(cookie);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return HasCookieLine(window_.BrowserCookies(), "\t" + cookie.name().toStdString() + "\t");
        },
        kGuiTimeout.count()));
  }

  HttpServer server_;
};

TEST_F(BrowserSessionTest, ProfileKeepsNothingOnDisk) {
  EXPECT_TRUE(window_.Browser().page()->profile()->isOffTheRecord());
}

TEST_F(BrowserSessionTest, FetchCarriesTheCookiesThatPassedTheBrowserThroughAGate) {
  // The gate: an HttpOnly cookie from the server, one set by script, then a reload; only a request
  // carrying both gets the film page.
  server_.Serve("/film",
                Reply::Close(HttpResponse(
                    "200 OK",
                    "<html><script>document.cookie = 'pass=1; path=/';"
                    "location.reload();</script></html>",
                    "Content-Type: text/html\r\nSet-Cookie: sid=s3; Path=/; HttpOnly\r\n")));
  server_.ServeWhenRequestHas("/film", "pass=1", Reply::Close(HttpResponse("200 OK", kFilmPage)));
  const std::string address = server_.Url("/film");
  QSignalSpy loaded(&window_.Browser(), &QWebEngineView::loadFinished);
  SetBrowserAddress(window_.Browser(), Text(address));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return HasCookieLine(window_.BrowserCookies(),
                             "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\ts3") &&
               HasCookieLine(window_.BrowserCookies(), "\tpass\t1");
      },
      kGuiTimeout.count()));

  Convert(address);

  EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text(kFilmEntry));
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control("编辑框2"))->text(), QString::fromUtf8(kFilmResult));
  const std::vector<std::string> fetches = FetchRequests(server_);
  ASSERT_EQ(fetches.size(), 1u);
  const std::string cookies = CookieHeader(fetches[0]);
  EXPECT_NE(cookies.find("sid=s3"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("pass=1"), std::string::npos) << cookies;
}

// 127.0.0.1 counts as a secure context for the HTTP client, like localhost: the host without
// https is 127.0.0.2. The redirect goes from 127.0.0.1 to localhost, another host.
TEST_F(BrowserSessionTest, CookiesStayWithTheirHostAndSecureOnesOffPlainHttp) {
  HttpServer other("127.0.0.2");
  HttpServer target;
  other.Serve("/film", Reply::Close(HttpResponse("200 OK", kFilmPage)));
  target.Serve("/film", Reply::Close(HttpResponse("200 OK", kFilmPage)));
  const std::string localhost_film = "http://localhost:" + std::to_string(target.port()) + "/film";
  server_.Serve(
      "/hop", Reply::Close(HttpResponse("302 Found", "", "Location: " + localhost_film + "\r\n")));

  QNetworkCookie secure = Cookie("sec", u"127.0.0.2"_s);
  secure.setSecure(true);
  const QNetworkCookie plain = Cookie("plain", u"127.0.0.2"_s);
  const QNetworkCookie first_host = Cookie("first", u"127.0.0.1"_s);
  for (const QNetworkCookie& cookie : {plain, secure, first_host}) {
    ASSERT_NO_FATAL_FAILURE(GiveBrowserCookie(cookie));
  }

  Convert(other.Url("/film"));
  EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text(kFilmEntry));
  ASSERT_EQ(FetchRequests(other).size(), 1u);
  EXPECT_EQ(CookieHeader(FetchRequests(other)[0]), "plain=1");

  Convert(server_.Url("/hop"));
  EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text(kFilmEntry));
  ASSERT_EQ(FetchRequests(server_).size(), 1u);
  EXPECT_EQ(CookieHeader(FetchRequests(server_)[0]), "first=1");
  ASSERT_EQ(FetchRequests(target).size(), 1u);
  EXPECT_EQ(CookieHeader(FetchRequests(target)[0]), "(none)");
}

// While the fetch of a server that never answers waits: the browser loads the same address to
// its end, and a click on 转换 and typing into a box are dropped; then the close box ends it.
TEST_F(BrowserSessionTest, WindowLivesWhileTheFetchWaitsAndTheCloseBoxEndsIt) {
  server_.Serve("/slow", Reply::Close(HttpResponse("200 OK", "<title>shown</title>",
                                                   "Content-Type: text/html\r\n")));
  server_.ServeWhenRequestHas("/slow", kUserAgent, Reply::Stall(""));
  const std::string address = server_.Url("/slow");
  auto* convert = qobject_cast<QPushButton*>(Control("按钮1"));
  QWidget* keyword_box = Control("编辑框3");

  bool browser_loaded = false;
  bool cursor_busy = false;
  QString typed_into_dialog;
  qint64 close_took_ms = -1;
  QElapsedTimer since_close;
  // Runs inside the action's wait, once the fetch has reached the server.
  QTimer::singleShot(0, &window_, [&] {
    if (!QTest::qWaitFor([&] { return !FetchRequests(server_).empty(); }, kGuiTimeout.count())) {
      return window_.windowHandle()->close(), void();
    }
    browser_loaded = QTest::qWaitFor([&] { return window_.Browser().title() == u"shown"_s; },
                                     kGuiTimeout.count());
    cursor_busy = QApplication::overrideCursor() != nullptr &&
                  QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    QTest::mouseClick(convert, Qt::LeftButton);
    QTest::mouseClick(keyword_box, Qt::LeftButton);
    QTest::keyClicks(keyword_box, u"typed"_s);
    {
      // A window of its own, as a save dialog a page's download opens: it keeps its keys.
      QDialog dialog(&window_);
      auto* field = new QLineEdit(&dialog);
      dialog.show();
      if (QTest::qWaitForWindowExposed(&dialog)) {
        QTest::keyClicks(field, u"name"_s);
        QTest::keyClick(field, Qt::Key_Escape);  // closes the dialog, not the window
      }
      typed_into_dialog = field->text();
    }
    since_close.start();
    window_.windowHandle()->close();
  });
  Convert(address);
  close_took_ms = since_close.elapsed();

  EXPECT_TRUE(browser_loaded);
  EXPECT_TRUE(cursor_busy);
  EXPECT_EQ(typed_into_dialog, u"name"_s);
  EXPECT_EQ(FetchRequests(server_).size(), 1u) << "a second fetch started";
  EXPECT_EQ(GetEditText(window_.KeywordBox()), Text());
  EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text());
  EXPECT_FALSE(window_.isVisible());
  EXPECT_LT(close_took_ms, 1000);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The real program, driven through the X server as a user would.

// Runs xdotool with `args`, for at most the GUI time-out; its output.
std::string Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(),
              {"/usr/bin/timeout", std::to_string(kGuiTimeout.count() / 1000) + "s", "xdotool"});
  return test::RunProgram(args).out;
}

// A program started in the background; killed at the end of the test unless it has exited.
struct Program {
  explicit Program(const char* path) {
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) pid = 0;
  }
  ~Program() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Whether the program has ended; its wait status then in `status`.
  bool Exited(int& status) const {
    if (!reaped && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    return reaped;
  }

  pid_t pid = 0;
  mutable bool reaped = false;
};

// The stalled fetch would hold for its 60 s idle time-out; Esc ends the program long before. How
// fast is a matter for a benchmark, not for this test under a loaded machine.
TEST(ProgramDuringAFetch, EscapeEndsItWithExitCodeZeroWithoutWaitingForTheFetch) {
  HttpServer server;
  server.ServeWhenRequestHas("/slow", kUserAgent, Reply::Stall(""));
  server.Serve("/slow", Reply::Stall(""));
  const Program program(VELTRANO_PATH);
  ASSERT_GT(program.pid, 0);

  // Asked again until it answers: a search can fail on one of the engine's short-lived windows.
  std::string window;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        window = Xdotool({"search", "--onlyvisible", "--name", "^Veltrano"});
        window = window.substr(0, window.find('\n'));
        return !window.empty();
      },
      kGuiTimeout.count()));
  Xdotool({"windowfocus", "--sync", window});
  // 编辑框1 at (96, 569, 896 x 24), 按钮1 at (927, 601, 64 x 24) in the client area.
  Xdotool({"mousemove", "--window", window, "300", "580", "click", "1"});
  Xdotool({"type", "--delay", "1", server.Url("/slow")});
  Xdotool({"mousemove", "--window", window, "958", "612", "click", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !FetchRequests(server).empty(); }, kGuiTimeout.count()));

  QElapsedTimer since_escape;
  since_escape.start();
  Xdotool({"key", "Escape"});
  int status = 0;
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.Exited(status); }, kGuiTimeout.count()));
  const qint64 took_ms = since_escape.elapsed();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(took_ms, 10000);
}

}  // namespace
}  // namespace veltrano
