// Downloads through aria2 from the real window, by the menu keys: a film page converted from
// 127.0.0.1 whose entries name files by GBK bytes on a loopback http server (scripted, recording
// its requests) and a loopback FTP server, handed to an aria2c the settings name or to the
// window's own. The run's own XDG homes keep the settings and the session file.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkCookie>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/browser/cookie_mirror.h"
#include "shell/aria2/aria2_downloads.h"
#include "shell/aria2/aria2_process.h"
#include "shell/desktop/download_manager.h"
#include "shell/menus/aria2_menu.h"
#include "shell/menus/result_menu.h"
#include "shell/settings/settings.h"
#include "tests/support/ftp_server.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback_programs.h"
#include "tests/support/shown_window.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::HttpResponse;
using test::kGuiTimeout;
using test::Reply;

// 战狼 is D5 BD C0 C7 and 霸王 B0 D4 CD F5 in GBK.
constexpr const char* kHttpPath = "/files/%D5%BD%C0%C7.mkv";
constexpr const char* kHttpName = "战狼.mkv";
constexpr const char* kFtpFile = "\xB0\xD4\xCD\xF5.rmvb";
constexpr const char* kFtpName = "霸王.rmvb";
const std::string kHttpBytes = "http film \x00\xFF bytes" + std::string(4096, 'h');
const std::string kFtpBytes = "ftp film \r\n bytes" + std::string(4096, 'f');
constexpr const char* kSecret = "test-secret";

class Aria2Test : public test::ShownWindowTest {
 protected:
  void SetUp() override {
    test::ShownWindowTest::SetUp();
    ASSERT_TRUE(WaitForStartPage());
    window_.Browser().SetAboutToNavigateHandler([]() -> std::optional<bool> { return false; });
    ASSERT_TRUE(ftp_root_.isValid());
    std::ofstream(ftp_root_.path().toStdString() + "/" + kFtpFile, std::ios::binary) << kFtpBytes;
    ftp_ = std::make_unique<test::FtpServer>(ftp_root_.path().toStdString());
    ASSERT_TRUE(ftp_->ok());
    server_.Serve(kHttpPath, Reply::Close(HttpResponse("200 OK", kHttpBytes)));
    const std::string http_entry = "http%3A%2F%2F127.0.0.1%3A" + std::to_string(server_.port()) +
                                   "%2Ffiles%2F%D5%BD%C0%C7.mkv";
    const std::string ftp_entry =
        "ftp%3A%2F%2F127.0.0.1%3A" + std::to_string(ftp_->port()) + "%2F%B0%D4%CD%F5.rmvb";
    server_.Serve("/film/1.html",
                  Reply::Close(HttpResponse("200 OK", "<script>var g_downUrlList=[\"" + http_entry +
                                                          "\",\"" + ftp_entry + "\"];</script>")));
  }
  void TearDown() override {
    window_.UserSettings().Change({});
    // Qt cannot name a file whose name is not UTF-8, so QTemporaryDir would leave it behind.
    std::filesystem::remove(ftp_root_.path().toStdString() + "/" + kFtpFile);
  }

  // Converts the film page as a user would: its address typed, 转换 clicked.
  void ConvertFilmPage() {
    QLineEdit& box = Box("编辑框1");
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    TypeText(&box, QString::fromStdString(server_.Url("/film/1.html")));
    QTest::mouseClick(qobject_cast<QPushButton*>(Control("按钮1")), Qt::LeftButton);
  }

  // Sets the aria2 RPC address (empty: the window's own) and a fresh download folder.
  QString UseAria2(const QString& rpc, const QString& secret) {
    folders_.push_back(std::make_unique<QTemporaryDir>());
    const QString folder = folders_.back()->path();
    window_.UserSettings().Change({{}, rpc, secret, folder});
    return folder;
  }

