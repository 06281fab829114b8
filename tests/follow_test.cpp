// 关注 and 保存浏览数据 through the real window: a series page served from 127.0.0.1 gains
// entries between checks, the 关注 window is driven by its keys, new entries go to a real
// aria2c, and windows are built again on the same store and profile, as a restart would.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/browser/cookie_mirror.h"
#include "shell/browser/notice.h"
#include "shell/follow/follow_window.h"
#include "shell/settings/settings.h"
#include "shell/settings/settings_dialog.h"
#include "shell/store/store.h"
#include "tests/support/browser_page.h"
#include "tests/support/list_page.h"
#include "tests/support/loopback_programs.h"
#include "tests/support/subprocess.h"

extern char** environ;

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::HttpResponse;
using test::kGuiTimeout;
using test::Reply;

constexpr QPoint kEmptySpot{800, 400};
constexpr const char* kSecret = "follow-secret";

// Points the store, the profile and the settings at fresh folders, as for another user.
class FreshHomes {
 public:
  FreshHomes() {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value == nullptr ? std::string() : value);
      const QString folder = root_.path() + u'/' + QString::fromLatin1(name);
      QDir().mkpath(folder);
      setenv(name, folder.toLocal8Bit().constData(), 1);
    }
  }
  ~FreshHomes() {
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  QString Root() const { return root_.path(); }

 private:
  QTemporaryDir root_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

std::string Episode(int n) { return "/ep" + std::to_string(n) + ".mkv"; }

QString NoticeText(MainWindow& window) {
  return window.Browser().findChild<Notice*>(QString::fromUtf8(Notice::kName))->text();
}

class FollowTest : public test::BrowserTest {
 protected:
  void SetUp() override {
    test::BrowserTest::SetUp();
    for (int n = 1; n <= 8; ++n) {
      server_.Serve(Episode(n),
                    Reply::Close(HttpResponse("200 OK", "episode " + std::to_string(n))));
    }
    ServeSeries(3);
  }
  void TearDown() override { window_.UserSettings().Change({}); }

  // The series page with episodes 1 to `count`, each entry percent-encoded as such sites write;
  // it takes clicks once drawn.
  void ServeSeries(int count) {
    std::string list;
    for (int n = 1; n <= count; ++n) {
      list += std::string(n == 1 ? "" : ",") + "\"http%3A%2F%2F127.0.0.1%3A" +
              std::to_string(server_.port()) + "%2Fep" + std::to_string(n) + ".mkv\"";
    }
    server_.Serve("/series",
                  test::ClickablePage("<script>var g_downUrlList=[" + list + "];</script>"));
  }

  // The episodes aria2 asked the server for, with the referer each was asked with.
  std::vector<std::string> Fetched(std::vector<std::string>* referers = nullptr) {
    std::vector<std::string> fetched;
    for (const std::string& head : server_.Requests()) {
      if (head.find("aria2") == std::string::npos) continue;
      const std::size_t start = head.find(' ') + 1;
      fetched.push_back(head.substr(start, head.find(' ', start) - start));
      if (referers != nullptr) {
        const std::size_t at = head.find("Referer: ");
        referers->push_back(at == std::string::npos
                                ? std::string()
                                : head.substr(at + 9, head.find('\r', at) - at - 9));
      }
    }
    std::sort(fetched.begin(), fetched.end());
    fetched.erase(std::unique(fetched.begin(), fetched.end()), fetched.end());
    return fetched;
  }

  FollowWindow* OpenFollowList() {
    PressKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    FollowWindow* list = nullptr;
    if (!QTest::qWaitFor(
            [&] {
              list = window_.findChild<FollowWindow*>();
              return list != nullptr && list->isVisible();
            },
            kGuiTimeout.count()) ||
        !QTest::qWaitForWindowActive(list)) {
      return nullptr;
    }
    return list;
  }

  static QString Status(FollowWindow& list) {
    return list.findChild<QLabel*>(QString::fromUtf8(FollowWindow::kStatusName))->text();
  }
  static QTableWidget& Table(FollowWindow& list) {
    return *list.findChild<QTableWidget*>(QString::fromUtf8(FollowWindow::kTableName));
  }
  static QString Cell(FollowWindow& list, int row, int column) {
    const QTableWidgetItem* item = Table(list).item(row, column);
    return item == nullptr ? QString() : item->text();
  }

  // 检查更新 by its key; returns the status line once the check has ended.
  static QString Check(FollowWindow& list) {
    // The key clicks the button a moment later (animateClick): the old status would still show.
    list.findChild<QLabel*>(QString::fromUtf8(FollowWindow::kStatusName))->clear();
    QTest::keyClick(list.focusWidget(), Qt::Key_U, Qt::AltModifier);
    QString said;
    (void)QTest::qWaitFor(
        [&] {
          said = Status(list);
          return !said.isEmpty() && !said.startsWith(u"正在检查"_s);
        },
        kGuiTimeout.count());
    return said;
  }
};

TEST_F(FollowTest, ACheckMarksWhatIsNewAndOnlyThatGoesToAria2) {
  QTemporaryDir aria2_folder;
  test::Aria2Daemon aria2(QString::fromLatin1(kSecret), aria2_folder.path());
  ASSERT_TRUE(aria2.ok());
  QTemporaryDir downloads;
  window_.UserSettings().Change(
      {{}, aria2.RpcAddress(), QString::fromLatin1(kSecret), downloads.path()});

  // 关注此页 from the browser's page menu.
  LoadClickable(server_.Url("/series"));
  Click(Qt::RightButton, kEmptySpot);
  QMenu* menu = OpenedMenu();
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_F);
  ASSERT_TRUE(QTest::qWaitFor([&] { return NoticeText(window_).startsWith(u"已关注"_s); },
                              kGuiTimeout.count()))
      << NoticeText(window_).toStdString();

  FollowWindow* list = OpenFollowList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Table(*list).rowCount(), 1);
  EXPECT_EQ(Cell(*list, 0, FollowWindow::kCheckedColumn), u"尚未检查"_s);

  // The first check learns the list; the next finds the two episodes added since.
  EXPECT_EQ(Check(*list), u"没有新的条目"_s);
  EXPECT_EQ(Cell(*list, 0, FollowWindow::kCountColumn), u"3"_s);
  ServeSeries(5);
  EXPECT_EQ(Check(*list), u"关注：1 个页面有 2 个新条目"_s);
  EXPECT_EQ(Cell(*list, 0, FollowWindow::kCountColumn), u"5"_s);
  EXPECT_EQ(Cell(*list, 0, FollowWindow::kNewColumn), u"2"_s);

  // 把新的发送到 aria2: exactly the two, each with the series page as referer.
  QTest::keyClick(list->focusWidget(), Qt::Key_W, Qt::AltModifier);
  std::vector<std::string> referers;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Fetched().size() >= 2; }, kGuiTimeout.count()));
  EXPECT_EQ(Fetched(&referers), (std::vector<std::string>{Episode(4), Episode(5)}));
  for (const std::string& referer : referers) EXPECT_EQ(referer, server_.Url("/series"));

  // Opening the row lists the entries, the new ones marked, and they are new no more.
  Table(*list).setCurrentCell(0, FollowWindow::kTitleColumn);
  QTest::keyClick(&Table(*list), Qt::Key_Return);
  const auto* entries =
      list->findChild<QListWidget*>(QString::fromUtf8(FollowWindow::kEntriesName));
  ASSERT_EQ(entries->count(), 5);
  EXPECT_FALSE(entries->item(2)->text().startsWith(u"新"_s));
  EXPECT_TRUE(entries->item(3)->text().startsWith(u"新"_s));
  EXPECT_TRUE(entries->item(4)->text().startsWith(u"新"_s));
  EXPECT_EQ(Cell(*list, 0, FollowWindow::kNewColumn), QString());

  // 自动下载新的, switched on by the keyboard: the next new episode goes by itself.
  Table(*list).setCurrentCell(0, FollowWindow::kAutoColumn);
  QTest::keyClick(&Table(*list), Qt::Key_Space);
  ASSERT_EQ(Table(*list).item(0, FollowWindow::kAutoColumn)->checkState(), Qt::Checked);
  ServeSeries(6);
  EXPECT_EQ(Check(*list), u"关注：1 个页面有 1 个新条目；已自动发送 1 个到 aria2"_s);
  EXPECT_TRUE(NoticeText(window_).contains(u"已自动发送 1 个到 aria2"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Fetched().size() >= 3; }, kGuiTimeout.count()));
  EXPECT_EQ(Fetched(), (std::vector<std::string>{Episode(4), Episode(5), Episode(6)}));

  // A failed check keeps the entries and says why.
  server_.Serve("/series", Reply::Close(HttpResponse("404 Not Found", "")));
  Check(*list);
  EXPECT_EQ(Cell(*list, 0, FollowWindow::kCountColumn), u"6"_s);
  EXPECT_EQ(Cell(*list, 0, FollowWindow::kFailureColumn), u"HTTP 404"_s);

  // Unfollowed by Delete, and back with Ctrl+Z.
  Table(*list).setCurrentCell(0, FollowWindow::kTitleColumn);
  QTest::keyClick(&Table(*list), Qt::Key_Delete);
  EXPECT_EQ(Table(*list).rowCount(), 0);
  QTest::keyClick(&Table(*list), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(Table(*list).rowCount(), 1);
  EXPECT_EQ(Cell(*list, 0, FollowWindow::kCountColumn), u"6"_s);
  EXPECT_EQ(Table(*list).item(0, FollowWindow::kAutoColumn)->checkState(), Qt::Checked);

  // Esc closes the window; a window built anew reads the page back from the store.
  QTest::keyClick(list->focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.findChild<FollowWindow*>() == nullptr; },
                              kGuiTimeout.count()));
  MainWindow again;
  const std::vector<FollowedPage> pages = again.WindowStore().Followed().Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].entry_count, 6u);
  EXPECT_TRUE(pages[0].auto_download);
}

