// The embedded browser: its start page and settings, the about-to-navigate hook, new windows and
// the "属性" entry of its context menu. Pages come from a server on 127.0.0.1 that the test
// starts.
#include "shell/browser/html_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <optional>
#include <string>
#include <vector>

#include "shell/controls/control_access.h"
#include "tests/support/browser_page.h"
#include "tests/support/film_page.h"
#include "tests/support/text_printer.h"

namespace veltrano {
namespace {

using test::kGuiTimeout;

// Interval in milliseconds at which the dialog test's timer looks for a modal dialog that a page
// script has opened.
constexpr int kDialogPollMs = 20;

using test::ClickablePage;
using test::HtmlPage;
using test::RequestTargets;

// Fixture that adds a record of every address the browser reported to the about-to-navigate hook,
// so tests can check which navigations were asked about and in what order.
class HtmlViewerTest : public test::BrowserTest {
 protected:
  // Records the address the browser reports during each about-to-navigate event and answers
  // `answer_for(address)`.
  void WatchNavigations(std::function<std::optional<bool>(const std::string&)> answer_for) {
    // The handler reads the viewer's current address when the event fires rather than taking it as
    // a parameter. It copies `answer_for` so the function outlives the call that installed it.
    // Every event appends one entry, so repeats show up as duplicates.
    Viewer().SetAboutToNavigateHandler([this, answer_for]() -> std::optional<bool> {
      const std::string target(Viewer().Address().bytes());
      asked_.push_back(target);
      return answer_for(target);
    });
  }

  // Addresses in the order the hook was asked. Tests that loop over rows clear it before each row.
  std::vector<std::string> asked_;
};

TEST_F(HtmlViewerTest, StartsWithItsSettingsOnTheStartPage) {
  const HtmlViewerSettings& settings = Viewer().ViewerSettings();
  // A text size of 2 and a zoom of 1.0 are the starting settings. Scripts may not open windows on
  // their own, which the pop-up test below relies on.
  EXPECT_EQ(settings.text_size, 2);
  EXPECT_DOUBLE_EQ(Viewer().zoomFactor(), 1.0);
  EXPECT_FALSE(Viewer().settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));