  // Opens the result box's menu and chooses 用 aria2 下载 by its key.
  void DownloadOne() {
    QMenu* menu = OpenBoxMenu("编辑框2");
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_W);
  }

  // Opens 全部下载地址 and chooses 全部用 aria2 下载 by the keys.
  void DownloadAll() {
    QMenu* menu = OpenBoxMenu("编辑框2");
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_A);
    QMenu* every = menu->findChild<QMenu*>(QString::fromUtf8(kEveryAddressName));
    ASSERT_NE(every, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return every->isVisible(); }, kGuiTimeout.count()));
    QTest::keyClick(every, Qt::Key_L);
  }

  // Waits until `folder` holds exactly `files` (name in UTF-8, bytes) and nothing else.
  static void ExpectFiles(const QString& folder,
                          const std::vector<std::pair<std::string, std::string>>& files) {
    const auto holds = [&] {
      if (QDir(folder).entryList(QDir::Files).size() != static_cast<qsizetype>(files.size())) {
        return false;
      }
      for (const auto& [name, bytes] : files) {
        const QString path = QDir(folder).filePath(QString::fromStdString(name));
        if (test::FileContent(path.toStdString()) != bytes) return false;
      }
      return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(holds, kGuiTimeout.count()))
        << QDir(folder).entryList(QDir::Files).join(u", "_s).toStdString();
  }

  // The texts of the 下载 window's state lines, once none says 正在 any more.
  QStringList FinishedRows() {
    QStringList states;
    (void)QTest::qWaitFor(
        [&] {
          states.clear();
          for (const QLabel* state :
               window_.findChildren<QLabel*>(QString::fromUtf8(kDownloadStateName))) {
            states.append(state->text());
          }
          return !states.isEmpty() &&
                 std::none_of(states.begin(), states.end(),
                              [](const QString& s) { return s.startsWith(u"正在"_s); });
        },
        kGuiTimeout.count());
    return states;
  }

  // The message the window shows about aria2, once it shows; empty when none did.
  QString Aria2Message() {
    QMessageBox* message = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          message = window_.findChild<QMessageBox*>(QString::fromUtf8(kAria2MessageName));
          return message != nullptr && message->isVisible();
        },
        kGuiTimeout.count());
    if (message == nullptr) return {};
    const QString text = message->text();
    message->close();
    return text;
  }

  test::HttpServer server_;
  QTemporaryDir ftp_root_;
  std::unique_ptr<test::FtpServer> ftp_;
  std::vector<std::unique_ptr<QTemporaryDir>> folders_;
};