// Windows built one after another on the same folders, as restarts of the program.
TEST(FollowRestartTest, ADamagedStoreIsMovedAsideAndTheWindowStartsEmpty) {
  FreshHomes homes;
  const QString folder = homes.Root() + u"/XDG_DATA_HOME/veltrano"_s;
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile file(folder + u"/veltrano.db"_s);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("SQLite format 3\0", 16) + QByteArray(8192, '\x5A'));
  file.close();
  MainWindow window;
  window.ShowCentred();
  ASSERT_TRUE(QTest::qWaitFor([&] { return NoticeText(window).contains(u"已损坏"_s); },
                              kGuiTimeout.count()));
  EXPECT_TRUE(window.WindowStore().Followed().Pages().empty());
  EXPECT_EQ(QDir(folder).entryList({u"veltrano.db.broken-*"_s}).size(), 1);
}

// Spawns the program with this process's environment; 0 when it could not.
pid_t StartProgram() {
  std::string program = VELTRANO_PATH;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : 0;
}

// Runs xdotool with `args` under a time limit; its output.
std::string Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(),
              {"/usr/bin/timeout", std::to_string(kGuiTimeout.count() / 1000) + "s", "xdotool"});
  return test::RunProgram(args).out;
}

// The program's window, once it shows; empty when none did.
std::string ProgramWindow() {
  std::string window;
  (void)QTest::qWaitFor(
      [&] {
        window = Xdotool({"search", "--onlyvisible", "--name", "^Veltrano"});
        window = window.substr(0, window.find('\n'));
        return !window.empty();
      },
      kGuiTimeout.count());
  return window;
}

