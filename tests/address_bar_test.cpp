// The address bar through the real window: Ctrl+L pressed from every control, a loopback site
// typed and opened, the boxes watched.
#include "shell/browser/address_bar.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "shell/controls/control_access.h"
#include "tests/support/browser_page.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::HtmlPage;
using test::kGuiTimeout;

class AddressBarTest : public test::BrowserTest {
 protected:
  void SetUp() override {
    test::BrowserTest::SetUp();
    bar_ = Viewer().findChild<AddressBar*>(QString::fromUtf8(AddressBar::kName));
    ASSERT_NE(bar_, nullptr);
    field_ = bar_->findChild<QLineEdit*>(QString::fromUtf8(AddressBar::kFieldName));
    ASSERT_NE(field_, nullptr);
  }

  // Presses Ctrl+L and waits until the bar is open with the focus in its field.
  bool OpenBar() {
    PressKey(Qt::Key_L, Qt::ControlModifier);
    return QTest::qWaitFor([&] { return bar_->isVisible() && field_->hasFocus(); },
                           kGuiTimeout.count());
  }

  AddressBar* bar_ = nullptr;
  QLineEdit* field_ = nullptr;
};

TEST_F(AddressBarTest, CtrlLOpensItFromEveryControlAndEscClosesOnlyIt) {
  server_.Serve("/page", HtmlPage("<title>page</title>"));
  Load(server_.Url("/page"));
  const QString address = QString::fromStdString(server_.Url("/page"));
  for (const char* name : {"按钮1", "编辑框1", "编辑框2", "超文本浏览框1", "编辑框3", "按钮2"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(FocusControl(name));
    ASSERT_TRUE(OpenBar());
    EXPECT_EQ(field_->text(), address);
    EXPECT_EQ(field_->selectedText(), address);
    // An overlay over the top of the browser: the window's controls keep their places.
    EXPECT_TRUE(Viewer().rect().contains(bar_->geometry()));
    EXPECT_LT(bar_->geometry().bottom(), Viewer().height() / 2);

    PressKey(Qt::Key_Escape);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar_->isVisible(); }, kGuiTimeout.count()));
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(FocusedControlName(), u"超文本浏览框1"_s);
  }
}

TEST_F(AddressBarTest, EnterOpensTheTypedSiteAndLeavesTheBoxesAlone) {
  server_.Serve("/", HtmlPage("<title>home</title>"));
  const std::string home = server_.Url("/");
  const std::string without_scheme = home.substr(std::string("http://").size());
  SetEditText(window_.PageAddressBox(), Text("typed page"));
  SetEditText(window_.ResultBox(), Text("ftp://kept.example/a.mkv"));
  const QString caption = window_.windowTitle();
  const struct {
    const char* name;
    std::string typed;
  } kRows[] = {
      {"as a browser shows it", home},
      {"without a scheme, spaces around", "  " + without_scheme + " "},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    Load("about:blank");
    ASSERT_TRUE(FocusControl("编辑框1"));
    ASSERT_TRUE(OpenBar());
    QSignalSpy loaded(&Viewer(), &QWebEngineView::loadFinished);
    TypeText(field_, QString::fromStdString(row.typed));  // over the selected address
    PressKey(Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty() && Viewer().title() == u"home"_s; },
                                kGuiTimeout.count()));
    EXPECT_EQ(Viewer().url(), QUrl(QString::fromStdString(home)));
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text("typed page"));
    EXPECT_EQ(GetEditText(window_.ResultBox()), Text("ftp://kept.example/a.mkv"));
  }
  // Only the browser asked: the Convert action's own fetch, which names itself MSIE 6.0, never
  // came.
  for (const std::string& head : server_.Requests()) {
    EXPECT_EQ(head.find("MSIE"), std::string::npos) << head;
  }
  EXPECT_EQ(window_.windowTitle(), caption);
}

}  // namespace
}  // namespace veltrano
