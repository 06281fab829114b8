// The address boxes' context menu, opened with a right click as a user would: the standard
// entries in Chinese and 打开下载地址, which reaches a handler registered for the test in the run's
// own XDG homes (see tests/support/xdg_home.h).
#include "shell/menus/edit_box_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <string>

#include "shell/controls/control_access.h"
#include "shell/controls/controls.h"
#include "shell/desktop/outside_program.h"
#include "tests/support/shown_window.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::kGuiTimeout;

// Fixture on the shown window. HandledAddresses reads the file the registered handler writes,
// which can fill only some time after the menu click returns.
class EditBoxMenuTest : public test::ShownWindowTest {
 protected:
  // Waits until the handler's log holds a line, and returns the log.
  static std::string HandledAddresses(const std::string& log) {
    (void)QTest::qWaitFor([&] { return !test::FileContent(log).empty(); }, kGuiTimeout.count());
    // The wait's result is ignored. On time-out the log is read anyway and comes back empty, so
    // the caller's EXPECT_EQ reports the mismatch.
    return test::FileContent(log);
  }
};

TEST_F(EditBoxMenuTest, StandardEntriesReadInChinese) {
  SetEditText(Box("编辑框2"), "x");
  QMenu* menu = OpenBoxMenu("编辑框2");
  ASSERT_NE(menu, nullptr);
  // Captions are gathered from every entry except separators; their order and any extra entries
  // are not checked.
  QStringList captions;
  for (const QAction* action : menu->actions()) {
    // The text before the tab; after it comes the shortcut.
    if (!action->isSeparator()) captions.append(action->text().section(u'\t', 0, 0));
  }
  // The four standard captions and both download-address entries must all be present.
  for (const QString& caption : {u"撤消(&U)"_s, u"复制(&C)"_s, u"粘贴(&P)"_s, u"全选"_s,
                                 QString::fromUtf8(kOpenDownloadAddressCaption),
                                 QString::fromUtf8(kCopyDownloadAddressCaption)}) {
    EXPECT_TRUE(captions.contains(caption))
        << caption.toStdString() << " in " << captions.join(u", "_s).toStdString();
  }
  menu->close();
}

// The rows show the two entries follow different rules: opening needs a scheme in the text, while
// copying needs only text that is not empty.
TEST_F(EditBoxMenuTest, DownloadAddressEntriesAreDisabledWithoutAnAddress) {
  const struct {
    const char* name;
    Text box;
    bool open_enabled;
    bool copy_enabled;  // any bytes can be copied
  } kRows[] = {
      {"empty", "", false, false},
      {"no scheme", "dl.example/a.mkv", false, true},
      {"a scheme", "magnet:?xt=urn:btih:AB", true, true},
  };
  // Both address boxes carry this menu, so every row runs in each of them.
  for (const char* box : {"编辑框1", "编辑框2"}) {
    for (const auto& row : kRows) {
      SCOPED_TRACE(std::string(box) + ": " + row.name);
      SetEditText(Box(box), row.box);
      QMenu* menu = OpenBoxMenu(box);
      ASSERT_NE(menu, nullptr);
      // The entries are found by object name, not caption, so these checks do not depend on the
      // caption text.
      const QAction* open = menu->findChild<QAction*>(QString::fromUtf8(kOpenDownloadAddressName));
      const QAction* copy = menu->findChild<QAction*>(QString::fromUtf8(kCopyDownloadAddressName));
      ASSERT_NE(open, nullptr);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(open->isEnabled(), row.open_enabled);
      EXPECT_EQ(copy->isEnabled(), row.copy_enabled);
      menu->close();
    }
  }
}

// The handler must get the box's raw bytes percent-encoded one by one, the space as %20, and not
// converted to UTF-8 first.
TEST_F(EditBoxMenuTest, OpenHandsTheGbkBytesPercentEncodedToTheHandler) {
  const std::string log = test::RegisterSchemeHandler("vlttest");
  ASSERT_FALSE(log.empty());
  const struct {
    const char* box;
    Text address;
    const char* handed;
  } kRows[] = {
      {"编辑框2", "vlttest://dl.example/\xD6\xD0\xCE\xC4 1.mkv",
       "vlttest://dl.example/%D6%D0%CE%C4%201.mkv\n"},
      {"编辑框1", "vlttest:?dn=\xB5\xE7", "vlttest:?dn=%B5%E7\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.box);
    // Registering again before each row empties the log, so each row's check sees only its own
    // line.
    test::RegisterSchemeHandler("vlttest");  // empties the log
    SetEditText(Box(row.box), row.address);
    QMenu* menu = OpenBoxMenu(row.box);
    ASSERT_NE(menu, nullptr);
    // The key press triggers the entry through its accelerator, as a user would.
    QTest::keyClick(menu, Qt::Key_O);  // the entry's accelerator
    EXPECT_EQ(HandledAddresses(log), row.handed);
  }
}

// With no handler for the scheme, a message box named kOutsideProgramMessageName must show on the
// window and name the scheme.
TEST_F(EditBoxMenuTest, NoHandlerSaysSo) {
  SetEditText(Box("编辑框2"), "vltnone:abc");
  QMenu* menu = OpenBoxMenu("编辑框2");
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_O);
  QMessageBox* message = nullptr;
  // Polled because the box may appear after keyClick returns; findChild is tried again each time.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        message = window_.findChild<QMessageBox*>(QString::fromUtf8(kOutsideProgramMessageName));
        return message != nullptr && message->isVisible();
      },
      kGuiTimeout.count()));
  EXPECT_TRUE(message->text().contains(u"vltnone:"_s)) << message->text().toStdString();
  message->close();
}

}  // namespace
}  // namespace veltrano
