// The notice over the browser's bottom edge, through the real window: pages converted from
// 127.0.0.1 as a user types and clicks, the notice read back through its accessible name. The
// browser's own loads are vetoed, so the server sees only the action's fetch.
#include "shell/browser/notice.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "shell/controls/control_access.h"
#include "shell/conversion/failure_wording.h"
#include "tests/support/film_page.h"
#include "tests/support/http_server.h"
#include "tests/support/shown_window.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::HttpHead;
using test::HttpResponse;
using test::kGuiTimeout;
using test::Reply;

constexpr const char* kUndo = "；Ctrl+Z 可恢复原来的内容";

Reply Page(const std::string& status, const std::string& body) {
  return Reply::Close(HttpResponse(status, body));
}

class NoticeTest : public test::ShownWindowTest {
 protected:
  void SetUp() override {
    test::ShownWindowTest::SetUp();
    ASSERT_TRUE(WaitForStartPage());
    window_.Browser().SetAboutToNavigateHandler([]() -> std::optional<bool> { return false; });
    notice_ = window_.Browser().findChild<Notice*>(QString::fromUtf8(Notice::kName));
    ASSERT_NE(notice_, nullptr);
  }

  // Replaces the box's text by typing, as the user would.
  void Type(const char* box, const QString& text) {
    Box(box).selectAll();
    QTest::keyClick(&Box(box), Qt::Key_Delete);
    TypeText(&Box(box), text);
  }

  // Clicks the button; a Convert action ends inside the click.
  void Click(const char* button) {
    QTest::mouseClick(qobject_cast<QPushButton*>(Control(button)), Qt::LeftButton);
  }

  // What the notice says to a screen reader while it shows; empty while it is hidden.
  QString Said() const {
    if (!notice_->isVisible()) return {};
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(notice_);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : u"(not accessible)"_s;
  }

  // Every text the notice shows from now on, in order, each once; sampled as the event loop runs,
  // so also inside an action's wait for its fetch.
  void RecordSaid() {
    auto* sampler = new QTimer(&window_);
    QObject::connect(sampler, &QTimer::timeout, &window_, [this] {
      const QString now = Said();
      if (!now.isEmpty() && (said_.isEmpty() || said_.last() != now)) said_.append(now);
    });
    sampler->start(20);
  }

  Notice* notice_ = nullptr;
  QStringList said_;
  test::HttpServer server_;
};

