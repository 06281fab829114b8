// The result box's menu through the real window: pages converted from 127.0.0.1 as a user types
// and clicks, the menu opened with a right click, its entries chosen by their keys and clicks.
// The browser's own loads are vetoed, so the server sees only the action's fetch.
#include "shell/menus/result_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "shell/controls/control_access.h"
#include "shell/controls/controls.h"
#include "shell/menus/edit_box_menu.h"
#include "tests/support/film_page.h"
#include "tests/support/http_server.h"
#include "tests/support/list_page.h"
#include "tests/support/shown_window.h"
#include "tests/support/x_clipboard.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::HttpResponse;
using test::kGuiTimeout;
using test::ListPage;
using test::Reply;
using test::XClipboard;

using Entries = std::vector<std::pair<std::string, bool>>;

// The captions of `menu`'s entries as they show (UTF-8), and whether each is enabled.
Entries Shown(const QMenu& menu) {
  Entries shown;
  for (const QAction* action : menu.actions()) {
    // iconText: the caption as shown, "&&" as "&"
    shown.emplace_back(action->iconText().toStdString(), action->isEnabled());
  }
  return shown;
}

class ResultMenuTest : public test::ShownWindowTest {
 protected:
  void SetUp() override {
    test::ShownWindowTest::SetUp();
    ASSERT_TRUE(WaitForStartPage());
    window_.Browser().SetAboutToNavigateHandler([]() -> std::optional<bool> { return false; });
  }

  // Types the page's address into 编辑框1 and clicks 转换; the action ends inside the click.
  void Convert(const std::string& target) {
    QLineEdit& box = Box("编辑框1");
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    TypeText(&box, QString::fromStdString(server_.Url(target)));
    QTest::mouseClick(qobject_cast<QPushButton*>(Control("按钮1")), Qt::LeftButton);
  }

  // Presses `key` in the open `menu` and returns the submenu named `name` once it shows.
  static QMenu* OpenSubmenu(QMenu& menu, Qt::Key key, const char* name) {
    QTest::keyClick(&menu, key);
    QMenu* submenu = menu.findChild<QMenu*>(QString::fromUtf8(name));
    if (submenu == nullptr ||
        !QTest::qWaitFor([&] { return submenu->isVisible(); }, kGuiTimeout.count())) {
      return nullptr;
    }
    return submenu;
  }

  // Clicks the menu's entry at `index`, as the pointer would.
  static void Choose(QMenu& menu, qsizetype index) {
    const QPoint at = menu.actionGeometry(menu.actions().at(index)).center();
    QTest::mouseMove(&menu, at);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, at);
  }

  Text PageAddress() { return GetEditText(Box("编辑框1")); }
  Text Result() { return GetEditText(Box("编辑框2")); }

  test::HttpServer server_;
};

// 电影 is B5 E7 D3 B0, 中文 D6 D0 CE C4 and 片 C6 AC in GBK.
constexpr const char* kSpacedEntry =
    "ftp%3A%2F%2Fdy%3Ady%40127.0.0.1%3A2121%2F%5B%B5%E7%D3%B0%5D%D6%D0%CE%C4%20%C6%AC.rmvb";

TEST_F(ResultMenuTest, CopyDownloadAddressGivesThePercentEncodedBytes) {
  server_.Serve("/film/1.html", ListPage({kSpacedEntry}));
  Convert("/film/1.html");
  ASSERT_EQ(Result(),
            Text("ftp://dy:dy@127.0.0.1:2121/[\xB5\xE7\xD3\xB0]\xD6\xD0\xCE\xC4 \xC6\xAC.rmvb"));

  const struct {
    const char* box;
    const char* copied;
  } kRows[] = {
      {"编辑框2", "ftp://dy:dy@127.0.0.1:2121/[%B5%E7%D3%B0]%D6%D0%CE%C4%20%C6%AC.rmvb"},
      {"编辑框1", kSpacedEntry},  // already percent-encoded: copied as it stands
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.box);
    QApplication::clipboard()->setText(u"stale"_s);
    QMenu* menu = OpenBoxMenu(row.box);
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_E);  // the entry's accelerator
    EXPECT_EQ(XClipboard(), row.copied);
  }

  // Ctrl+C on a selection still copies the text as shown.
  Box("编辑框2").setFocus();
  Box("编辑框2").selectAll();
  QTest::keyClick(&Box("编辑框2"), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(XClipboard(), "ftp://dy:dy@127.0.0.1:2121/[电影]中文 片.rmvb");
}

