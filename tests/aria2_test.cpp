// Downloads through aria2 from the real window, by the menu keys: a film page converted from
// 127.0.0.1 whose entries name files by GBK bytes on a loopback http server (scripted, recording
// its requests) and a loopback FTP server, handed to an aria2c the settings name or to the
// window's own. The run's own XDG homes keep the settings and the session file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkCookie>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/aria2/aria2_downloads.h"
#include "shell/aria2/aria2_process.h"
#include "shell/aria2/aria2_redirects.h"
#include "shell/aria2/aria2_request.h"
#include "shell/aria2/close_question.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/controls/qt_text.h"
#include "shell/desktop/download_manager.h"
#include "shell/menus/aria2_menu.h"
#include "shell/menus/edit_box_menu.h"
#include "shell/menus/result_menu.h"
#include "shell/settings/settings.h"
#include "shell/store/browsing_record.h"
#include "shell/store/store.h"
#include "tests/support/ftp_server.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback_programs.h"
#include "tests/support/shown_window.h"
#include "tests/support/tls_certificates.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::HttpHead;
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
// A file the slow server announces in full and sends only the start of.
constexpr std::size_t kSlowFileSize = 1000000;
constexpr std::size_t kSlowFileSent = 300000;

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
    CancelEveryDownload();
    window_.UserSettings().Change({});
    // Qt cannot name a file whose name is not UTF-8, so QTemporaryDir would leave it behind.
    std::filesystem::remove(ftp_root_.path().toStdString() + "/" + kFtpFile);
  }

  // Converts the film page at `page` as a user would: its address typed, 转换 clicked.
  void ConvertFilmPage(const char* page = "/film/1.html") {
    QLineEdit& box = Box("编辑框1");
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    TypeText(&box, QString::fromStdString(server_.Url(page)));
    QTest::mouseClick(qobject_cast<QPushButton*>(Control("按钮1")), Qt::LeftButton);
  }

  // Serves /slow.html, a film page of `count` entries, each a file at /slow/<i>.bin that the
  // server sends only the start of, and converts it.
  void ConvertSlowPage(int count) {
    server_.ServeByDefault(Reply::Stall(
        test::HttpHead("200 OK", "Content-Length: " + std::to_string(kSlowFileSize) + "\r\n") +
        std::string(kSlowFileSent, 's')));
    std::string entries;
    for (int i = 0; i < count; ++i) {
      if (i > 0) entries += "\",\"";
      entries += "http%3A%2F%2F127.0.0.1%3A" + std::to_string(server_.port()) + "%2Fslow%2F" +
                 std::to_string(i) + ".bin";
    }
    server_.Serve("/slow.html",
                  Reply::Close(HttpResponse(
                      "200 OK", "<script>var g_downUrlList=[\"" + entries + "\"];</script>")));
    ConvertFilmPage("/slow.html");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Box("编辑框2").text().contains(u"slow"_s); },
                                kGuiTimeout.count()));
  }

  // The rows of the 下载 window, newest first.
  QList<DownloadListRow*> Rows() { return window_.findChildren<DownloadListRow*>(); }

  // The state line of `row`.
  static QString StateOf(const QWidget* row) {
    return row->findChild<QLabel*>(QString::fromUtf8(kDownloadStateName))->text();
  }

  // `row`'s button named `name`, when it shows.
  static QPushButton* ShownButton(const QWidget* row, const char* name) {
    auto* button = row->findChild<QPushButton*>(QString::fromUtf8(name));
    return button != nullptr && button->isVisible() ? button : nullptr;
  }

  // Waits until `count` rows are listed and each says it is running or queued.
  bool WaitForRunningRows(qsizetype count) {
    return QTest::qWaitFor(
        [&] {
          const QList<DownloadListRow*> rows = Rows();
          return rows.size() == count && std::all_of(rows.begin(), rows.end(), [](QWidget* row) {
                   const QString state = StateOf(row);
                   return state.startsWith(u"正在下载"_s) || state == u"等待中"_s;
                 });
        },
        kGuiTimeout.count());
  }

  // Clicks 取消 on every row that still runs, so the own aria2c's session keeps nothing for the
  // next test's window.
  void CancelEveryDownload() {
    for (DownloadListRow* row : Rows()) {
      if (QPushButton* cancel = ShownButton(row, kDownloadCancelName)) {
        QTest::mouseClick(cancel, Qt::LeftButton);
      }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.Downloads().RunningOnOwnAria2() == 0; },
                                kGuiTimeout.count()));
  }

  // The 下载 window, once shown; nullptr when it did not show.
  QWidget* ShownDownloadsWindow() {
    QWidget* shown = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          shown = window_.findChild<QWidget*>(QString::fromUtf8(kDownloadsWindowName));
          return shown != nullptr && shown->isVisible();
        },
        kGuiTimeout.count());
    return shown != nullptr && shown->isVisible() ? shown : nullptr;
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

  // The window's message box of objectName `name` once it shows; nullptr when none did.
  QMessageBox* ShownMessage(const char* name) {
    QMessageBox* message = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          message = window_.findChild<QMessageBox*>(QString::fromUtf8(name));
          return message != nullptr && message->isVisible();
        },
        kGuiTimeout.count());
    return shown ? message : nullptr;
  }

  // The message the window shows about aria2, once it shows; empty when none did.
  QString Aria2Message() {
    QMessageBox* message = ShownMessage(kAria2MessageName);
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
  std::vector<Aria2Request> completed;
  QObject::connect(&window_.Downloads(), &Aria2Downloads::Completed, &window_,
                   [&](const Aria2Request& done) { completed.push_back(done); });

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
    // aria2's own, not the fetch that followed the address's redirects first.
    if (head.find(std::string("GET ") + kHttpPath) != 0 ||
        head.find("User-Agent: aria2/") == std::string::npos) {
      continue;
    }
    ++file_requests;
    EXPECT_NE(head.find("Referer: " + server_.Url("/film/1.html") + "\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("Cookie: sid=s1\r\n"), std::string::npos) << head;
  }
  EXPECT_GE(file_requests, 4u);

  // The 下载 window shows each finished download with its path, and each was said complete once.
  const QStringList rows = FinishedRows();
  EXPECT_EQ(rows.size(), 6);
  EXPECT_EQ(completed.size(), 6u);
  for (const Aria2Request& done : completed) {
    EXPECT_EQ(done.referer.toStdString(), server_.Url("/film/1.html"));
    EXPECT_TRUE(done.cookie_header.isEmpty());
  }
  for (const QString& state : rows) {
    EXPECT_TRUE(state.startsWith(u"已完成："_s)) << state.toStdString();
    EXPECT_TRUE(state.endsWith(QString::fromUtf8(kHttpName)) ||
                state.endsWith(QString::fromUtf8(kFtpName)))
        << state.toStdString();
  }
}

// A page cannot have the window's own aria2c write into a file it did not start: the download
// lands beside it under a new name, whether the file there is larger or smaller.
// aria2 is offered only what it downloads; anything else it would accept and fail without a word.
TEST(CanHandToAria2, OnlySchemesAria2Downloads) {
  const struct {
    const char* address;
    bool offered;
  } kRows[] = {
      {"http://h/a.mkv", true},       {"HTTPS://h/a.mkv", true},
      {"ftp://h/\xD6\xD0.mkv", true}, {"sftp://h/a.mkv", true},
      {"magnet:?xt=urn:btih:0", true}, {"ed2k://|file|a.mkv|1|0|/", false},
      {"thunder://QUFodHRw", false},  {"mailto:a@b", false},
      {"dl.example/a.mkv", false},    {"", false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(CanHandToAria2(Text(row.address)), row.offered);
  }
}

TEST_F(Aria2Test, FilesOfTheSameNameAreNeverWritten) {
  const struct {
    const char* name;
    std::string existing;
  } kRows[] = {
      {"a larger file", std::string(3 * kHttpBytes.size(), 'u')},
      {"a smaller file", "the user's notes"},
  };
  ConvertFilmPage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Box("编辑框2").text().isEmpty(); },
                              kGuiTimeout.count()));
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const QString folder = UseAria2({}, {});
    const std::string path = QDir(folder).filePath(QString::fromUtf8(kHttpName)).toStdString();
    std::ofstream(path, std::ios::binary) << row.existing;
    DownloadOne();
    ExpectFiles(folder, {{kHttpName, row.existing}, {"战狼.1.mkv", kHttpBytes}});
  }
}

