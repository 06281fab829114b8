// Links of schemes the browser cannot show: a click asks first, a script gets nothing. The scheme
// is registered for the test in the run's own XDG homes (see tests/support/xdg_home.h).
#include "shell/browser/scheme_guard.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <string>

#include "shell/controls/control_access.h"
#include "tests/support/browser_page.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::kGuiTimeout;

class SchemeGuardTest : public test::BrowserTest {
 protected:
  // The page's one link fills its top; a script may first try `scripted` without a click.
  void LoadLinkPage(const std::string& link, const std::string& scripted = "") {
    const std::string script =
        scripted.empty()
            ? ""
            : "<script>requestAnimationFrame(() => location.href = '" + scripted + "');</script>";
    server_.Serve("/links", test::ClickablePage("<body style='margin:0'><a href='" + link +
                                                "' style='display:block;height:300px'>link</a>" +
                                                script + "</body>"));
    // A refused navigation ends the page's load as failed, so only the page's readiness counts.
    SetBrowserAddress(Viewer(), Text(server_.Url("/links")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Viewer().title() == u"ready"_s; }, kGuiTimeout.count()));
  }

  // Clicks the link at `at` and waits for the question; nullptr when none came.
  QMessageBox* ClickLink(QPoint at = QPoint(100, 100)) {
    Click(Qt::LeftButton, at);
    QMessageBox* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          dialog = Viewer().findChild<QMessageBox*>(QString::fromUtf8(kOutsideDialogName));
          return dialog != nullptr && dialog->isVisible();
        },
        kGuiTimeout.count());
    return dialog;
  }

  static void Press(QMessageBox& dialog, const char* button) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
  }
};

TEST_F(SchemeGuardTest, ClickAsksAndOnlyOpenStartsTheHandler) {
  const std::string log = test::RegisterSchemeHandler("vlttest");
  ASSERT_FALSE(log.empty());
  LoadLinkPage("vlttest:hello");

  QMessageBox* dialog = ClickLink();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->text(), u"此网页要用外部程序打开 vlttest: 链接"_s);
  EXPECT_TRUE(dialog->informativeText().contains(u"vlttest:hello"_s));
  EXPECT_EQ(dialog->defaultButton()->objectName(), QString::fromUtf8(kOutsideCancelCaption));
  Press(*dialog, kOutsideCancelCaption);

  dialog = ClickLink();
  ASSERT_NE(dialog, nullptr);
  Press(*dialog, kOutsideOpenCaption);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !test::FileContent(log).empty(); }, kGuiTimeout.count()));
  // One line: the first question's 取消 started nothing.
  EXPECT_EQ(test::FileContent(log), "vlttest:hello\n");
}

TEST_F(SchemeGuardTest, ScriptWithoutAClickIsRefusedWithoutAQuestion) {
  const std::string log = test::RegisterSchemeHandler("vlttest");
  ASSERT_FALSE(log.empty());
  LoadLinkPage("vlttest:clicked", "vlttest:scripted");

  // The script's attempt came with the page's first frame; the first question is the click's.
  QMessageBox* dialog = ClickLink();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->informativeText().contains(u"vlttest:clicked"_s));
  EXPECT_EQ(Viewer().findChildren<QMessageBox*>().size(), 1);
  Press(*dialog, kOutsideCancelCaption);
  EXPECT_EQ(test::FileContent(log), "");
}

// A link whose scheme is a megabyte long is refused without a question (laying it out froze the
// window); the next link's question comes at once.
TEST_F(SchemeGuardTest, SchemeLongerThanAnyRealOneIsRefusedWithoutAQuestion) {
  const std::string log = test::RegisterSchemeHandler("vlttest");
  ASSERT_FALSE(log.empty());
  const std::string huge(std::size_t{1} << 20, 'a');
  server_.Serve(
      "/links",
      test::ClickablePage("<body style='margin:0'><a href='" + huge +
                          ":x' style='display:block;height:300px'>huge</a><a href='"
                          "vlttest:after' style='display:block;height:300px'>after</a></body>"));
  SetBrowserAddress(Viewer(), Text(server_.Url("/links")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == u"ready"_s; }, kGuiTimeout.count()));

  Click(Qt::LeftButton, QPoint(100, 100));
  QMessageBox* dialog = ClickLink(QPoint(100, 400));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->text(), u"此网页要用外部程序打开 vlttest: 链接"_s);
  EXPECT_EQ(Viewer().findChildren<QMessageBox*>().size(), 1);
  Press(*dialog, kOutsideCancelCaption);
}

TEST(IsOutsideScheme, Table) {
  const struct {
    const char* address;
    bool outside;
  } kRows[] = {
      {"http://a/", false},
      {"https://a/", false},
      {"about:blank", false},
      {"data:,x", false},
      {"qrc:/veltrano/start.html", false},
      {"magnet:?xt=1", true},
      {"ed2k://|file|a|1|b|/", true},
      {"ftp://a/b", true},
      {"mailto:a@b", true},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(IsOutsideScheme(QUrl(QString::fromLatin1(row.address))), row.outside);
  }
}

}  // namespace
}  // namespace veltrano
