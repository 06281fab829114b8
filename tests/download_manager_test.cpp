// Downloads a page starts: the save dialog that the download opens is given the choice (a path
// selected and accepted, or Esc), and the outcome is read from the downloads window. Downloads
// are started as a user starts them, by a real click on a link or in the browser's menu, or by
// the page's own scripts, which must get no dialog.
#include "shell/desktop/download_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <functional>
#include <string>

#include "tests/support/browser_page.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::kGuiTimeout;

constexpr int kDialogPollMs = 20;
constexpr const char* kTorrent =
    "d8:announce3:abc4:infod4:name3:\xD6\xD0"
    "ee";

// A script that makes `count` links to /auto?N with a download attribute and clicks each.
std::string ScriptClicks(int count) {
  return "for (let i = 0; i < " + std::to_string(count) +
         "; ++i) { const a = document.createElement('a'); a.href = '/auto?' + i;"
         " a.download = ''; document.body.appendChild(a); a.click(); }";
}

class DownloadTest : public test::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    server_.Serve("/links", test::ClickablePage("<body style='margin:0'><a href='/file' "
                                                "style='display:block;height:300px'>file</a>"
                                                "</body>"));
  }

  // From now on, each time a save dialog shows, records the file name it offers in offers_ and
  // does `act`. The dialog runs its own event loop inside the engine's request, below this test's
  // waits, so a timer inside that loop drives it.
  void AnswerDialogs(std::function<void(QFileDialog&)> act) {
    auto* timer = new QTimer(&window_);
    QObject::connect(timer, &QTimer::timeout, timer, [this, act] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible() || dialog == answered_) return;
      answered_ = dialog;
      auto* field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
      offers_.append(field != nullptr ? field->text() : u"(no field)"_s);
      act(*dialog);
    });
    timer->start(kDialogPollMs);
  }

  // Clicks the page's link and answers the save dialog with `act`.
  void ClickLinkThenInDialog(std::function<void(QFileDialog&)> act) {
    AnswerDialogs(std::move(act));
    LoadClickable(server_.Url("/links"));
    Click(Qt::LeftButton, QPoint(100, 100));
  }

  static void Dismiss(QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }

  // Counts the download requests the engine makes from now on, whatever became of them.
  void CountRequests() {
    QObject::connect(Viewer().page()->profile(), &QWebEngineProfile::downloadRequested, &window_,
                     [this] { ++requests_; });
  }

  QWidget* DownloadsWindow() {
    return window_.findChild<QWidget*>(QString::fromUtf8(kDownloadsWindowName));
  }

  // Selects `path` in the dialog and accepts it, as its Save button does.
  static void Choose(QFileDialog& dialog, const QString& path) {
    dialog.selectFile(path);
    QMetaObject::invokeMethod(&dialog, "accept");
  }

  // The state line of the newest download once it has finished (not "正在下载").
  QString FinalState() {
    QLabel* state = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          state = window_.findChild<QLabel*>(QString::fromUtf8(kDownloadStateName));
          return state != nullptr && state->isVisible() && !state->text().startsWith(u"正在"_s);
        },
        kGuiTimeout.count());
    return state == nullptr ? QString() : state->text();
  }

  QTemporaryDir folder_;
  QStringList offers_;  // the file name each save dialog offered, in order
  int requests_ = 0;

 private:
  QPointer<QFileDialog> answered_;
};

TEST_F(DownloadTest, PageDownloadLandsInTheChosenFile) {
  server_.Serve("/file", test::Reply::Close(test::HttpResponse(
                             "200 OK", kTorrent,
                             "Content-Type: application/x-bittorrent\r\n"
                             "Content-Disposition: attachment; filename=\"film.torrent\"\r\n")));
  const QString chosen = folder_.filePath(u"chosen.torrent"_s);
  ClickLinkThenInDialog([&](QFileDialog& dialog) { Choose(dialog, chosen); });

  EXPECT_EQ(FinalState(), u"已完成："_s + chosen);
  EXPECT_EQ(offers_, QStringList{u"film.torrent"_s});  // the site's name
  EXPECT_TRUE(DownloadsWindow()->findChild<QPushButton*>(QString::fromUtf8(kDownloadCancelName))->isHidden()) << "取消 after the end";
  EXPECT_EQ(test::FileContent(chosen.toStdString()), kTorrent);
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{u"chosen.torrent"_s});
}