// The browser's cookie `name`=`value` for `address`, once the window's mirror holds it.
void SetBrowserCookie(MainWindow& window, const QByteArray& name, const QByteArray& value,
                      const QUrl& address, bool secure = false) {
  QNetworkCookie cookie(name, value);
  cookie.setSecure(secure);
  window.Browser().page()->profile()->cookieStore()->setCookie(cookie, address);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<std::string> lines = window.BrowserCookies().CookieLines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
          return line.find(name.toStdString()) != std::string::npos;
        });
      },
      kGuiTimeout.count()));
}

// The requests among `heads` that aria2 made (its User-Agent).
std::vector<std::string> FromAria2(const std::vector<std::string>& heads) {
  std::vector<std::string> made;
  for (const std::string& head : heads) {
    if (head.find("User-Agent: aria2/") != std::string::npos) made.push_back(head);
  }
  return made;
}

TEST_F(Aria2Test, CookiesStayWithTheirHost) {
  // A film entry on 127.0.0.1 that redirects to a file on another host, 127.0.0.2.
  test::HttpServer other("127.0.0.2");
  other.Serve("/file.mkv", Reply::Close(HttpResponse("200 OK", kHttpBytes)));
  server_.Serve("/redir", Reply::Close(HttpHead("302 Found", "Location: " +
                                                                  other.Url("/file.mkv") + "\r\n")));
  const std::string entry =
      "http%3A%2F%2F127.0.0.1%3A" + std::to_string(server_.port()) + "%2Fredir";
  server_.Serve("/film/2.html",
                Reply::Close(HttpResponse(
                    "200 OK", "<script>var g_downUrlList=[\"" + entry + "\"];</script>")));
  SetBrowserCookie(window_, "first", "a1", QUrl(QString::fromStdString(server_.Url("/"))));
  SetBrowserCookie(window_, "second", "b2", QUrl(QString::fromStdString(other.Url("/"))));
  ConvertFilmPage("/film/2.html");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Box("编辑框2").text().isEmpty(); },
                              kGuiTimeout.count()));

  const QString folder = UseAria2({}, {});
  DownloadOne();
  ExpectFiles(folder, {{"redir", kHttpBytes}});

  // No request to the other host carried the first host's cookie; aria2's carried its own.
  for (const std::string& head : other.Requests()) {
    EXPECT_EQ(head.find("first=a1"), std::string::npos) << head;
  }
  const std::vector<std::string> fetched = FromAria2(other.Requests());
  ASSERT_FALSE(fetched.empty());
  for (const std::string& head : fetched) {
    EXPECT_NE(head.find("Cookie: second=b2\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Referer: http://127.0.0.1:" + std::to_string(server_.port()) +
                        "/film/2.html\r\n"),
              std::string::npos)
        << head;
  }
}