TEST_F(ResultMenuTest, EveryAddressOfTheListIsChosenIntoBothBoxes) {
  const std::vector<std::string> entries = {
      "ftp%3A%2F%2Fdl.example%2F%D6%D0%CE%C4%20CD1.mkv",
      "http%3A%2F%2Fdl.example%2Fget%3Fa%3D1%26b%3D2",
      "ftp%3A%2F%2Fdl.example%2F%D6%D0%CE%C4%20CD3.mkv",
  };
  server_.Serve("/film/1.html", ListPage(entries));
  Convert("/film/1.html");
  ASSERT_EQ(PageAddress(), Text(entries[0]));  // the action's own result is the first entry

  QMenu* menu = OpenBoxMenu("编辑框2");
  ASSERT_NE(menu, nullptr);
  QMenu* every = OpenSubmenu(*menu, Qt::Key_A, kEveryAddressName);
  ASSERT_NE(every, nullptr);
  EXPECT_EQ(Shown(*every), (Entries{
                               {"ftp://dl.example/中文 CD1.mkv", true},
                               {"http://dl.example/get?a=1&b=2", true},
                               {"ftp://dl.example/中文 CD3.mkv", true},
                               {"", true},  // the separator
                               {"复制全部下载地址(C)", true},
                               {"", true},  // then the entry that hands them all to aria2
                               {"全部用 aria2 下载(L)", true},
                           }));
  Choose(*every, 2);
  EXPECT_EQ(PageAddress(), Text(entries[2]));
  EXPECT_EQ(Result(), Text("ftp://dl.example/\xD6\xD0\xCE\xC4 CD3.mkv"));
  EXPECT_EQ(server_.Requests().size(), 1u);  // the list came with the action's own fetch
}

// Every entry, as 复制下载地址 copies it, one a line: a download program's list of addresses. Also
// the entries past the hundred the menu lists.
TEST_F(ResultMenuTest, CopyEveryAddressGivesEachEntryOnALine) {
  std::vector<std::string> entries = {kSpacedEntry,
                                      "http%3A%2F%2Fdl.example%2Fget%3Fa%3D1%26b%3D2"};
  std::string copied =
      "ftp://dy:dy@127.0.0.1:2121/[%B5%E7%D3%B0]%D6%D0%CE%C4%20%C6%AC.rmvb\n"
      "http://dl.example/get?a=1&b=2\n";
  for (int i = 0; i < 101; ++i) {
    entries.push_back("ftp%3A%2F%2Fdl.example%2F" + std::to_string(i) + ".mkv");
    copied += "ftp://dl.example/" + std::to_string(i) + ".mkv\n";
  }
  server_.Serve("/film/1.html", ListPage(entries));
  Convert("/film/1.html");
  QApplication::clipboard()->setText(u"stale"_s);

  QMenu* menu = OpenBoxMenu("编辑框2");
  ASSERT_NE(menu, nullptr);
  QMenu* every = OpenSubmenu(*menu, Qt::Key_A, kEveryAddressName);
  ASSERT_NE(every, nullptr);
  QTest::keyClick(every, Qt::Key_C);  // the entry's accelerator

  EXPECT_EQ(XClipboard(), copied);
}

