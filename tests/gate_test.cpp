// Sites that let only the browser in, through the real window by its keys. The gate server
// (tests/support/gate_server.py) keeps its film pages behind a script challenge whose clearance
// cookie is bound to the User-Agent that passed it: the fixed request, sent with the browser's
// cookies but its own agent, gets the challenge again with 503, while the browser gets the page.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "shell/batch/batch_window.h"
#include "shell/browser/notice.h"
#include "shell/browser/page_copy.h"
#include "tests/support/browser_page.h"
#include "tests/support/script_process.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::kGuiTimeout;

// Where the gate's category page leaves the view empty, and where its first link is.
constexpr QPoint kEmptySpot{800, 400};
constexpr QPoint kFirstLink{20, 8};
// Long enough for challenges, reloads and the grace a page without a list is given.
constexpr int kCopyTimeout = 60000;

const QString kFromBrowser = u"已从浏览器中的页面取得（网站拒绝了直接获取：HTTP 503）"_s;
const QString kUndo = u"；Ctrl+Z 可恢复原来的内容"_s;

class GateTest : public test::BrowserTest {
 protected:
  void SetUp() override {
    test::BrowserTest::SetUp();
    ASSERT_TRUE(gate_.ok());
    notice_ = window_.findChild<Notice*>();
    ASSERT_NE(notice_, nullptr);
  }

  std::string GateUrl(const std::string& path, const char* host = "127.0.0.1") const {
    return "http://" + std::string(host) + ":" + std::to_string(gate_.port()) + path;
  }

  // Puts `address` into 编辑框1 and presses 转换 by its key; returns once the action has ended.
  void Convert(const std::string& address) {
    SetEditText(window_.PageAddressBox(), Text(address));
    window_.ConvertButton().setFocus();
    QTest::keyClick(&window_.ConvertButton(), Qt::Key_Space);
  }

  // Right-clicks the view at `point` and presses `key` in the menu that opens.
  void ChooseFromMenu(const QPoint& point, Qt::Key key) {
    Click(Qt::RightButton, point);
    QMenu* menu = OpenedMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, key);
  }

  // Loads the gate's page at `path` and waits until the browser is past the challenge.
  void LoadPastTheGate(const std::string& path, const QString& title) {
    QSignalSpy loaded(&Viewer(), &QWebEngineView::loadFinished);
    SetBrowserAddress(Viewer(), Text(GateUrl(path)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !loaded.isEmpty() && !Viewer().page()->isLoading() && Viewer().title() == title;
        },
        kCopyTimeout));
  }

  QString Said() const { return notice_->isVisible() ? notice_->text() : QString(); }

  // Loads the gate's category page at `path`, chooses 转换本页所有链接 by its key and presses
  // Enter (开始) in the batch window; the running batch's window, or nullptr.
  BatchWindow* StartBatch(const std::string& path) {
    LoadClickable(GateUrl(path));
    ChooseFromMenu(kEmptySpot, Qt::Key_L);
    BatchWindow* batch = ShownChild<BatchWindow>();
    if (batch == nullptr) return nullptr;
    QTest::keyClick(batch->focusWidget(), Qt::Key_Return);
    return batch->Running() ? batch : nullptr;
  }

  // The pages under /gated/`folder`/ the browser's agent asked for, by number.
  std::set<std::string> BrowserRequested(const std::string& folder) const {
    std::set<std::string> pages;
    std::istringstream log(test::FileContent(log_path_));
    const std::string prefix = "GET /gated/" + folder + "/";
    for (std::string line; std::getline(log, line);) {
      if (line.rfind(prefix, 0) == 0 && line.find("MSIE") == std::string::npos) {
        pages.insert(line.substr(prefix.size(), line.find('.') - prefix.size()));
      }
    }
    return pages;
  }

  static QTableWidget& Table(BatchWindow& batch) {
    return *batch.findChild<QTableWidget*>(QString::fromUtf8(BatchWindow::kTableName));
  }

  QTemporaryDir folder_;
  std::string log_path_ = (folder_.path() + u"/gate.log"_s).toStdString();
  test::ScriptProcess gate_{VELTRANO_GATE_SERVER, {"--log", log_path_}};
  Notice* notice_ = nullptr;
};

// 转换, 转换此页 and 转换此链接 on gated pages: both boxes are filled from the document the browser
// holds, with the bytes the site sent (a GBK page's raw entry stays GBK), and the notice says so.
TEST_F(GateTest, GatedPagesConvertFromTheBrowsersCopy) {
  const std::string gbk_entry = "ftp://dl.example/\xD6\xD0\xCE\xC4.mkv";
  const struct {
    const char* name;
    std::function<void()> act;
    std::string raw;     // 编辑框1 afterwards
    std::string result;  // 编辑框2 afterwards
  } kRows[] = {
      {"转换 on a GBK page", [&] { Convert(GateUrl("/gated/gbk.html")); }, gbk_entry, gbk_entry},
      {"转换此页 on the page shown",
       [&] {
         ASSERT_NO_FATAL_FAILURE(LoadPastTheGate("/gated/gbk.html", u"电影"_s));
         ChooseFromMenu(kEmptySpot, Qt::Key_Z);
       },
       gbk_entry, gbk_entry},
      {"转换此链接 on a category's link",
       [&] {
         ASSERT_NO_FATAL_FAILURE(LoadClickable(GateUrl("/category.html")));
         ChooseFromMenu(kFirstLink, Qt::Key_Z);
       },
       "ftp%3A%2F%2Fdl.example%2F0.mkv", "ftp://dl.example/0.mkv"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    window_.ResultBox().clear();
    row.act();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window_.ResultBox().text().isEmpty(); }, kCopyTimeout));
    EXPECT_EQ(GetEditText(window_.PageAddressBox()).bytes(), row.raw);
    EXPECT_EQ(GetEditText(window_.ResultBox()).bytes(), row.result);
    EXPECT_EQ(Said(), kFromBrowser);
  }
}