TEST_F(Aria2Test, OnlySchemesAria2DownloadsAreOfferedAndMagnetsAskOnce) {
  QTemporaryDir daemon_folder;
  test::Aria2Daemon configured(QString::fromLatin1(kSecret), daemon_folder.path());
  ASSERT_TRUE(configured.ok());
  UseAria2(configured.RpcAddress(), QString::fromLatin1(kSecret));
  const struct {
    const char* address;
    bool offered;
  } kSchemes[] = {
      {"http://127.0.0.1/a.mkv", true},   {"https://127.0.0.1/a.mkv", true},
      {"ftp://127.0.0.1/a.mkv", true},    {"sftp://127.0.0.1/a.mkv", true},
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", true},
      {"ed2k://|file|a.mkv|1|0123456789ABCDEF0123456789ABCDEF|/", false},
      {"thunder://QUFodHRwOi8vYS5ta3ZaWg==", false},
  };
  for (const auto& row : kSchemes) {
    SCOPED_TRACE(row.address);
    SetEditText(window_.ResultBox(), Text(row.address));
    QMenu* menu = OpenBoxMenu("编辑框2");
    ASSERT_NE(menu, nullptr);
    const auto* entry = menu->findChild<QAction*>(QString::fromUtf8(kAria2DownloadName));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->isEnabled(), row.offered);
    EXPECT_EQ(entry->toolTip() == QString::fromUtf8(kAria2SchemesHint), !row.offered);
    menu->close();
  }

  // The question before a magnet: 取消 sends nothing and asks again next time; 继续 sends it
  // without seeding, and is not asked again in this run.
  const auto answer = [&](const QString& button) {
    QMessageBox* question = ShownMessage(kBitTorrentQuestionName);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->text().startsWith(u"这会用 BitTorrent 连接其他用户"_s));
    for (QAbstractButton* choice : question->buttons()) {
      if (choice->text() == button) QTest::mouseClick(choice, Qt::LeftButton);
    }
  };
  const auto magnets_held = [&] {
    Aria2Client client(nullptr);
    std::optional<QJsonArray> held;
    client.Call({QUrl(configured.RpcAddress()), QString::fromLatin1(kSecret)},
                u"aria2.tellActive"_s, {}, &client,
                [&](const Aria2Reply& reply) { held = reply.result.toArray(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.has_value(); }, kGuiTimeout.count()));
    return held.value_or(QJsonArray());
  };
  SetEditText(window_.ResultBox(), Text(kSchemes[4].address));
  DownloadOne();
  answer(u"取消"_s);
  EXPECT_TRUE(magnets_held().isEmpty());
  DownloadOne();
  answer(u"继续"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !magnets_held().isEmpty(); }, kGuiTimeout.count()));
  const QString gid = magnets_held().first().toObject().value(u"gid"_s).toString();
  Aria2Client client(nullptr);
  QString seed_time;
  client.Call({QUrl(configured.RpcAddress()), QString::fromLatin1(kSecret)}, u"aria2.getOption"_s,
              {gid}, &client, [&](const Aria2Reply& reply) {
                seed_time = reply.result.toObject().value(u"seed-time"_s).toString();
              });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seed_time.isEmpty(); }, kGuiTimeout.count()));
  EXPECT_EQ(seed_time, u"0"_s);
  DownloadOne();
  QTest::qWait(200);
  const auto* again = window_.findChild<QMessageBox*>(QString::fromUtf8(kBitTorrentQuestionName));
  EXPECT_TRUE(again == nullptr || !again->isVisible());
}

