// One proxy for the whole tool. A logging proxy (tests/support/logging_proxy.py) is the only one
// that knows the names films.test and files.test (it maps them to the loopback film server and
// never asks a resolver), so a request that reaches the film server for them went through it.
// With the setting, the browser, the Convert action's fetch and aria2 all get there; with the
// environment's http_proxy instead, the browser and the fetch both do. The settings dialog's
// refusal of a malformed proxy is in settings_test.cpp.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QMenu>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extract/fetch/fetch.h"
#include "shell/settings/application_proxy.h"
#include "shell/settings/settings.h"
#include "tests/support/http_server.h"
#include "tests/support/list_page.h"
#include "tests/support/script_process.h"
#include "tests/support/shown_window.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::kGuiTimeout;

constexpr const char* kFilmAddress = "http://films.test/film.html";
constexpr const char* kFileBytes = "film bytes";

// The film server behind the names, the proxy that alone knows them, and its log.
class ProxiedSite {
 public:
  ProxiedSite() {
    server_.Serve("/film.html", test::ListPage({"http%3A%2F%2Ffiles.test%2Ffilm.bin"}));
    server_.Serve("/film.bin", test::Reply::Close(test::HttpResponse("200 OK", kFileBytes)));
  }

  bool ok() const { return proxy_.ok(); }
  std::string ProxyAddress() const { return "http://127.0.0.1:" + std::to_string(proxy_.port()); }
  std::string Log() const { return test::FileContent(log_path_); }

  // Whether a request for `target` reached the film server from an agent other than the fixed
  // request's (the browser's, or aria2's), or with `fixed`, the fixed request's.
  bool Reached(const std::string& target, bool fixed) const {
    const std::vector<std::string> heads = server_.Requests();
    return std::any_of(heads.begin(), heads.end(), [&](const std::string& head) {
      const bool fixed_agent = head.find(kUserAgent) != std::string::npos;
      return head.rfind("GET " + target + " ", 0) == 0 && fixed_agent == fixed;
    });
  }

 private:
  QTemporaryDir folder_;
  test::HttpServer server_;
  std::string log_path_ = (folder_.path() + u"/proxy.log"_s).toStdString();
  std::string map_films_ = "films.test=127.0.0.1:" + std::to_string(server_.port());
  std::string map_files_ = "files.test=127.0.0.1:" + std::to_string(server_.port());
  test::ScriptProcess proxy_{VELTRANO_LOGGING_PROXY,
                            {"--map", map_films_, "--map", map_files_, "--log", log_path_}};
};

// Puts `address` into 编辑框1 and presses 转换 by its key; returns once the action has ended.
void Convert(MainWindow& window, const char* address) {
  SetEditText(window.PageAddressBox(), Text(address));
  window.ConvertButton().setFocus();
  QTest::keyClick(&window.ConvertButton(), Qt::Key_Space);
}

// The settings file with the proxy and a download folder of the test's own, written before the
// window is built: the browser's engine takes the proxy it starts with.
struct ProxySettingFile {
  ProxySettingFile() {
    const std::filesystem::path path = SettingsFilePath().toStdString();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << "[download]\nfolder=" << downloads_.path().toStdString()
                                         << "\n[network]\nproxy=" << site_.ProxyAddress() << "\n";
  }
  ~ProxySettingFile() { std::filesystem::remove(SettingsFilePath().toStdString()); }
  ProxySettingFile(const ProxySettingFile&) = delete;
  ProxySettingFile& operator=(const ProxySettingFile&) = delete;

  QTemporaryDir downloads_;
  ProxiedSite site_;
};

class ProxySettingTest : public ProxySettingFile, public test::ShownWindowTest {};