TEST_F(NoticeTest, EachFailureSaysWhyAndTheBoxesStillEndEmpty) {
  test::RefusingPort refusing;
  const std::string refusing_url = refusing.Url("/film");
  const std::string refusing_host = refusing_url.substr(7, refusing_url.find('/', 7) - 7);
  server_.Serve("/plain", Page("200 OK", "<html>no list</html>"));
  server_.Serve("/gone", Page("404 Not Found", "<html>not here</html>"));
  server_.Serve("/open", Page("200 OK", "<script>var g_downUrlList=[\"ftp%3A%2F%2Fa"));
  server_.Serve("/open-500", Page("500 Oops", "<script>var g_downUrlList=[\"ftp%3A%2F%2Fa"));
  server_.Serve("/empty", Page("200 OK", "<script>var g_downUrlList=[\"\",\"b\"];</script>"));
  server_.Serve("/long", Page("200 OK", "<script>var g_downUrlList=[\"" + std::string(100000, 'a') +
                                            "\"];</script>"));
  server_.Serve("/cut", Reply::Close(HttpHead("200 OK", "Content-Length: 5000\r\n") + "<html>"));
  server_.Serve("/to-ftp", Reply::Close(HttpHead("302 Found", "Location: ftp://127.0.0.1/\r\n")));
  const struct {
    const char* name;
    std::string address;  // typed into 编辑框1
    QString result_box;   // in 编辑框2 before
    QString said;
  } kRows[] = {
      {"page without the list", server_.Url("/plain"), u""_s, u"本页没有下载列表"_s + kUndo},
      {"error page without the list", server_.Url("/gone"), u""_s, u"HTTP 404"_s + kUndo},
      {"list never closed", server_.Url("/open"), u""_s, u"下载列表不完整"_s + kUndo},
      {"list never closed on an error page", server_.Url("/open-500"), u""_s,
       u"下载列表不完整（HTTP 500）"_s + kUndo},
      {"empty first entry", server_.Url("/empty"), u""_s, u"下载列表的第一项是空的"_s + kUndo},
      {"first entry too long", server_.Url("/long"), u""_s, u"第一个下载地址太长"_s + kUndo},
      {"page broke off", server_.Url("/cut"), u""_s, u"页面没有传完"_s + kUndo},
      {"redirect to ftp", server_.Url("/to-ftp"), u""_s,
       u"页面跳转失败：跳转太多，或跳到了非 http/https 地址（HTTP 302）"_s + kUndo},
      {"refused connection", refusing_url, u""_s,
       u"无法连接 "_s + QString::fromStdString(refusing_host) + kUndo},
      {"not an http address", "magnet:?xt=urn:btih:0123", u""_s, u"不是 http/https 地址"_s + kUndo},
      // A second 转换 takes the raw entry for a host name.
      {"the raw entry converted again", test::kFilmEntry, u"ftp://dl.example/中文.mkv"_s,
       u"无法连接 http://"_s + QString::fromLatin1(test::kFilmEntry) + kUndo},
      {"nothing typed, a result to lose", "", u"left over"_s, u"输入页面地址是空的"_s + kUndo},
      {"nothing typed, nothing to lose", "", u""_s, u"输入页面地址是空的"_s},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    Type("编辑框1", QString::fromStdString(row.address));
    Type("编辑框2", row.result_box);
    Click("按钮1");

    EXPECT_EQ(Said(), row.said);
    EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text());
    EXPECT_EQ(GetEditText(window_.ResultBox()), Text());
    // Over the browser's bottom edge; the focus stays where the click put it.
    EXPECT_TRUE(window_.Browser().rect().contains(notice_->geometry()));
    EXPECT_GT(notice_->geometry().top(), window_.Browser().height() / 2);
    EXPECT_EQ(FocusedControlName(), u"按钮1"_s);
  }
}

TEST_F(NoticeTest, SeveralAddressesArePointedToAndOneNeedsNoWord) {
  server_.Serve("/film/1.html", Page("200 OK", test::kFilmPage));
  server_.Serve("/film/2.html",
                Page("200 OK", "<script>var g_downUrlList=[\"ftp%3A%2F%2Fa\"];</script>"));
  Type("编辑框1", QString::fromStdString(server_.Url("/film/1.html")));
  Click("按钮1");
  EXPECT_EQ(Said(), u"共 2 个下载地址：右键 → 全部下载地址"_s);

  Type("编辑框1", QString::fromStdString(server_.Url("/film/2.html")));
  Click("按钮1");
  EXPECT_EQ(Said(), u""_s);
  EXPECT_EQ(window_.ResultBox().text(), u"ftp://a"_s);
}