// The record of downloads (保存浏览数据) takes one that completes without having been recorded when
// it was sent (resumed from an earlier run, or sent while nothing was kept), and only once.
TEST_F(Aria2Test, ACompletedDownloadIsRecordedOnceWhileBrowsingDataIsKept) {
  const auto request = [](const char* name) {
    return Aria2Request{u"http://127.0.0.1/%1"_s.arg(QLatin1StringView(name)),
                        QLatin1StringView(name), u"http://127.0.0.1/film.html"_s, {}, false};
  };
  const auto keep = [&](bool on) {
    SettingsValues values;
    values.keep_browsing_data = on;
    ASSERT_TRUE(window_.UserSettings().Change(values));
  };
  Aria2Downloads& downloads = window_.Downloads();
  keep(true);
  emit downloads.Accepted({request("sent")});
  emit downloads.Completed(request("sent"));
  emit downloads.Completed(request("resumed"));
  keep(false);
  emit downloads.Completed(request("unkept"));
  keep(true);
  BrowsingRecord& record = window_.WindowStore().Browsing();
  EXPECT_EQ(record.SentAmong({request("sent").url, request("resumed").url, request("unkept").url}),
            (QSet<QString>{request("sent").url, request("resumed").url}));
  const std::optional<ClearedRecord> cleared = record.Clear();
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(cleared->sent, 2u);
  keep(false);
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

TEST_F(Aria2Test, ThirtyRowsAllScrollIntoReachWithProgressAndCancel) {
  UseAria2({}, {});
  ConvertSlowPage(30);
  DownloadAll();
  ASSERT_TRUE(WaitForRunningRows(30));
  QWidget* downloads = ShownDownloadsWindow();
  ASSERT_NE(downloads, nullptr);
  EXPECT_LE(downloads->frameGeometry().height(), downloads->screen()->availableGeometry().height());
  // aria2c runs five at once; the rest wait and say so, with no empty byte counts.
  const QList<DownloadListRow*> rows = Rows();
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                          [](QWidget* row) { return StateOf(row) == u"等待中"_s; }));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return downloads->windowTitle().startsWith(u"下载（30 个进行中，共 "_s); },
      kGuiTimeout.count()))
      << downloads->windowTitle().toStdString();

  // Down through the list by the arrow key: every row comes into view whole, each with its bar
  // and its 取消.
  auto* list = downloads->findChild<QScrollArea*>(QString::fromUtf8(kDownloadListName));
  ASSERT_NE(list, nullptr);
  std::set<const QWidget*> seen;
  for (int step = 0; step < 1000 && seen.size() < 30; ++step) {
    QTest::qWait(0);
    const QRect shown = list->viewport()->rect();
    for (DownloadListRow* row : rows) {
      const QRect at(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
      if (!shown.contains(at)) continue;
      EXPECT_NE(ShownButton(row, kDownloadCancelName), nullptr);
      EXPECT_TRUE(row->findChild<QProgressBar*>()->isVisible());
      seen.insert(row);
    }
    QTest::keyClick(list, Qt::Key_Down);
  }
  EXPECT_EQ(seen.size(), 30u);
  EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
}

TEST_F(Aria2Test, TheDownloadsWindowReopensWithItsRows) {
  UseAria2({}, {});
  ConvertSlowPage(2);
  DownloadAll();
  ASSERT_TRUE(WaitForRunningRows(2));
  const struct {
    const char* name;
    std::function<void()> reopen;
  } kWays[] = {
      {"Ctrl+J", [&] { QTest::keyClick(Control("按钮1"), Qt::Key_J, Qt::ControlModifier); }},
      {"下载 in a box's menu",
       [&] {
         QMenu* menu = OpenBoxMenu("编辑框1");
         ASSERT_NE(menu, nullptr);
         QTest::keyClick(menu, Qt::Key_J);
       }},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    QWidget* downloads = ShownDownloadsWindow();
    ASSERT_NE(downloads, nullptr);
    downloads->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !downloads->isVisible(); }, kGuiTimeout.count()));
    ASSERT_TRUE(FocusControl("按钮1"));
    way.reopen();
    EXPECT_EQ(ShownDownloadsWindow(), downloads);
    EXPECT_EQ(Rows().size(), 2);
  }
}