TEST_F(DownloadTest, CancelledDialogSavesNothing) {
  server_.Serve("/file", test::Reply::Close(test::HttpResponse(
                             "200 OK", kTorrent, "Content-Disposition: attachment\r\n")));
  ClickLinkThenInDialog(Dismiss);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !offers_.isEmpty() && QApplication::activeModalWidget() == nullptr; },
      kGuiTimeout.count()));
  EXPECT_EQ(DownloadsWindow(), nullptr);
  EXPECT_TRUE(QDir(folder_.path()).isEmpty());
}

// A failed download says why in Chinese, once, and leaves no partial file. The server that hangs
// up offers ranges, so the engine retries it (asking again for the same download) and would keep
// its partial file for a resumption that never comes.
TEST_F(DownloadTest, FailedDownloadSaysWhyInChineseAndLeavesNoFile) {
  const struct {
    const char* name;
    test::Reply reply;
    bool from_menu;  // 保存链接 in the link's menu, else a click on the link
    const char* state;
  } kRows[] = {
      {"hang-up mid-body",
       test::Reply::Close(
           test::HttpHead("200 OK",
                          "Content-Length: 400000\r\nAccept-Ranges: bytes\r\n"
                          "ETag: \"v1\"\r\n"
                          "Content-Disposition: attachment; filename=\"a.mkv\"\r\n") +
           std::string(300000, 'x')),
       false, "失败：服务器中途断开，文件不完整"},
      {"404 on 保存链接", test::Reply::Close(test::HttpResponse("404 Not Found", "no such file")),
       true, "失败：服务器上没有这个文件（例如 HTTP 404）"},
  };
  AnswerDialogs([this](QFileDialog& dialog) { Choose(dialog, folder_.filePath(u"chosen.mkv"_s)); });
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    offers_.clear();
    server_.Serve("/file", row.reply);
    LoadClickable(server_.Url("/links"));
    if (row.from_menu) {
      Click(Qt::RightButton, QPoint(100, 100));
      QMenu* menu = OpenedMenu();
      ASSERT_NE(menu, nullptr);
      const QPoint save =
          menu->actionGeometry(Viewer().pageAction(QWebEnginePage::DownloadLinkToDisk)).center();
      QTest::mouseMove(menu, save);
      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, save);
    } else {
      Click(Qt::LeftButton, QPoint(100, 100));
    }

    EXPECT_EQ(FinalState(), QString::fromUtf8(row.state));
    EXPECT_EQ(offers_.size(), 1) << "one dialog for one click";
    ASSERT_NE(DownloadsWindow(), nullptr);
    EXPECT_EQ(
        DownloadsWindow()->findChildren<QLabel*>(QString::fromUtf8(kDownloadStateName)).size(), 1);
    EXPECT_TRUE(DownloadsWindow()->findChild<QPushButton*>(QString::fromUtf8(kDownloadCancelName))->isHidden());
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Closing only hides the window and keeps its rows; each case starts with a window of its own.
    const QPointer<QWidget> closed(DownloadsWindow());
    closed->close();
    EXPECT_TRUE(closed->isHidden());
    delete closed;
  }
}

// Downloads a page's scripts start on their own get no dialog; the user's click afterwards gets
// one, for the clicked file.
TEST_F(DownloadTest, DownloadsWithoutAClickAskNothing) {
  const struct {
    const char* name;
    std::string page;  // after the link, in the page's body
    int requests;      // the downloads the page starts on its own (the engine takes ten a frame)
  } kRows[] = {
      {"ten script clicks on <a download>", "<script>" + ScriptClicks(10) + "</script>", 10},
      {"a timer sends the page to a file",
       "<script>setTimeout(() => location.href = '/auto', 300);"
       "</script>",
       1},
      {"five frames of ten script clicks",
       "<iframe src='/frame'></iframe><iframe src='/frame'></iframe><iframe src='/frame'></iframe>"
       "<iframe src='/frame'></iframe><iframe src='/frame'></iframe>",
       50},
  };
  server_.ServeByDefault(test::Reply::Close(test::HttpResponse(
      "200 OK", kTorrent, "Content-Disposition: attachment; filename=\"auto.torrent\"\r\n")));
  server_.Serve("/frame", test::HtmlPage("<body><script>" + ScriptClicks(10) + "</script>"));
  server_.Serve("/file", test::Reply::Close(test::HttpResponse(
                             "200 OK", kTorrent,
                             "Content-Disposition: attachment; filename=\"clicked.torrent\"\r\n")));
  CountRequests();
  AnswerDialogs(Dismiss);
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    offers_.clear();
    requests_ = 0;
    server_.Serve("/links", test::ClickablePage("<body style='margin:0'><a href='/file' "
                                                "style='display:block;height:300px'>file</a>" +
                                                row.page + "</body>"));
    LoadClickable(server_.Url("/links"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests_ >= row.requests; }, kGuiTimeout.count()))
        << requests_;
    EXPECT_TRUE(offers_.isEmpty());

    Click(Qt::LeftButton, QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offers_.isEmpty(); }, kGuiTimeout.count()));
    EXPECT_EQ(offers_, QStringList{u"clicked.torrent"_s});
  }
  EXPECT_TRUE(QDir(folder_.path()).isEmpty());
}