  // The start page says what the tool does and teaches the window's flows and keys.
  EXPECT_EQ(Viewer().url(), QUrl(QString::fromLatin1(MainWindow::kStartAddress)));
  QString text;
  // toPlainText answers through a callback, so `text` stays empty until the wait below sees it
  // filled.
  Viewer().page()->toPlainText([&](const QString& plain) { text = plain; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, kGuiTimeout.count()));
  for (const char* words :
       {"转换", "属性", "输入页面地址", "真实下载地址", "搜索", "打开网站", "转换此链接",
        "转换此页", "全部下载地址", "转换本页所有链接", "用 aria2 下载", "下载文件夹", "关注此页",
        "保存浏览数据", "Ctrl+L", "Ctrl+F", "Ctrl+Z", "Esc", "下载"}) {
    // Each phrase is checked on its own and streamed into the failure message, so a failure names
    // the missing phrase.
    EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
  }
}

// The hook vetoes only the `vetoed` address and returns no value for any other, so only that one
// navigation is stopped.
TEST_F(HtmlViewerTest, VetoStopsTheNavigation) {
  server_.Serve("/vetoed", HtmlPage("<title>vetoed</title>"));
  server_.Serve("/after", HtmlPage("<title>after</title>"));
  const std::string vetoed = server_.Url("/vetoed");
  WatchNavigations([&](const std::string& target) -> std::optional<bool> {
    if (target == vetoed) return false;
    return std::nullopt;
  });

  SetBrowserAddress(Viewer(), Text(vetoed));
  // A vetoed navigation produces no load to wait for, so the test waits only until the hook has
  // been asked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !asked_.empty(); }, kGuiTimeout.count()));
  // A later navigation that goes ahead shows that the vetoed one left no trace.
  Load(server_.Url("/after"));

  EXPECT_EQ(asked_, (std::vector<std::string>{vetoed, server_.Url("/after")}));
  // The server saw only `/after`. Together with the history check this shows the vetoed address
  // was never requested or recorded.
  EXPECT_EQ(RequestTargets(server_), std::vector<std::string>{"/after"});
  for (const QWebEngineHistoryItem& item : Viewer().history()->items()) {
    EXPECT_NE(item.url(), QUrl(QString::fromStdString(vetoed)));
  }
}

TEST_F(HtmlViewerTest, TrueOrNoValueLetsTheNavigationGoAhead) {
  // Both true and an empty optional must let the navigation through. Each row serves its own path,
  // so the last request target identifies this row's load.
  for (const std::optional<bool> answer : {std::optional<bool>(true), std::optional<bool>()}) {
    SCOPED_TRACE(answer ? "true" : "no value");
    const std::string target = answer ? "/true" : "/no-value";
    server_.Serve(target, HtmlPage("<title>page</title>"));
    asked_.clear();
    WatchNavigations([answer](const std::string&) { return answer; });

    Load(server_.Url(target));

    EXPECT_EQ(asked_, std::vector<std::string>{server_.Url(target)});
    EXPECT_EQ(RequestTargets(server_).back(), target);
  }
}

TEST_F(HtmlViewerTest, SetBrowserAddressNavigatesToTheAddressAsGiven) {
  const struct {
    const char* name;
    bool on_server;  // address and target are relative to the test server
    Text address;
    std::string target;
  } kRows[] = {
      {"GBK bytes", true, "/s?search=\xB5\xE7&id=1", "/s?search=%B5%E7&id=1"},
      {"space", true, "/a b.html", "/a%20b.html"},
      {"escapes", true, "/%41?x=%e4", "/A?x=%E4"},
      {"empty: a blank page", false, "", "about:blank"},
  };
  // Every navigation is vetoed, so nothing reaches the server (checked at the end). `asked_` then
  // shows only the address the browser would have requested: the GBK bytes and the space come out
  // percent-escaped, `%41` comes out as `A`, and `%e4` gets upper-case hex digits.
  WatchNavigations([](const std::string&) { return false; });
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    // The off-server row uses an empty base, so an empty address on its own must become
    // about:blank.
    const std::string base = row.on_server ? server_.Url("") : "";
    asked_.clear();

    SetBrowserAddress(Viewer(), ConcatText(Text(base), row.address));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked_.empty(); }, kGuiTimeout.count()));
    // Only the first event is compared, because the veto stops any further navigation for this
    // row.
    EXPECT_EQ(asked_.front(), base + row.target);
  }
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HtmlViewerTest, LinkToANewWindowOpensInTheView) {
  // With zero margin and a 400 px high block link, the click at (200, 200) is certain to land on
  // the `_blank` link.
  server_.Serve("/opener", ClickablePage("<body style='margin:0'><a href='/target' target='_blank' "
                                         "style='display:block;height:400px'>open</a></body>"));
  server_.Serve("/target", HtmlPage("<title>target</title>"));
  LoadClickable(server_.Url("/opener"));

  Click(Qt::LeftButton, QPoint(200, 200));

  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Viewer().url() == QUrl(QString::fromStdString(server_.Url("/target"))); },
      kGuiTimeout.count()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == QStringLiteral("target"); },
                              kGuiTimeout.count()));
  // The main window appears exactly once among the top-level widgets, and the target loaded in the
  // same view.
  EXPECT_EQ(QApplication::topLevelWidgets().count(&window_), 1);
}

TEST_F(HtmlViewerTest, ScriptPopUpWithoutAClickIsBlocked) {
  // window.open runs without any user gesture. The page title records whether it returned a
  // window.
  server_.Serve("/popup-opener",
                HtmlPage("<body><script>var w = window.open('/popup');"
                         "document.title = w ? 'opened' : 'blocked';</script></body>"));
  server_.Serve("/popup", HtmlPage("<title>advert</title>"));
  WatchNavigations([](const std::string&) { return std::nullopt; });
  Load(server_.Url("/popup-opener"));

  // Either title ends the wait, so an opened pop-up fails on the expectation below instead of
  // timing out.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Viewer().title() == "blocked" || Viewer().title() == "opened"; },
                      kGuiTimeout.count()));
  EXPECT_EQ(Viewer().title(), QStringLiteral("blocked"));
  // The hook was asked only about the opener, so the blocked pop-up never started a navigation.
  EXPECT_EQ(asked_, std::vector<std::string>{server_.Url("/popup-opener")});
  EXPECT_EQ(Viewer().url(), QUrl(QString::fromStdString(server_.Url("/popup-opener"))));
}