TEST_F(Aria2Test, CancelLeavesNoPartialFile) {
  const QString folder = UseAria2({}, {});
  ConvertSlowPage(1);
  DownloadOne();
  ASSERT_TRUE(WaitForRunningRows(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(folder).isEmpty(); }, kGuiTimeout.count()));
  QPushButton* cancel = ShownButton(Rows().front(), kDownloadCancelName);
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return StateOf(Rows().front()) == u"已取消"_s; }, kGuiTimeout.count()));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty(); },
                      kGuiTimeout.count()))
      << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u", "_s).toStdString();
}

TEST_F(Aria2Test, AnAddressSentAgainGetsNoSecondRowButItsOwnShown) {
  UseAria2({}, {});
  ConvertSlowPage(1);
  // Twice before any row shows (the own aria2c is still starting): it goes once.
  DownloadOne();
  DownloadOne();
  ASSERT_TRUE(WaitForRunningRows(1));
  ShownDownloadsWindow()->close();
  DownloadOne();
  QMessageBox* said = ShownMessage(kAria2ListedName);
  ASSERT_NE(said, nullptr);
  EXPECT_TRUE(said->text().contains(u"已经下载或正在下载"_s)) << said->text().toStdString();
  QTest::mouseClick(said->findChild<QPushButton*>(QString::fromUtf8(kAria2ShowRowName)),
                    Qt::LeftButton);
  EXPECT_NE(ShownDownloadsWindow(), nullptr);
  QTest::qWait(1500);  // a second row would have come by now
  EXPECT_EQ(Rows().size(), 1);
}

// A failed download is sent again by 重试 into a row of its own, and 清除已完成 then drops the
// finished rows: the list keeps only what still needs the user.
TEST_F(Aria2Test, RetryResendsAFailedDownloadAndClearDropsTheFinishedRows) {
  server_.Serve(kHttpPath, Reply::Close(HttpResponse("404 Not Found", "gone")));
  const QString folder = UseAria2({}, {});
  ConvertFilmPage();
  DownloadOne();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Rows().size() == 1 && StateOf(Rows().front()).startsWith(u"失败"_s); },
      kGuiTimeout.count()));
  QPushButton* retry = ShownButton(Rows().front(), kDownloadRetryName);
  ASSERT_NE(retry, nullptr);
  server_.Serve(kHttpPath, Reply::Close(HttpResponse("200 OK", kHttpBytes)));
  QTest::mouseClick(retry, Qt::LeftButton);
  ExpectFiles(folder, {{kHttpName, kHttpBytes}});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Rows().size() == 1 && StateOf(Rows().front()).startsWith(u"已完成"_s); },
      kGuiTimeout.count()))
      << Rows().size();

  QWidget* downloads = ShownDownloadsWindow();
  ASSERT_NE(downloads, nullptr);
  auto* clear = downloads->findChild<QPushButton*>(QString::fromUtf8(kDownloadClearName));
  ASSERT_NE(clear, nullptr);
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Rows().isEmpty(); }, kGuiTimeout.count()));
}

// Presses Esc in the window; `answer` runs once the close question shows, with the question (or
// nullptr when none showed within a moment).
void PressEscAnswering(QWidget& window, const std::function<void(QMessageBox*)>& answer) {
  QTimer::singleShot(0, &window, [&window, answer] {
    QMessageBox* question = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          question = window.findChild<QMessageBox*>(QString::fromUtf8(kCloseQuestionName));
          return question != nullptr && question->isVisible();
        },
        2000);
    answer(question);
  });
  QTest::keyClick(&window, Qt::Key_Escape);
  QTest::qWait(0);
}

