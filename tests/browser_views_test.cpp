// The browser's own keys, its find bar, and the page source in a window of its own: pressed and
// clicked as a user would, on pages served from 127.0.0.1.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <string>
#include <vector>

#include "shell/browser/find_bar.h"
#include "shell/browser/html_viewer.h"
#include "shell/browser/source_window.h"
#include "shell/controls/control_access.h"
#include "tests/support/browser_page.h"

namespace veltrano {
namespace {

using test::kGuiTimeout;

using test::HtmlPage;

// LoadPath and LoadClickablePath take a path on the loopback server and wait until the page has
// stopped loading, which reloads need as well as new addresses.
class BrowserViewsTest : public test::BrowserTest {
 protected:
  QUrl Url(const char* path) { return QUrl(QString::fromStdString(server_.Url(path))); }

  // Waits until the browser shows `url`, loaded.
  bool WaitForPage(const QUrl& url) {
    return QTest::qWaitFor([&] { return Viewer().url() == url && !loading_; }, kGuiTimeout.count());
  }

  void LoadPath(const char* path) {
    SetBrowserAddress(Viewer(), Text(server_.Url(path)));
    ASSERT_TRUE(WaitForPage(Url(path))) << path;
  }

  // The page takes right-clicks once it has been drawn twice; it then titles itself "ready".
  void LoadClickablePath(const char* path) {
    LoadPath(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == QStringLiteral("ready"); },
                                kGuiTimeout.count()));
  }

  // Right-clicks the page at `point` and returns the context menu that opens, or nullptr.
  QMenu* OpenContextMenu(const QPoint& point) {
    Click(Qt::RightButton, point);
    return OpenedMenu();
  }

 private:
  void TrackLoading() {
    QObject::connect(&Viewer(), &QWebEngineView::loadStarted, &window_,
                     [this] { loading_ = true; });
    QObject::connect(&Viewer(), &QWebEngineView::loadFinished, &window_,
                     [this] { loading_ = false; });
  }
  bool loading_ = (TrackLoading(), false);
};

TEST_F(BrowserViewsTest, ContextMenuHasNoNewViewEntriesAndShowsTheSourceInAWindowOfItsOwn) {
  // A page the browser may not keep, which a view-source: load would fetch again.
  test::Reply page = test::ClickablePage(
      "<body style='margin:0'><a href='/film/1.html' style='display:block;height:200px'>film</a>"
      "<p>text</p>");
  page.bytes.insert(page.bytes.find("\r\n") + 2, "Cache-Control: no-store\r\n");
  server_.Serve("/page", page);
  LoadClickablePath("/page");

  QMenu* link_menu = OpenContextMenu(QPoint(40, 100));
  ASSERT_NE(link_menu, nullptr);
  const QList<QAction*> link_entries = link_menu->actions();
  EXPECT_TRUE(link_entries.contains(Viewer().pageAction(QWebEnginePage::CopyLinkToClipboard)))
      << "a standard entry is gone";
  for (const QWebEnginePage::WebAction removed :
       {QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewWindow}) {
    EXPECT_FALSE(link_entries.contains(Viewer().pageAction(removed))) << removed;
  }
  link_menu->close();

  QMenu* page_menu = OpenContextMenu(QPoint(500, 400));
  ASSERT_NE(page_menu, nullptr);
  QAction* view_source = Viewer().pageAction(QWebEnginePage::ViewSource);
  ASSERT_TRUE(page_menu->actions().contains(view_source));
  view_source->trigger();
  page_menu->close();

  QWidget* source_window = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        source_window = Viewer().findChild<QWidget*>(QString::fromUtf8(kSourceWindowName));
        return source_window != nullptr && source_window->isVisible();
      },
      kGuiTimeout.count()));
  EXPECT_TRUE(source_window->isWindow());
  // The source is the engine's copy of the page: the site is not asked again.
  auto* source = source_window->findChild<QPlainTextEdit*>();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return source->toPlainText().contains(u"<a href=\"/film/1.html\""_qs); },
      kGuiTimeout.count()))
      << source->toPlainText().toStdString();
  EXPECT_TRUE(source->isReadOnly());
  const std::vector<std::string> targets = test::RequestTargets(server_);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/page"), 1);
  // The main view stays on the page, and so does the address 属性 shows.
  EXPECT_EQ(Viewer().url(), Url("/page"));
  EXPECT_EQ(Viewer().Address(), Text(server_.Url("/page")));

  // Closing the main window closes the source window with it.
  const QPointer<QWidget> watched(source_window);
  window_.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); },
                              kGuiTimeout.count()));
}