TEST_F(HtmlViewerTest, PropertiesShowTheAddressUnderThePointerReadyToCopy) {
  // The link fills the top 200 px, so (40, 100) is on the link and (500, 400) is on the page below
  // it.
  server_.Serve("/menu", ClickablePage("<body style='margin:0'>"
                                       "<a href='/film/1.html' style='display:block;height:200px'>"
                                       "film</a><p>text</p></body>"));
  LoadClickable(server_.Url("/menu"));
  const struct {
    const char* name;
    QPoint point;         // where the user right-clicks in the view
    const char* address;  // what the dialog shows, relative to the server
  } kRows[] = {
      {"on a link", QPoint(40, 100), "/film/1.html"},
      {"on the page", QPoint(500, 400), "/menu"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    Click(Qt::RightButton, row.point);
    QMenu* menu = OpenedMenu();
    ASSERT_NE(menu, nullptr);
    QAction* properties = nullptr;
    // The entry is found by its caption. If the caption appeared more than once, the last match
    // would be used.
    for (QAction* action : menu->actions()) {
      if (action->text() == QString::fromUtf8(HtmlViewer::kPropertiesCaption)) {
        properties = action;
      }
    }
    ASSERT_NE(properties, nullptr);
    // More than two entries shows the browser's standard entries are still offered beside the
    // added ones.
    EXPECT_GT(menu->actions().size(), 2) << "the standard entries are gone";
    properties->trigger();
    menu->close();

    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // The dialog is looked up as a child of the viewer whose object name equals the entry's
          // caption.
          dialog = Viewer().findChild<QDialog*>(QString::fromUtf8(HtmlViewer::kPropertiesCaption));
          return dialog != nullptr && dialog->isVisible();
        },
        kGuiTimeout.count()));
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text().toStdString(), server_.Url(row.address));
    EXPECT_TRUE(field->isReadOnly());
    // The whole address is preselected, so a single copy takes all of it.
    EXPECT_EQ(field->selectedText(), field->text());
    dialog->close();
    // The test waits until the dialog is gone, so the next row's lookup cannot find this row's
    // dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer().findChild<QDialog*>() == nullptr; },
                                kGuiTimeout.count()));
  }
}

// A page's own dialogs show a right-to-left override as an escape: the text reads in its order.
TEST_F(HtmlViewerTest, PageDialogsShowReorderingCharactersAsEscapes) {
  for (const char* call : {"alert", "confirm", "prompt"}) {
    SCOPED_TRACE(call);
    QStringList shown;
    // A page dialog runs its own modal loop, so a timer owned by the window polls for it. It
    // collects the text of the dialog's labels, dismisses the dialog with Esc, and deletes itself
    // once a dialog has been seen.
    auto* timer = new QTimer(&window_);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &shown] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr || !dialog->isVisible()) return;
      timer->deleteLater();
      for (const QLabel* label : dialog->findChildren<QLabel*>()) shown.append(label->text());
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    timer->start(kDialogPollMs);
    // The right-to-left override is written into the page as UTF-8. The expectation looks for
    // those three bytes percent-escaped between the surrounding words.
    server_.Serve("/dialog", HtmlPage(std::string("<script>") + call +
                                      "('Movie\u202E4pm.desktop'); document.title = 'done';"
                                      "</script>"));
    Load(server_.Url("/dialog"));
    // The script sets the title only after the dialog returns, so reaching `done` means the dialog
    // was shown and dismissed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == QStringLiteral("done"); },
                                kGuiTimeout.count()));
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Movie%E2%80%AE4pm.desktop")))
        << shown.join(u'\n').toStdString();
  }
}