TEST_F(Aria2Test, EscWithADownloadRunningAsksOnce) {
  UseAria2({}, {});
  ConvertSlowPage(1);
  DownloadOne();
  ASSERT_TRUE(WaitForRunningRows(1));
  ASSERT_TRUE(FocusControl("按钮1"));

  // Esc a second time takes 不关闭: the window and the download go on.
  QString asked;
  PressEscAnswering(window_, [&](QMessageBox* question) {
    ASSERT_NE(question, nullptr);
    asked = question->text();
    QTest::keyClick(question, Qt::Key_Escape);
  });
  EXPECT_EQ(asked, u"有 1 个下载正在进行。关闭后会暂停，下次启动时继续。"_s);
  EXPECT_TRUE(window_.isVisible());
  QTest::qWait(1500);
  EXPECT_TRUE(StateOf(Rows().front()).startsWith(u"正在下载"_s));
  EXPECT_NE(ShownButton(Rows().front(), kDownloadCancelName), nullptr);

  // Enter takes 关闭.
  PressEscAnswering(window_, [&](QMessageBox* question) {
    ASSERT_NE(question, nullptr);
    QTest::keyClick(question, Qt::Key_Return);
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.isVisible(); }, kGuiTimeout.count()));
}

// Esc during a fetch closes the window and gives the fetch up; kept open by 不关闭 for the
// downloads, the window loses nothing: the fetch goes on and its address arrives.
TEST_F(Aria2Test, EscDuringAFetchKeptOpenForTheDownloadsKeepsTheFetch) {
  UseAria2({}, {});
  ConvertSlowPage(1);
  DownloadOne();
  ASSERT_TRUE(WaitForRunningRows(1));
  server_.Serve("/late.html",
                Reply::Close(HttpResponse("200 OK", "<script>var g_downUrlList=["
                                                    "\"ftp%3A%2F%2F127.0.0.1%2Flate.mkv\"];"
                                                    "</script>"))
                    .After(std::chrono::milliseconds(3000)));
  bool asked = false;
  // The close question comes from a queued close inside the conversion's wait, so it is looked
  // for by a timer rather than waited for.
  QTimer answer;
  answer.setInterval(50);
  QObject::connect(&answer, &QTimer::timeout, &window_, [&] {
    auto* question = window_.findChild<QMessageBox*>(QString::fromUtf8(kCloseQuestionName));
    if (question == nullptr || !question->isVisible()) return;
    asked = true;
    answer.stop();
    QTest::keyClick(question, Qt::Key_Escape);  // 不关闭
  });
  // Inside the conversion's wait, once the fetch is under way.
  QTimer::singleShot(500, &window_, [&] {
    answer.start();
    QTest::keyClick(&window_, Qt::Key_Escape);
  });
  ConvertFilmPage("/late.html");
  EXPECT_TRUE(asked);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Box("编辑框2").text() == u"ftp://127.0.0.1/late.mkv"_s; },
                              kGuiTimeout.count()))
      << Box("编辑框2").text().toStdString();
}

TEST_F(Aria2Test, EscWithNoDownloadRunningClosesAtOnce) {
  UseAria2({}, {});
  ConvertFilmPage();
  DownloadOne();
  ASSERT_EQ(FinishedRows().size(), 1);
  ASSERT_TRUE(FocusControl("按钮1"));
  bool asked = true;
  PressEscAnswering(window_, [&](QMessageBox* question) { asked = question != nullptr; });
  EXPECT_FALSE(asked);
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(Aria2Test, DownloadsTheOwnAria2cResumesGetTheirRows) {
  UseAria2({}, {});
  ConvertSlowPage(1);
  {
    // A first run of the window's downloads, ended with its download paused: the test server
    // ignores ranges, so a download resumed over the network would fail on its range, while a
    // paused one comes back paused, from aria2.tellWaiting.
    QWidget first_window;
    Aria2Downloads first(window_.UserSettings(), window_.BrowserCookies(), &first_window);
    first.Send({{QStringToText(Box("编辑框2").text()), {}}});
    QList<DownloadListRow*> rows;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          rows = first_window.findChildren<DownloadListRow*>();
          return rows.size() == 1 && ShownButton(rows.front(), kDownloadPauseName) != nullptr;
        },
        kGuiTimeout.count()));
    QTest::mouseClick(ShownButton(rows.front(), kDownloadPauseName), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StateOf(rows.front()).startsWith(u"已暂停"_s); },
                                kGuiTimeout.count()));
  }
  ASSERT_TRUE(Aria2SessionHasEntries());
  QWidget next_window;
  Aria2Downloads next(window_.UserSettings(), window_.BrowserCookies(), &next_window);
  QList<DownloadListRow*> rows;
  const bool listed = QTest::qWaitFor(
      [&] {
        rows = next_window.findChildren<DownloadListRow*>();
        return rows.size() == 1 && StateOf(rows.front()).startsWith(u"已暂停"_s);
      },
      kGuiTimeout.count());
  ASSERT_TRUE(listed) << rows.size() << " "
                      << (rows.isEmpty() ? "" : StateOf(rows.front()).toStdString());
  EXPECT_EQ(rows.front()->findChild<QLabel*>(QString::fromUtf8(kDownloadNameName))->text(),
            u"0.bin"_s);
  EXPECT_EQ(ShownButton(rows.front(), kDownloadPauseName)->text(), u"继续"_s);
  QPushButton* cancel = ShownButton(rows.front(), kDownloadCancelName);
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return StateOf(rows.front()) == u"已取消"_s; }, kGuiTimeout.count()));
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