TEST_F(BrowserViewsTest, SourceWindowClosesWithEscAndCtrlW) {
  server_.Serve("/page", HtmlPage("<p>text</p>"));
  LoadPath("/page");
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } kRows[] = {
      {"Esc", Qt::Key_Escape, Qt::NoModifier},
      {"Ctrl+W", Qt::Key_W, Qt::ControlModifier},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    Viewer().pageAction(QWebEnginePage::ViewSource)->trigger();
    QPointer<QWidget> source_window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          source_window = Viewer().findChild<QWidget*>(QString::fromUtf8(kSourceWindowName));
          return source_window != nullptr && source_window->isVisible();
        },
        kGuiTimeout.count()));
    source_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(source_window));
    auto* source_text = source_window->findChild<QPlainTextEdit*>();
    ASSERT_NE(source_text, nullptr);
    // As the user has it: the source shown, the focus in it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !source_text->toPlainText().isEmpty(); },
                                kGuiTimeout.count()));
    source_text->setFocus();

    QTest::keyClick(source_window->windowHandle(), row.key, row.modifiers);

    EXPECT_TRUE(QTest::qWaitFor([&] { return source_window.isNull(); }, kGuiTimeout.count()));
    EXPECT_TRUE(window_.isVisible()) << "the key closed the main window too";
  }
}

TEST_F(BrowserViewsTest, BrowserKeysGoBackForwardReloadAndZoom) {
  server_.Serve("/a", HtmlPage("<title>a</title>"));
  server_.Serve("/b", HtmlPage("<title>b</title>"));
  LoadPath("/a");
  LoadPath("/b");
  ASSERT_TRUE(FocusControl("超文本浏览框1"));

  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* page;  // shown afterwards
    bool reloaded;     // fetched again
    qreal zoom;
  } kRows[] = {
      {"Alt+Left goes back", Qt::Key_Left, Qt::AltModifier, "/a", false, 1.0},
      {"Alt+Right goes forward", Qt::Key_Right, Qt::AltModifier, "/b", false, 1.0},
      {"F5 reloads", Qt::Key_F5, Qt::NoModifier, "/b", true, 1.0},
      {"Ctrl+R reloads", Qt::Key_R, Qt::ControlModifier, "/b", true, 1.0},
      {"Ctrl+plus zooms in", Qt::Key_Plus, Qt::ControlModifier, "/b", false, 1.1},
      {"Ctrl+= zooms in too", Qt::Key_Equal, Qt::ControlModifier, "/b", false, 1.25},
      {"Ctrl+minus zooms out", Qt::Key_Minus, Qt::ControlModifier, "/b", false, 1.1},
      {"Ctrl+0 zooms back", Qt::Key_0, Qt::ControlModifier, "/b", false, 1.0},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::size_t requests = server_.Requests().size();
    QSignalSpy loaded(&Viewer(), &QWebEngineView::loadFinished);

    PressKey(row.key, row.modifiers);

    if (row.reloaded) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return server_.Requests().size() > requests; },
                                  kGuiTimeout.count()));
    }
    if (row.reloaded || Viewer().url() != Url(row.page)) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kGuiTimeout.count()));
    }
    EXPECT_EQ(Viewer().url(), Url(row.page));
    EXPECT_NEAR(Viewer().zoomFactor(), row.zoom, 0.001);
  }
}