// The key Z in the open menu converts the link under the pointer, or the page shown, as if its
// address had been typed into 编辑框1 and 转换 clicked. A link that is no web address
// (javascript:, magnet:, mailto:) cannot be converted: the page is offered instead.
TEST_F(HtmlViewerTest, ConvertEntriesConvertTheLinkOrThePage) {
  // The blocks stack as follows: the film link at 0–200 px, the javascript: link at 200–300,
  // magnet: at 300–400, mailto: at 400–500, then the text. Each row's point falls inside one of
  // them. The list variable gives the page its own single download entry.
  server_.Serve(
      "/list",
      ClickablePage("<body style='margin:0'>"
                    "<a href='/film/1.html' style='display:block;height:200px'>film</a>"
                    "<a href='javascript:void(0)' style='display:block;height:100px'>"
                    "下载地址1</a>"
                    "<a href='magnet:?xt=urn:btih:0123' style='display:block;height:100px'>"
                    "magnet</a>"
                    "<a href='mailto:a@example.invalid' style='display:block;height:100px'>"
                    "mail</a>"
                    "<p>text</p><script>var g_downUrlList=["
                    "\"ftp%3A%2F%2Fdl.example%2Fpage.mkv\"];</script></body>"));
  // The film page's reply closes the connection after sending, and its content converts to the
  // link row's result.
  server_.Serve("/film/1.html", test::Reply::Close(test::HttpResponse("200 OK", test::kFilmPage)));
  const struct {
    const char* name;
    QPoint point;
    const char* caption;
    const char* absent;   // the other convert entry
    const char* fetched;  // the request target of the action's fetch
    QString result;
  } kRows[] = {
      {"on a link", QPoint(40, 100), HtmlViewer::kConvertLinkCaption,
       HtmlViewer::kConvertPageCaption, "/film/1.html",
       QStringLiteral(u"ftp://dl.example/中文.mkv")},
      {"on a javascript: link", QPoint(40, 250), HtmlViewer::kConvertPageCaption,
       HtmlViewer::kConvertLinkCaption, "/list", QStringLiteral(u"ftp://dl.example/page.mkv")},
      {"on a magnet: link", QPoint(40, 350), HtmlViewer::kConvertPageCaption,
       HtmlViewer::kConvertLinkCaption, "/list", QStringLiteral(u"ftp://dl.example/page.mkv")},
      {"on a mailto: link", QPoint(40, 450), HtmlViewer::kConvertPageCaption,
       HtmlViewer::kConvertLinkCaption, "/list", QStringLiteral(u"ftp://dl.example/page.mkv")},
      {"on the page", QPoint(700, 525), HtmlViewer::kConvertPageCaption,
       HtmlViewer::kConvertLinkCaption, "/list", QStringLiteral(u"ftp://dl.example/page.mkv")},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    LoadClickable(server_.Url("/list"));
    // The count is taken after loading `/list`, so the search below skips that load and needs a
    // fresh fetch caused by the menu action.
    const std::size_t requests_before = server_.Requests().size();
    Click(Qt::RightButton, row.point);
    QMenu* menu = OpenedMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    const auto shows = [&](const char* caption) {
      return std::any_of(entries.begin(), entries.end(), [&](QAction* entry) {
        return entry->text() == QString::fromUtf8(caption);
      });
    };
    EXPECT_TRUE(shows(row.caption));
    EXPECT_FALSE(shows(row.absent));
    window_.ResultBox().clear();  // several rows give the same result
    // The spy catches the result box's change that the conversion causes after the clear above.
    QSignalSpy result_changed(&window_.ResultBox(), &QLineEdit::textChanged);

    QTest::keyClick(menu, Qt::Key_Z);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !result_changed.isEmpty(); }, kGuiTimeout.count()));
    EXPECT_EQ(window_.ResultBox().text(), row.result);
    const std::vector<std::string> targets = RequestTargets(server_);
    // The search starts at `requests_before`, so only requests made after this row's right-click
    // can match the expected fetch.
    EXPECT_NE(std::find(targets.begin() + static_cast<std::ptrdiff_t>(requests_before),
                        targets.end(), row.fetched),
              targets.end());
  }
}

}  // namespace
}  // namespace veltrano