// Where the browser has nothing better, the fixed request's failure stands: both boxes empty and
// the HTTP reason, also when the browser ended on another host, whose page is never taken.
TEST_F(GateTest, NoListOrAnotherHostLeavesBothBoxesEmptyWithTheReason) {
  const QString other_host = u"127.0.0.2:"_s + QString::number(gate_.port());
  const struct {
    const char* name;
    std::string path;
    QString said;
  } kRows[] = {
      {"the browser's page has no list", "/gated/nolist.html", u"HTTP 503"_s + kUndo},
      {"the browser was sent to another host", "/gated/away.html",
       u"HTTP 503；浏览器跳转到了另一个网站 "_s + other_host + u"，没有从那里取下载地址"_s + kUndo},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    SetEditText(window_.ResultBox(), Text("left over"));
    QElapsedTimer clock;
    clock.start();
    Convert(GateUrl(row.path));
    EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text());
    EXPECT_EQ(GetEditText(window_.ResultBox()), Text());
    EXPECT_EQ(Said(), row.said);
    EXPECT_LT(clock.elapsed(), (kPageCopyLimit + std::chrono::seconds(5)).count());
  }
}

// While the window waits for the browser it stays live (the browser passes the challenge
// meanwhile) and takes no input but Esc, which gives up and closes the window at once.
TEST_F(GateTest, EscDuringTheWaitForTheBrowserClosesTheWindow) {
  bool waited_for_the_browser = false;
  QElapsedTimer clock;
  QTimer::singleShot(0, &window_, [&] {
    waited_for_the_browser = QTest::qWaitFor(
        [&] { return test::FileContent(log_path_).find("POST /gate/pass") != std::string::npos; },
        kGuiTimeout.count());
    clock.start();
    QTest::keyClick(&window_.ConvertButton(), Qt::Key_Escape);
  });
  Convert(GateUrl("/gated/slow/0.html"));
  EXPECT_TRUE(waited_for_the_browser);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.isVisible(); }, kGuiTimeout.count()));
  EXPECT_LT(clock.elapsed(), 1500);
}

// A page the fixed request converts is converted as before: no wait for the browser, which the
// server keeps waiting 3 s, and no word about it.
TEST_F(GateTest, OpenGateConvertsWithoutWaitingForTheBrowser) {
  Convert(GateUrl("/open.html"));
  EXPECT_EQ(window_.ResultBox().text(), u"ftp://dl.example/open.mkv"_s);
  EXPECT_NE(Viewer().title(), u"film"_s);
  EXPECT_EQ(Said(), QString());
}

// 转换本页所有链接 on a category of gated films: every row converts through an off-screen page of
// the browser's profile, and says so.
TEST_F(GateTest, BatchOfGatedPagesConvertsEveryRowMarked) {
  BatchWindow* batch = StartBatch("/category.html");
  ASSERT_NE(batch, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !batch->Running(); }, kCopyTimeout));

  QTableWidget& table = Table(*batch);
  ASSERT_EQ(table.rowCount(), 4);
  for (int row = 0; row < table.rowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(table.item(row, BatchWindow::kResultColumn)->text(),
              u"ftp://dl.example/%1.mkv"_s.arg(row));
    EXPECT_EQ(table.item(row, BatchWindow::kCountColumn)->text(), u"经浏览器"_s);
  }
  EXPECT_EQ(BrowserRequested("film").size(), 4u);
}

// The retries through the browser load two pages at a time, and 取消 (Esc) ends them with the
// rest of the batch, at once, though the site keeps both pages waiting.
TEST_F(GateTest, BatchRetriesTwoAtATimeAndCancelEndsThem) {
  BatchWindow* batch = StartBatch("/slow-category.html");
  ASSERT_NE(batch, nullptr);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return BrowserRequested("slow").size() == 2; }, kGuiTimeout.count()));
  QElapsedTimer clock;
  clock.start();
  QTest::keyClick(batch->focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !batch->Running(); }, kGuiTimeout.count()));
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_EQ(BrowserRequested("slow").size(), 2u);
  QTableWidget& table = Table(*batch);
  for (int row = 0; row < table.rowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(table.item(row, BatchWindow::kResultColumn)->text(), u"已取消"_s);
  }
}

}  // namespace
}  // namespace veltrano