// Each key on its own: on a button the arrow keys move the focus, as they always have.
TEST_F(BrowserViewsTest, EditBoxesAndButtonsKeepTheirKeys) {
  server_.Serve("/a", HtmlPage("<title>a</title>"));
  server_.Serve("/b", HtmlPage("<title>b</title>"));
  LoadPath("/a");
  LoadPath("/b");
  const std::size_t requests = server_.Requests().size();
  auto* find_bar = Viewer().findChild<FindBar*>();
  ASSERT_NE(find_bar, nullptr);
  const QKeyCombination kBrowserKeys[] = {
      Qt::ALT | Qt::Key_Left, Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Minus,
      Qt::CTRL | Qt::Key_F,   Qt::CTRL | Qt::Key_R,    QKeyCombination(Qt::Key_F5),
  };
  for (const char* name : {"编辑框1", "编辑框2", "编辑框3", "按钮1", "按钮2"}) {
    for (const QKeyCombination key : kBrowserKeys) {
      SCOPED_TRACE(testing::Message() << name << " " << QKeySequence(key).toString().toStdString());
      ASSERT_TRUE(FocusControl(name));
      PressKey(key.key(), key.keyboardModifiers());
      QApplication::processEvents();
      EXPECT_EQ(Viewer().url(), Url("/b"));
      EXPECT_DOUBLE_EQ(Viewer().zoomFactor(), 1.0);
      EXPECT_FALSE(find_bar->isVisible());
    }
  }
  EXPECT_EQ(server_.Requests().size(), requests) << "reloaded";
}

TEST_F(BrowserViewsTest, FindBarSearchesAsYouTypeAndEscClosesOnlyIt) {
  server_.Serve("/text", HtmlPage("<p>apple pear apple plum apple</p>"));
  LoadPath("/text");
  ASSERT_TRUE(FocusControl("超文本浏览框1"));
  QSignalSpy found(Viewer().page(), &QWebEnginePage::findTextFinished);
  // The last result reported, once it counts `matches` and has `active` as the current one.
  const auto wait_for = [&](int matches, int active) {
    return QTest::qWaitFor(
        [&] {
          if (found.isEmpty()) return false;
          const auto result = found.last().first().value<QWebEngineFindTextResult>();
          return result.numberOfMatches() == matches && result.activeMatch() == active;
        },
        kGuiTimeout.count());
  };

  PressKey(Qt::Key_F, Qt::ControlModifier);
  auto* find_bar = Viewer().findChild<FindBar*>();
  ASSERT_NE(find_bar, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find_bar->isVisible(); }, kGuiTimeout.count()));
  auto* field = find_bar->findChild<QLineEdit*>(QString::fromUtf8(FindBar::kFieldName));
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kGuiTimeout.count()));
  // An overlay inside the browser area: the window's controls keep their places.
  EXPECT_TRUE(Viewer().rect().contains(find_bar->geometry()));

  TypeText(field, QStringLiteral("apple"));
  EXPECT_TRUE(wait_for(3, 1)) << "not found as typed";
  PressKey(Qt::Key_Return);
  EXPECT_TRUE(wait_for(3, 2)) << "Enter: next";
  PressKey(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(wait_for(3, 1)) << "Shift+Enter: previous";
  TypeText(field, QStringLiteral("x"));
  EXPECT_TRUE(wait_for(0, 0)) << "applex is not on the page";
  EXPECT_EQ(find_bar->findChild<QLabel*>()->text(), QString::fromUtf8(FindBar::kNoMatches));

  PressKey(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !find_bar->isVisible(); }, kGuiTimeout.count()));
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(FocusedControlName(), QStringLiteral("超文本浏览框1"));
}

}  // namespace
}  // namespace veltrano