// The endpoint of `own` once it is ready; an empty rpc when it failed (the reason is reported).
Aria2Endpoint ReadyEndpoint(Aria2Process& own, const QString& folder) {
  Aria2Endpoint endpoint;
  std::optional<QString> error;
  own.WhenReady(folder, [&](const Aria2Endpoint& ready, const QString& why) {
    endpoint = ready;
    error = why;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, kGuiTimeout.count()));
  EXPECT_EQ(error.value_or(u"(no answer)"_s), QString());
  return error.value_or(u"-"_s).isEmpty() ? endpoint : Aria2Endpoint();
}

// Calls `method` and waits for the answer.
Aria2Reply CallAndWait(const Aria2Endpoint& endpoint, const QString& method, QJsonArray params) {
  Aria2Client client(nullptr);
  std::optional<Aria2Reply> answer;
  client.Call(endpoint, method, std::move(params), &client,
              [&](const Aria2Reply& reply) { answer = reply; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kGuiTimeout.count()));
  return answer.value_or(Aria2Reply{{}, u"no answer"_s});
}

mode_t ModeOf(const QString& path) {
  struct stat status = {};
  return stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 0777) : 0;
}

TEST(Aria2Process, KeepsNoCookieOrSecretOnDiskAndResumesWithoutCookies) {
  // A download that never ends, so it is unfinished when aria2c stops.
  test::HttpServer server;
  server.Serve("/film.mkv",
               Reply::Stall(HttpHead("200 OK", "Content-Length: 1000000\r\n") + "start"));
  QTemporaryDir folder;
  const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  ASSERT_FALSE(runtime.isEmpty());
  // A secret file a killed window left behind (no process has this pid), and a running one's.
  const QString stale = runtime + u"/veltrano-aria2-2147483646-abcdef.conf"_s;
  const QString alive =
      runtime + u"/veltrano-aria2-%1-abcdef.conf"_s.arg(QCoreApplication::applicationPid());
  for (const QString& path : {stale, alive}) std::ofstream(path.toStdString()) << "rpc-secret=x\n";
  {
    Aria2Process own(nullptr);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(alive));
    const Aria2Endpoint endpoint = ReadyEndpoint(own, folder.path());
    ASSERT_FALSE(endpoint.rpc.isEmpty());
    const QStringList secrets = QDir(runtime).entryList({u"veltrano-aria2-*.conf"_s});
    EXPECT_EQ(secrets.size(), 2) << secrets.join(u' ').toStdString();
    const Aria2Reply added = CallAndWait(
        endpoint, u"aria2.addUri"_s,
        {QJsonArray{QString::fromStdString(server.Url("/film.mkv"))},
         QJsonObject{{u"header"_s, QJsonArray{u"Cookie: sid=s1"_s}},
                     {u"referer"_s, u"http://127.0.0.1/film.html"_s}}});
    ASSERT_TRUE(added.ok()) << added.error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 1; },
                                kGuiTimeout.count()));
  }
  QFile::remove(alive);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString kept = data + u"/aria2.session"_s;
  EXPECT_EQ(ModeOf(data), 0700u);
  EXPECT_EQ(ModeOf(kept), 0600u);
  const std::string session = test::FileContent(kept.toStdString());
  EXPECT_NE(session.find(server.Url("/film.mkv")), std::string::npos) << session;
  EXPECT_EQ(session.find("sid=s1"), std::string::npos) << session;
  EXPECT_EQ(session.find("header="), std::string::npos) << session;
  // Nothing of the run is left in the runtime folder: neither the live session nor the secret.
  EXPECT_TRUE(QDir(runtime).entryList({u"veltrano-aria2*"_s}).isEmpty());
  EXPECT_EQ(ModeOf(folder.path() + u"/film.mkv"_s), 0600u);

  // The next start resumes the download, without the cookie.
  {
    Aria2Process own(nullptr);
    ASSERT_FALSE(ReadyEndpoint(own, folder.path()).rpc.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 2; },
                                kGuiTimeout.count()));
  }
  EXPECT_NE(server.Requests().front().find("Cookie: sid=s1"), std::string::npos);
  EXPECT_EQ(server.Requests().back().find("Cookie"), std::string::npos)
      << server.Requests().back();
  QFile::remove(kept);
}