TEST_F(Aria2Test, OneAndAllEntriesArriveUnderTheirNames) {
  QTemporaryDir daemon_folder;
  test::Aria2Daemon configured(QString::fromLatin1(kSecret), daemon_folder.path());
  ASSERT_TRUE(configured.ok());
  // The browser holds a cookie for the file server; the download must carry it.
  const QUrl file_server(QString::fromStdString(server_.Url("/")));
  window_.Browser().page()->profile()->cookieStore()->setCookie(QNetworkCookie("sid", "s1"),
                                                                file_server);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !window_.BrowserCookies().CookieHeaderFor(file_server).isEmpty(); },
      kGuiTimeout.count()));
  ConvertFilmPage();

  const struct {
    const char* name;
    QString rpc;
    QString secret;
  } kRows[] = {
      {"configured aria2", configured.RpcAddress(), QString::fromLatin1(kSecret)},
      {"the window's own aria2c", {}, {}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const QString one = UseAria2(row.rpc, row.secret);
    DownloadOne();
    ExpectFiles(one, {{kHttpName, kHttpBytes}});

    const QString all = UseAria2(row.rpc, row.secret);
    DownloadAll();
    ExpectFiles(all, {{kHttpName, kHttpBytes}, {kFtpName, kFtpBytes}});
  }

  // Every request for the file came with the film page as referer and the browser's cookie.
  std::size_t file_requests = 0;
  for (const std::string& head : server_.Requests()) {
    if (head.find(std::string("GET ") + kHttpPath) != 0) continue;
    ++file_requests;
    EXPECT_NE(head.find("Referer: " + server_.Url("/film/1.html") + "\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("Cookie: sid=s1\r\n"), std::string::npos) << head;
  }
  EXPECT_GE(file_requests, 4u);

  // The 下载 window shows each finished download with its path.
  const QStringList rows = FinishedRows();
  EXPECT_EQ(rows.size(), 6);
  for (const QString& state : rows) {
    EXPECT_TRUE(state.startsWith(u"已完成："_s)) << state.toStdString();
    EXPECT_TRUE(state.endsWith(QString::fromUtf8(kHttpName)) ||
                state.endsWith(QString::fromUtf8(kFtpName)))
        << state.toStdString();
  }
}

TEST_F(Aria2Test, FailuresAreSaid) {
  QTemporaryDir daemon_folder;
  test::Aria2Daemon configured(QString::fromLatin1(kSecret), daemon_folder.path());
  ASSERT_TRUE(configured.ok());
  test::RefusingPort dead;
  ConvertFilmPage();
  const struct {
    const char* name;
    QString rpc;
    QString secret;
    QString said;
  } kRows[] = {
      {"dead RPC address", QString::fromStdString(dead.Url("/jsonrpc")), u"x"_s, u"没有应答"_s},
      {"wrong secret", configured.RpcAddress(), u"wrong"_s, u"Unauthorized"_s},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const QString folder = UseAria2(row.rpc, row.secret);
    DownloadOne();
    const QString said = Aria2Message();
    EXPECT_TRUE(said.contains(row.said)) << said.toStdString();
    DownloadAll();
    EXPECT_TRUE(Aria2Message().contains(row.said));
    EXPECT_TRUE(QDir(folder).isEmpty());
  }
  EXPECT_EQ(window_.findChild<QWidget*>(QString::fromUtf8(kDownloadsWindowName)), nullptr);
}

// The pids of this process's children that run aria2c.
std::vector<int> ChildAria2() {
  std::vector<int> pids;
  for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number) continue;
    const std::string stat = test::FileContent("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(") ");
    if (stat.find("(aria2c)") == std::string::npos || name_end == std::string::npos) continue;
    // After the name: the state, then the parent's pid.
    const int parent = std::stoi(stat.substr(name_end + 4));
    if (parent == QCoreApplication::applicationPid()) pids.push_back(pid);
  }
  return pids;
}

TEST(Aria2Process, StartsOnFirstUseKeepsItsSecretOffTheCommandLineAndEndsWithItsOwner) {
  ASSERT_TRUE(ChildAria2().empty());
  QTemporaryDir folder;
  std::vector<int> running;
  {
    Aria2Process own(nullptr);
    ASSERT_TRUE(ChildAria2().empty());  // nothing before the first use
    Aria2Endpoint endpoint;
    QString error = u"(no answer)"_s;
    own.WhenReady(folder.path(), [&](const Aria2Endpoint& ready, const QString& why) {
      endpoint = ready;
      error = why;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error != u"(no answer)"_s; }, kGuiTimeout.count()));
    ASSERT_EQ(error, QString());
    EXPECT_EQ(endpoint.rpc.host(), u"127.0.0.1"_s);
    EXPECT_GE(endpoint.secret.size(), 32);

    Aria2Client client(nullptr);
    QString version;
    client.Call(endpoint, u"aria2.getVersion"_s, {}, &client, [&](const Aria2Reply& reply) {
      version = reply.ok() ? reply.result.toObject().value(u"version"_s).toString() : reply.error;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !version.isEmpty(); }, kGuiTimeout.count()));
    EXPECT_TRUE(version.front().isDigit()) << version.toStdString();

    running = ChildAria2();
    ASSERT_EQ(running.size(), 1u);
    const std::string command_line =
        test::FileContent("/proc/" + std::to_string(running.front()) + "/cmdline");
    EXPECT_EQ(command_line.find(endpoint.secret.toStdString()), std::string::npos);
  }
  EXPECT_TRUE(ChildAria2().empty());
}

}  // namespace
}  // namespace veltrano