// The Cookie header of the first request for `target` the server received; "-" when none came.
std::string CookieOf(const test::HttpServer& server, const std::string& target) {
  for (const std::string& head : server.Requests()) {
    if (head.rfind("GET " + target + " ", 0) != 0) continue;
    const std::size_t at = head.find("Cookie: ");
    return at == std::string::npos ? std::string()
                                   : head.substr(at + 8, head.find('\r', at) - at - 8);
  }
  return "-";
}

// Starts the program, opens `target` of `server` through its address bar, waits for the request
// of `reached` (default: `target`), runs `more` (keys for the window), and closes the window with
// Esc from the result box.
void RunProgramOn(const test::HttpServer& server, const std::string& target,
                  const std::function<void(const std::string& window)>& more = {},
                  const std::string& reached = {}) {
  const pid_t pid = StartProgram();
  ASSERT_GT(pid, 0);
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty());
  Xdotool({"windowfocus", "--sync", window});
  Xdotool({"key", "ctrl+l"});
  Xdotool({"type", "--delay", "1", server.Url(target)});
  Xdotool({"key", "Return"});
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return CookieOf(server, reached.empty() ? target : reached) != "-"; },
                      kGuiTimeout.count()));
  if (more) more(window);
  // 编辑框2 at (96, 633, 896 x 24) in the client area; Esc there closes the window. Asked again
  // while a dialog or a slow start takes the key.
  int status = 0;
  const bool ended = QTest::qWaitFor(
      [&] {
        Xdotool({"windowfocus", "--sync", window});
        Xdotool({"mousemove", "--window", window, "300", "645", "click", "1"});
        Xdotool({"key", "Escape"});
        return QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 3000);
      },
      kGuiTimeout.count());
  EXPECT_TRUE(ended);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