// An entry that spells a right-to-left override or a line separator shows them as escapes, in the
// box and in the menu, so the address reads in its true order; the box keeps the exact bytes.
TEST_F(ResultMenuTest, ReorderingCharactersShowAsEscapesWhileTheBoxKeepsItsBytes) {
  const struct {
    const char* name;
    std::string entry;
    Text decoded;
    const char* shown;
  } kRows[] = {
      {"right-to-left override", "ftp%3A%2F%2Fevil%2F%E2%80%AEvkm.exe",
       "ftp://evil/\xE2\x80\xAEvkm.exe", "ftp://evil/%E2%80%AEvkm.exe"},
      {"line separator", "ftp%3A%2F%2Fa%2Fb%E2%80%A8c.mkv",
       "ftp://a/b\xE2\x80\xA8"
       "c.mkv",
       "ftp://a/b%E2%80%A8c.mkv"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    server_.Serve("/film/1.html", ListPage({row.entry, row.entry}));
    Convert("/film/1.html");
    EXPECT_EQ(Result(), row.decoded);
    EXPECT_EQ(Box("编辑框2").text().toStdString(), row.shown);

    QMenu* menu = OpenBoxMenu("编辑框2");
    ASSERT_NE(menu, nullptr);
    QMenu* every = OpenSubmenu(*menu, Qt::Key_A, kEveryAddressName);
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(Shown(*every), (Entries{{row.shown, true},
                                      {row.shown, true},
                                      {"", true},  // the separator
                                      {"复制全部下载地址(C)", true},
                                      {"", true},
                                      {"全部用 aria2 下载(L)", true}}));
    every->close();
    menu->close();
  }
}

TEST_F(ResultMenuTest, EveryAddressListsAtMostAHundred) {
  const struct {
    const char* name;
    std::size_t count;
    std::string padding;  // before each entry's number: a long one fills the list
    std::size_t listed;   // 0: no submenu
    bool more;
  } kRows[] = {
      {"one entry", 1, "", 0, false},
      {"a hundred", 100, "", 100, false},
      {"a hundred and one", 101, "", 100, true},
      // Only the list's first MiB is read: 17 of these 60 KB entries.
      {"longer than the part read", 20, std::string(60000, 'a'), 17, true},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < row.count; ++i) {
      entries.push_back("ftp%3A%2F%2Fdl.example%2F" + row.padding + std::to_string(i) + ".mkv");
    }
    server_.Serve("/film/list.html", ListPage(entries));
    Convert("/film/list.html");
    ASSERT_EQ(PageAddress(), Text(entries[0]));
    QMenu* menu = OpenBoxMenu("编辑框2");
    ASSERT_NE(menu, nullptr);
    QMenu* every = menu->findChild<QMenu*>(QString::fromUtf8(kEveryAddressName));
    if (row.listed == 0) {
      EXPECT_EQ(every, nullptr);
    } else {
      ASSERT_NE(every, nullptr);
      const Entries shown = Shown(*every);
      // The listed entries, the "…" line when there are more, a separator and
      // 复制全部下载地址, another separator and 全部用 aria2 下载.
      ASSERT_EQ(shown.size(), row.listed + (row.more ? 1 : 0) + 4);
      EXPECT_TRUE(shown.front().first.starts_with("ftp://dl.example/")) << shown.front().first;
      // However long the addresses, the menu fits on the screen.
      EXPECT_LE(every->sizeHint().width(), window_.screen()->geometry().width());
      if (row.more) {
        EXPECT_EQ(shown[row.listed], std::make_pair(std::string(kMoreCaption), false));
      }
    }
    menu->close();
  }
}

TEST_F(ResultMenuTest, RecentConversionsPutAnOlderPairBack) {
  QMenu* menu = OpenBoxMenu("编辑框2");
  ASSERT_NE(menu, nullptr);
  QMenu* recent = menu->findChild<QMenu*>(QString::fromUtf8(kRecentConversionsName));
  ASSERT_NE(recent, nullptr);
  EXPECT_FALSE(recent->menuAction()->isEnabled());  // nothing converted yet
  menu->close();

  server_.Serve("/film/1.html", Reply::Close(HttpResponse("200 OK", test::kFilmPage)));
  server_.Serve("/film/2.html", ListPage({"ftp%3A%2F%2Fdl.example%2Fb.mkv"}));
  server_.Serve("/plain", Reply::Close(HttpResponse("200 OK", "<html>no list</html>")));
  Convert("/film/1.html");
  Convert("/plain");  // gave no address: not kept
  Convert("/film/2.html");
  ASSERT_EQ(Result(), Text("ftp://dl.example/b.mkv"));

  menu = OpenBoxMenu("编辑框2");
  ASSERT_NE(menu, nullptr);
  recent = OpenSubmenu(*menu, Qt::Key_H, kRecentConversionsName);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(Shown(*recent),
            (Entries{
                {server_.Url("/film/2.html") + " → ftp://dl.example/b.mkv", true},
                {server_.Url("/film/1.html") + " → ftp://dl.example/中文.mkv", true},
            }));
  Choose(*recent, 1);
  EXPECT_EQ(PageAddress(), Text(server_.Url("/film/1.html")));
  EXPECT_EQ(Result(), Text("ftp://dl.example/\xD6\xD0\xCE\xC4.mkv"));
}

}  // namespace
}  // namespace veltrano
