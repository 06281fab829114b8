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
#include <QTest>
#include <functional>
#include <string>

#include "shell/batch/batch_window.h"
#include "shell/browser/notice.h"
#include "shell/browser/page_copy.h"
#include "tests/support/browser_page.h"
#include "tests/support/python_server.h"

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

  test::PythonServer gate_{VELTRANO_GATE_SERVER, {}};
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

// A page the fixed request converts is converted as before: no wait for the browser, which the
// server keeps waiting 3 s, and no word about it.
TEST_F(GateTest, OpenGateConvertsWithoutWaitingForTheBrowser) {
  Convert(GateUrl("/open.html"));
  EXPECT_EQ(window_.ResultBox().text(), u"ftp://dl.example/open.mkv"_s);
  EXPECT_TRUE(Viewer().page()->isLoading());
  EXPECT_EQ(Said(), QString());
}

// 转换本页所有链接 on a category of gated films: every row converts through an off-screen page of
// the browser's profile, and says so.
TEST_F(GateTest, BatchOfGatedPagesConvertsEveryRowMarked) {
  ASSERT_NO_FATAL_FAILURE(LoadClickable(GateUrl("/category.html")));
  ChooseFromMenu(kEmptySpot, Qt::Key_L);
  BatchWindow* batch = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        batch = window_.findChild<BatchWindow*>();
        return batch != nullptr && batch->isVisible();
      },
      kGuiTimeout.count()));
  ASSERT_TRUE(QTest::qWaitForWindowActive(batch));
  QTest::keyClick(batch->focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(batch->Running());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !batch->Running(); }, kCopyTimeout));

  auto* table = batch->findChild<QTableWidget*>(QString::fromUtf8(BatchWindow::kTableName));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 4);
  for (int row = 0; row < table->rowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(table->item(row, BatchWindow::kResultColumn)->text(),
              u"ftp://dl.example/%1.mkv"_s.arg(row));
    EXPECT_EQ(table->item(row, BatchWindow::kCountColumn)->text(), u"经浏览器"_s);
  }
}

}  // namespace
}  // namespace veltrano