// A click that opened another page was used there: that page's timer gets no dialog for it.
TEST_F(DownloadTest, ClickThatOpenedAPageOpensNoDialogThere) {
  server_.ServeByDefault(test::Reply::Close(test::HttpResponse(
      "200 OK", kTorrent, "Content-Disposition: attachment; filename=\"auto.torrent\"\r\n")));
  server_.Serve("/links", test::ClickablePage("<body style='margin:0'><a href='/next' "
                                              "style='display:block;height:300px'>next</a>"
                                              "</body>"));
  server_.Serve(
      "/next", test::ClickablePage("<body style='margin:0'><a href='/file' style='display:block;"
                                   "height:300px'>file</a><script>setTimeout(() => location.href = "
                                   "'/auto', 300);</script></body>"));
  server_.Serve("/file", test::Reply::Close(test::HttpResponse(
                             "200 OK", kTorrent,
                             "Content-Disposition: attachment; filename=\"clicked.torrent\"\r\n")));
  CountRequests();
  ClickLinkThenInDialog(Dismiss);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return Viewer().url().path() == u"/next"_s && Viewer().title() == u"ready"_s &&
               requests_ >= 1;
      },
      kGuiTimeout.count()));
  EXPECT_TRUE(offers_.isEmpty());

  Click(Qt::LeftButton, QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !offers_.isEmpty(); }, kGuiTimeout.count()));
  EXPECT_EQ(offers_, QStringList{u"clicked.torrent"_s});
}

// A click whose handler also clicks ten download links from the script gets one dialog: the
// others come while it is open, or after the click was used.
TEST_F(DownloadTest, OneClickOpensOneDialog) {
  server_.ServeByDefault(test::Reply::Close(test::HttpResponse(
      "200 OK", kTorrent, "Content-Disposition: attachment; filename=\"auto.torrent\"\r\n")));
  server_.Serve("/links", test::ClickablePage(
                              "<body style='margin:0'><a href='/auto?first' style='display:block;"
                              "height:300px' onclick=\"" +
                              ScriptClicks(10) + "\">file</a></body>"));
  CountRequests();
  ClickLinkThenInDialog(Dismiss);
  ASSERT_TRUE(QTest::qWaitFor([&] { return requests_ >= 11; }, kGuiTimeout.count())) << requests_;
  EXPECT_EQ(offers_.size(), 1);
}

// The name a site suggests is offered without its control and reordering characters, so the
// dialog shows what will be saved and no terminal or desktop acts on the saved name.
TEST_F(DownloadTest, SuggestedNameLosesControlAndReorderingCharacters) {
  const struct {
    const char* name;
    const char* disposition;
    const char* offered;  // UTF-8
  } kRows[] = {
      {"terminal escape and bell", "filename=\"evil\x1B[31mred\x07.mp4\"", "evil_[31mred_.mp4"},
      {"escaped line break after a path", "filename*=UTF-8''%2e%2e%2fpwn%0a.sh", "pwn_.sh"},
      {"right-to-left override", "filename*=UTF-8''Movie%E2%80%AE4pm.desktop", "Movie_4pm.desktop"},
  };
  AnswerDialogs(Dismiss);
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    offers_.clear();
    server_.Serve(
        "/file", test::Reply::Close(test::HttpResponse(
                     "200 OK", kTorrent,
                     "Content-Disposition: attachment; " + std::string(row.disposition) + "\r\n")));
    LoadClickable(server_.Url("/links"));
    Click(Qt::LeftButton, QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !offers_.isEmpty() && QApplication::activeModalWidget() == nullptr; },
        kGuiTimeout.count()));
    EXPECT_EQ(offers_, QStringList{QString::fromUtf8(row.offered)});
  }
}

}  // namespace
}  // namespace veltrano