TEST(FollowRestartTest, ALoginSurvivesARestartOnlyWhileBrowsingDataIsKept) {
  test::HttpServer server;
  server.ServeByDefault(
      Reply::Close(HttpResponse("200 OK", "<html>page</html>", "Content-Type: text/html\r\n")));
  const struct {
    const char* name;
    bool keep;
    bool clear;
    const char* cookie_after;
  } cases[] = {{"kept", true, false, "login=yes"},
               {"not kept", false, false, ""},
               {"kept, then cleared", true, true, ""}};
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshHomes homes;
    SettingsValues values;
    values.keep_browsing_data = c.keep;
    values.follow_interval_hours = 0;
    ASSERT_TRUE(Settings().Change(values));
    // The login answers with a redirect: the browser asks for /in-N only once it has taken the
    // cookie. Each case has its own, so an earlier case's request never ends this one's wait.
    const std::string tag = std::to_string(run++);
    server.Serve("/login-" + tag,
                 Reply::Close(HttpResponse("302 Found", "",
                                           "Location: /in-" + tag +
                                               "\r\nSet-Cookie: login=yes; Max-Age=86400; "
                                               "Path=/\r\n")));
    RunProgramOn(server, "/login-" + tag, {}, "/in-" + tag);
    if (c.clear) {
      // 设置 from the result box's menu (G), 清除浏览数据 (Alt+E), and Esc closes the dialog.
      RunProgramOn(server, "/before-clear-" + tag, [](const std::string& window) {
        Xdotool({"mousemove", "--window", window, "300", "645", "click", "3"});
        Xdotool({"key", "--delay", "500", "g", "alt+e"});
        QTest::qWait(1000);
        Xdotool({"key", "Escape"});
      });
      // The login was there to clear.
      EXPECT_EQ(CookieOf(server, "/before-clear-" + tag), "login=yes");
    }
    RunProgramOn(server, "/later-" + tag);
    EXPECT_EQ(CookieOf(server, "/later-" + tag), c.cookie_after);
  }
}

TEST(FollowRestartTest, ASecondStartOnAProfileOnDiskHandsOverToTheFirst) {
  FreshHomes homes;
  {
    SettingsValues values;
    values.keep_browsing_data = true;
    ASSERT_TRUE(Settings().Change(values));
  }
  const pid_t first = StartProgram();
  ASSERT_GT(first, 0);
  // The first listens before it shows its window: from then on a second start hands over. Under
  // load the engine's start can take most of a GUI timeout, so the wait is for the window.
  ASSERT_FALSE(ProgramWindow().empty());
  const pid_t second = StartProgram();
  ASSERT_GT(second, 0);
  int status = 0;
  const bool ended =
      QTest::qWaitFor([&] { return waitpid(second, &status, WNOHANG) == second; },
                      kGuiTimeout.count());
  if (!ended) {
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
  }
  const bool handed_over = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  EXPECT_TRUE(handed_over);
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);  // the first runs on
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
}

TEST(FollowRestartTest, AProgramKilledMidCheckOfFiftyPagesLosesNoPageAndNoEntryDoubles) {
  FreshHomes homes;
  test::HttpServer server;
  constexpr int kPages = 50;
  constexpr int kEntries = 30;
  const QString path = homes.Root() + u"/XDG_DATA_HOME/veltrano/veltrano.db"_s;
  {
    Store store(path);
    for (int page = 0; page < kPages; ++page) {
      const std::string target = "/series/" + std::to_string(page);
      std::vector<std::string> entries;
      for (int e = 0; e < kEntries; ++e) {
        entries.push_back("ftp%3A%2F%2F127.0.0.1%2F" + std::to_string(page) + "-" +
                          std::to_string(e) + ".mkv");
      }
      // Slow pages, so the kill lands while the check is under way.
      test::Reply reply = test::ListPage(entries).After(std::chrono::milliseconds(300));
      server.Serve(target, reply);
      ASSERT_EQ(store.Followed().Follow(Text(server.Url(target)), {}), FollowOutcome::kFollowed);
    }
  }
  // The program checks at start.
  const pid_t pid = StartProgram();
  ASSERT_GT(pid, 0);
  const auto checked = [&] {
    Store reader(path);
    std::size_t count = 0;
    for (const FollowedPage& page : reader.Followed().Pages()) count += page.checked ? 1u : 0u;
    return count;
  };
  const bool midway = QTest::qWaitFor([&] { return checked() >= 10; }, kGuiTimeout.count());
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(midway);
  EXPECT_LT(checked(), static_cast<std::size_t>(kPages));

  Store store(path);
  EXPECT_TRUE(store.OpeningNotice().isEmpty()) << store.OpeningNotice().toStdString();
  const std::vector<FollowedPage> pages = store.Followed().Pages();
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kPages));
  for (const FollowedPage& page : pages) {
    const std::vector<PageEntry> entries = store.Followed().Entries(page.id);
    std::set<std::string> distinct;
    for (const PageEntry& entry : entries) distinct.emplace(entry.address.bytes());
    EXPECT_EQ(distinct.size(), entries.size());
    // A page is checked whole or not at all.
    EXPECT_EQ(entries.size(), page.checked ? static_cast<std::size_t>(kEntries) : 0u);
  }
}

}  // namespace
}  // namespace veltrano