TEST_F(ProxySettingTest, BrowserFetchAndAria2ReachANameOnlyTheProxyKnows) {
  ASSERT_TRUE(site_.ok());
  ASSERT_TRUE(WaitForStartPage());

  Convert(window_, kFilmAddress);
  EXPECT_EQ(window_.ResultBox().text(), u"http://files.test/film.bin"_s);
  EXPECT_TRUE(site_.Reached("/film.html", true));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return site_.Reached("/film.html", false); }, kGuiTimeout.count()));

  QMenu* menu = OpenBoxMenu("编辑框2");
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_W);
  const QString file = downloads_.path() + u"/film.bin"_s;
  EXPECT_TRUE(QTest::qWaitFor([&] { return test::FileContent(file.toStdString()) == kFileBytes; },
                              kGuiTimeout.count()));

  const std::string log = site_.Log();
  EXPECT_NE(log.find("GET http://films.test/film.html HTTP/1.0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("GET http://films.test/film.html HTTP/1.1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("GET http://files.test/film.bin HTTP/1.1\n"), std::string::npos) << log;
}

// Without the setting, the environment's http_proxy sends the browser and the fetch alike through
// the proxy. The engine reads it when its profile is made, so it is set before the window is.
TEST(ProxyEnvironment, BrowserAndFetchBothFollowHttpProxy) {
  ProxiedSite site;
  ASSERT_TRUE(site.ok());
  ASSERT_EQ(setenv("http_proxy", site.ProxyAddress().c_str(), 1), 0);
  {
    MainWindow window;
    window.ShowCentred();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Convert(window, kFilmAddress);
    EXPECT_EQ(window.ResultBox().text(), u"http://files.test/film.bin"_s);
    EXPECT_TRUE(site.Reached("/film.html", true));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return site.Reached("/film.html", false); }, kGuiTimeout.count()));
  }
  unsetenv("http_proxy");
}

// What the proxy field takes: the three schemes with a host and a port, a user and password
// perhaps, nothing else; the application proxy made of it carries each part.
TEST(ProxyValue, WellFormedProxiesAreTakenAndOthersNamed) {
  const struct {
    const char* name;
    QString value;
    bool taken;
    QNetworkProxy::ProxyType type;
  } kRows[] = {
      {"empty", u""_s, true, QNetworkProxy::DefaultProxy},
      {"http", u"http://127.0.0.1:3128"_s, true, QNetworkProxy::HttpProxy},
      {"socks5 with a user", u"socks5://me:pw@proxy.example:1080"_s, true,
       QNetworkProxy::Socks5Proxy},
      {"socks5h", u"socks5h://proxy.example:1080/"_s, true, QNetworkProxy::Socks5Proxy},
      {"no port", u"http://127.0.0.1"_s, false, QNetworkProxy::DefaultProxy},
      {"no scheme", u"127.0.0.1:3128"_s, false, QNetworkProxy::DefaultProxy},
      {"https", u"https://127.0.0.1:3128"_s, false, QNetworkProxy::DefaultProxy},
      {"a path", u"http://127.0.0.1:3128/x"_s, false, QNetworkProxy::DefaultProxy},
      {"a query", u"http://127.0.0.1:3128?x"_s, false, QNetworkProxy::DefaultProxy},
      {"a control character", u"http://a\tb:1"_s, false, QNetworkProxy::DefaultProxy},
      {"a space", u"http://a b:1"_s, false, QNetworkProxy::DefaultProxy},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SettingProblem(kProxyKey, row.value).isEmpty(), row.taken);
    if (!row.taken) continue;
    const QNetworkProxy proxy = ApplicationProxyFor(row.value);
    EXPECT_EQ(proxy.type(), row.type);
  }
  const QNetworkProxy with_user = ApplicationProxyFor(u"socks5://me:p%40w@proxy.example:1080"_s);
  EXPECT_EQ(with_user.hostName(), u"proxy.example"_s);
  EXPECT_EQ(with_user.port(), 1080);
  EXPECT_EQ(with_user.user(), u"me"_s);
  EXPECT_EQ(with_user.password(), u"p@w"_s);
}

// A proxy with a password is kept in the file only the user reads; a malformed one is ignored
// with a line on standard error that names the key, never the value.
TEST(ProxyValue, PasswordStaysInTheUsersFileAndOffStandardError) {
  const std::string path = SettingsFilePath().toStdString();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::trunc) << "[network]\nproxy=http://me:s3cret@proxy.example\n";
  testing::internal::CaptureStderr();
  const Settings malformed;
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(malformed.values().proxy, QString());
  EXPECT_NE(err.find(kProxyKey), std::string::npos) << err;
  EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;

  Settings settings;
  SettingsValues values = settings.values();
  values.proxy = u"http://me:s3cret@proxy.example:3128"_s;
  ASSERT_TRUE(settings.Change(values));
  EXPECT_EQ(Settings().FetchProxy(), "http://me:s3cret@proxy.example:3128");
  struct stat status = {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace veltrano