TEST_F(NoticeTest, ASlowFetchIsShownAsUnderWayThenAnswered) {
  server_.Serve("/slow", Reply::Close(HttpResponse("200 OK", "<html>no list</html>"))
                             .After(kEscHintDelay + std::chrono::milliseconds(600)));
  // An error page: a success without a list would also wait for the browser's copy of it.
  server_.Serve("/fast", Page("404 Not Found", "<html>no list</html>"));
  RecordSaid();

  Type("编辑框1", QString::fromStdString(server_.Url("/slow")));
  Click("按钮1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return said_.size() >= 3; }, 100));
  EXPECT_EQ(said_,
            (QStringList{QString::fromUtf8(kFetchingNotice), QString::fromUtf8(kFetchingEscNotice),
                         u"本页没有下载列表"_s + kUndo}));

  // A quick answer leaves no word about fetching behind, now or later.
  said_.clear();
  Type("编辑框1", QString::fromStdString(server_.Url("/fast")));
  Click("按钮1");
  QTest::qWait(static_cast<int>(kEscHintDelay.count()));
  EXPECT_EQ(said_, QStringList{u"HTTP 404"_s + kUndo});
}

TEST_F(NoticeTest, FadesOnItsOwnOrAtTheNextAction) {
  Click("按钮1");
  ASSERT_FALSE(Said().isEmpty());
  EXPECT_FALSE(QTest::qWaitFor([&] { return Said().isEmpty(); }, 5000)) << "gone too soon";
  EXPECT_TRUE(QTest::qWaitFor([&] { return Said().isEmpty(); }, 3000)) << "never faded";

  Click("按钮1");
  const QString said = Said();
  ASSERT_FALSE(said.isEmpty());
  // 搜索 with no search site set says so itself: the failure's word is gone all the same.
  Click("按钮2");
  EXPECT_NE(Said(), said);
}

// The notice takes no key: Esc still closes the window, with a word shown after a conversion and
// while a fetch waits (then giving the fetch up).
TEST_F(NoticeTest, EscStillClosesTheWindow) {
  for (const bool fetching : {false, true}) {
    SCOPED_TRACE(fetching ? "while fetching" : "after a failure");
    window_.ShowCentred();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    server_.Serve("/page", fetching ? Reply::Stall("") : Page("200 OK", "<html>no list</html>"));
    Type("编辑框1", QString::fromStdString(server_.Url("/page")));
    ASSERT_TRUE(FocusControl("编辑框1"));
    bool pressed_during_notice = false;
    if (fetching) {
      // Inside the action's wait, once the notice says the fetch is under way.
      QTimer::singleShot(0, &window_, [&] {
        pressed_during_notice = QTest::qWaitFor(
            [&] { return Said() == QString::fromUtf8(kFetchingNotice); }, kGuiTimeout.count());
        PressKey(Qt::Key_Escape);
      });
      Click("按钮1");
    } else {
      Click("按钮1");
      pressed_during_notice = !Said().isEmpty();
      ASSERT_TRUE(FocusControl("编辑框1"));
      PressKey(Qt::Key_Escape);
    }
    EXPECT_TRUE(pressed_during_notice);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.isVisible(); }, kGuiTimeout.count()));
  }
}

// A film site's home page, converted by mistake; the browser shows it meanwhile.
constexpr const char* kHomePage =
    "<html><head><meta charset='utf-8'><title>示例电影网站</title></head>"
    "<body style='margin:0;font-family:sans-serif;background:#fdfbf2'>"
    "<div style='background:#7a2b2b;color:white;padding:14px "
    "24px;font-size:24px'>示例电影网站</div>"
    "<div style='padding:12px 24px;line-height:2'><b>最新影片</b><br>"
    "<a href='/film/1.html'>示例影片一</a><br><a href='/film/2.html'>示例影片二</a><br>"
    "<a href='/film/3.html'>示例影片三（全六集）</a></div></body></html>";
const QColor kHomeBarColour(0x7A, 0x2B, 0x2B);

TEST_F(NoticeTest, SavesTheNoticeScreenshot) {
  server_.Serve("/", Page("200 OK", kHomePage));
  const std::string home = server_.Url("/");
  const QRect frame = window_.frameGeometry();
  const QPoint bar = window_.Browser().mapToGlobal(QPoint(8, 8)) - frame.topLeft();
  QImage shot;
  const auto grab = [&] {
    shot = window_.screen()
               ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
               .toImage();
    return shot.pixelColor(bar) == kHomeBarColour;
  };
  // The browser shows the home page first and keeps it: the conversion's own navigation is
  // vetoed, so the page stays painted while the notice shows.
  window_.Browser().SetAboutToNavigateHandler({});
  SetBrowserAddress(window_.Browser(), Text(home));
  ASSERT_TRUE(QTest::qWaitFor(grab, kGuiTimeout.count())) << "the page was never painted";
  window_.Browser().SetAboutToNavigateHandler([]() -> std::optional<bool> { return false; });

  Type("编辑框1", QString::fromStdString(home));
  Click("按钮1");
  ASSERT_EQ(Said(), u"本页没有下载列表"_s + kUndo);
  // Once the notice's dark plate is painted over the page.
  const QPoint plate =
      window_.Browser().mapToGlobal(notice_->geometry().topLeft() + QPoint(3, 3)) - frame.topLeft();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grab() && shot.pixelColor(plate).lightness() < 80; },
                              kGuiTimeout.count()));
  ASSERT_FALSE(Said().isEmpty()) << "faded before it was painted";
  const QString path = QFileInfo(QStringLiteral(VELTRANO_SCREENSHOT_PATH))
                           .dir()
                           .filePath(u"screenshot-notice.png"_s);
  EXPECT_TRUE(shot.save(path));
}

}  // namespace
}  // namespace veltrano
