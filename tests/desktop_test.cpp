// What the desktop and its tools see of the window: Chinese in the browser's standard menu, the
// window's class and desktop file name, and names a screen reader announces.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "shell/startup/startup.h"
#include "tests/support/browser_page.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::kGuiTimeout;

class DesktopTest : public test::BrowserTest {};

TEST_F(DesktopTest, BrowserMenuReadsInChinese) {
  server_.Serve("/page", test::ClickablePage("<body><p>text</p></body>"));
  LoadClickable(server_.Url("/page"));
  Click(Qt::RightButton, QPoint(300, 300));
  QMenu* menu = OpenedMenu();
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) captions.append(action->text());
  }
  menu->close();
  EXPECT_TRUE(captions.contains(u"后退"_s) || captions.contains(u"重新加载"_s))
      << captions.join(u", "_s).toStdString();
  for (const QString& caption : captions) {
    EXPECT_FALSE(caption.contains(u"Back"_s) || caption.contains(u"Reload"_s))
        << caption.toStdString();
  }
}

TEST_F(DesktopTest, WindowCarriesTheLauncherNames) {
  EXPECT_EQ(QCoreApplication::applicationName(), QString::fromLatin1(kApplicationName));
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(kDesktopFileName));
}

TEST_F(DesktopTest, BoxesAreAnnouncedByTheirLabels) {
  const struct {
    const char* box;
    QString name;
  } kRows[] = {
      {"编辑框1", u"输入页面地址："_s},
      {"编辑框2", u"真实下载地址："_s},
      {"编辑框3", u"搜索关键字"_s},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.box);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(row.box));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), row.name);
  }
}

}  // namespace
}  // namespace veltrano