TEST(Aria2Process, NeverCallsAPortAnotherProgramHolds) {
  // Another program on 127.0.0.1:P, logging what it is sent; aria2c could still bind [::1]:P.
  test::HttpServer squatter;
  std::vector<quint16> offered;
  Aria2Process own(nullptr, [&] {
    offered.push_back(offered.empty() ? static_cast<quint16>(squatter.port())
                                      : test::FreeLoopbackPort());
    return offered.back();
  });
  QTemporaryDir folder;
  const Aria2Endpoint endpoint = ReadyEndpoint(own, folder.path());
  ASSERT_FALSE(endpoint.rpc.isEmpty());
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(endpoint.rpc.port(), offered.back());
  EXPECT_TRUE(CallAndWait(endpoint, u"aria2.getVersion"_s, {}).ok());
  EXPECT_TRUE(squatter.Requests().empty());
}

TEST_F(Aria2Test, RedirectsAreFollowedWithCookiesDecidedAtEveryHopBeforeAria2GetsThem) {
  // A secure and a plain cookie on 127.0.0.1, and one on 127.0.0.2 ("another host").
  const CookieMirror& cookies = window_.BrowserCookies();
  test::HttpServer& first = server_;
  test::HttpServer other("127.0.0.2");
  test::TestCertificates certificates;
  test::TlsFront secure(certificates, first.port());
  SetBrowserCookie(window_, "secret", "s1", QUrl(QString::fromStdString(secure.Url("/"))), true);
  SetBrowserCookie(window_, "plain", "p1", QUrl(QString::fromStdString(first.Url("/"))));
  SetBrowserCookie(window_, "own", "o2", QUrl(QString::fromStdString(other.Url("/"))));
  for (test::HttpServer* server : {&first, &other}) {
    server->Serve("/file", Reply::Close(HttpResponse("200 OK", kHttpBytes)));
  }
  first.Serve("/to-other", Reply::Close(HttpHead("302 Found", "Location: " + other.Url("/file") +
                                                                  "\r\n")));
  first.Serve("/to-http",
              Reply::Close(HttpHead("302 Found", "Location: " + first.Url("/file") + "\r\n")));

  const struct {
    const char* name;
    std::string address;
    std::string final_address;
    QString cookie;  // what aria2 is given for the final address
  } kRows[] = {
      {"to another host", first.Url("/to-other"), other.Url("/file"), u"Cookie: own=o2"_s},
      {"https to http", secure.Url("/to-http"), first.Url("/file"), u"Cookie: plain=p1"_s},
  };
  QTemporaryDir folder;
  Aria2Process own(nullptr);
  const Aria2Endpoint endpoint = ReadyEndpoint(own, folder.path());
  ASSERT_FALSE(endpoint.rpc.isEmpty());
  Aria2Redirects redirects(cookies, nullptr, certificates.ca_file());
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    std::optional<std::vector<Aria2Request>> resolved;
    redirects.Resolve({Aria2RequestFor(Text(row.address), Text(), cookies)}, {},
                      [&](std::vector<Aria2Request> done) { resolved = std::move(done); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolved.has_value(); }, kGuiTimeout.count()));
    ASSERT_EQ(resolved->size(), 1u);
    const Aria2Request& request = resolved->front();
    EXPECT_EQ(request.url.toStdString(), row.final_address);
    EXPECT_EQ(request.cookie_header, row.cookie);

    // The real aria2c, handed the request as the window hands it, asks the final host only.
    const QString target = u"%1.bin"_s.arg(QLatin1StringView(row.name).size());
    const Aria2Reply added =
        CallAndWait(endpoint, u"aria2.addUri"_s,
                    {QJsonArray{request.url},
                     QJsonObject{{u"out"_s, target},
                                 {u"header"_s, QJsonArray{request.cookie_header}}}});
    ASSERT_TRUE(added.ok()) << added.error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder.filePath(target)) &&
                                             !QFile::exists(folder.filePath(target + u".aria2"_s)); },
                                kGuiTimeout.count()));
  }
  // No request anywhere carried another host's cookie, nor the secure one over plain http.
  for (const std::string& head : other.Requests()) {
    EXPECT_EQ(head.find("plain=p1"), std::string::npos) << head;
    EXPECT_EQ(head.find("secret=s1"), std::string::npos) << head;
  }
  for (const std::string& head : FromAria2(first.Requests())) {
    EXPECT_EQ(head.find("secret=s1"), std::string::npos) << head;
    EXPECT_EQ(head.find("own=o2"), std::string::npos) << head;
  }
}

}  // namespace
}  // namespace veltrano
