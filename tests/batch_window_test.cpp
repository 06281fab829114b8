// The batch conversion through the real window: a category page served from 127.0.0.1 is loaded
// into the browser, 转换本页所有链接 is chosen from its context menu by its key, and the batch
// window is driven by its keys and clicks as a user would. The batch's fetches are told from the
// browser's requests by the fetch's User-Agent.
#include "shell/batch/batch_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extract/fetch/fetch.h"
#include "shell/aria2/aria2_downloads.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/settings/settings.h"
#include "tests/support/browser_page.h"
#include "tests/support/list_page.h"
#include "tests/support/loopback_programs.h"
#include "tests/support/x_clipboard.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace std::chrono_literals;
using test::HttpServer;
using test::kGuiTimeout;
using test::ListPage;
using test::Reply;

// Where the category pages below leave the view empty: a right-click there is on the page.
constexpr QPoint kEmptySpot{800, 400};
// 中文 is D6 D0 CE C4 in GBK.
constexpr const char* kGbkEntry = "ftp%3A%2F%2Fdl.example%2F%D6%D0%CE%C4.mkv";

// The batch's own fetches among `server`'s requests, not the browser's.
std::size_t BatchRequests(const HttpServer& server) {
  const std::vector<std::string> heads = server.Requests();
  return static_cast<std::size_t>(std::count_if(heads.begin(), heads.end(), [](const auto& head) {
    return head.find(kUserAgent) != std::string::npos;
  }));
}

// A category page with `links` (HTML) in a narrow column, and a script that adds `late_link`
// after the load; it titles itself "ready" once it has drawn that link and takes clicks.
std::string CategoryPage(const std::string& links, const std::string& late_link = "") {
  return "<html><body style='margin:0'><div id='links' style='width:300px'>" + links +
         "</div><script>addEventListener('load', () => setTimeout(() => {"
         "document.getElementById('links').insertAdjacentHTML('beforeend', '" +
         late_link +
         "');"
         "requestAnimationFrame(() => requestAnimationFrame(() => document.title = 'ready'));"
         "}, 0));</script></body></html>";
}

std::string Anchor(const std::string& href, const std::string& text) {
  return "<a href=\"" + href + "\">" + text + "</a> ";
}

class BatchWindowTest : public test::BrowserTest {
 protected:
  // Loads the category page served at `path` and waits until it takes clicks.
  void LoadCategory(const char* path) {
    Load(server_.Url(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == QStringLiteral("ready"); },
                                kGuiTimeout.count()));
  }

  // Right-clicks the page where no link is and presses L, the key of 转换本页所有链接.
  void ChooseConvertEveryLink() {
    Click(Qt::RightButton, kEmptySpot);
    QMenu* menu = OpenedMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_L);
  }

  // Chooses 转换本页所有链接 and returns the batch window once it shows, active, with its rows.
  BatchWindow* OpenBatch() {
    ChooseConvertEveryLink();
    BatchWindow* batch = ShownChild<BatchWindow>();
    if (batch == nullptr || !QTest::qWaitFor([&] { return batch->LinksRead(); },
                                             kGuiTimeout.count())) {
      return nullptr;
    }
    return batch;
  }

  // Presses `key` in the batch window, as the keyboard would: to its focused widget, shortcuts
  // and mnemonics first.
  static void Press(BatchWindow& batch, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = batch.focusWidget();
    QTest::keyClick(focused != nullptr ? focused : &batch, key, modifiers);
  }

  static bool WaitUntilEnded(const BatchWindow& batch) {
    return QTest::qWaitFor([&] { return !batch.Running(); }, kGuiTimeout.count());
  }

  static QTableWidget& Table(BatchWindow& batch) {
    return *batch.findChild<QTableWidget*>(QString::fromUtf8(BatchWindow::kTableName));
  }
  static QString Status(BatchWindow& batch) {
    return batch.findChild<QLabel*>(QString::fromUtf8(BatchWindow::kStatusName))->text();
  }
  static QProgressBar& Progress(BatchWindow& batch) { return *batch.findChild<QProgressBar*>(); }
  static QPushButton& Button(BatchWindow& batch, const char* caption) {
    for (QPushButton* button : batch.findChildren<QPushButton*>()) {
      if (button->text() == QString::fromUtf8(caption)) return *button;
    }
    throw std::logic_error(caption);
  }
  // Serves film pages /film/0.html ... that answer after `delay`, each with its own address
  // ftp://dl.example/N.mkv, and returns the anchors of a category page linking them, "片 N".
  std::string ServeSlowFilms(int films, std::chrono::milliseconds delay) {
    std::string links;
    for (int film = 0; film < films; ++film) {
      const std::string path = "/film/" + std::to_string(film) + ".html";
      links += Anchor(path, "片 " + std::to_string(film));
      server_.Serve(path, ListPage({"ftp%3A%2F%2Fdl.example%2F" + std::to_string(film) + ".mkv"})
                              .After(delay));
    }
    return links;
  }

  // Moves to `row` and flips its tick with Space, as the keyboard does.
  static void ToggleTick(BatchWindow& batch, int row) {
    QTableWidget& table = Table(batch);
    table.setFocus();
    table.setCurrentCell(row, BatchWindow::kTextColumn);
    QTest::keyClick(&table, Qt::Key_Space);
  }
  static std::vector<bool> Ticks(BatchWindow& batch) {
    QTableWidget& table = Table(batch);
    std::vector<bool> ticks;
    for (int row = 0; row < table.rowCount(); ++row) {
      ticks.push_back(table.item(row, BatchWindow::kTextColumn)->checkState() == Qt::Checked);
    }
    return ticks;
  }
  // Presses Alt and `key` and waits until the status line changed.
  static bool PressAndWaitForWord(BatchWindow& batch, Qt::Key key) {
    const QString before = Status(batch);
    Press(batch, key, Qt::AltModifier);
    return QTest::qWaitFor([&] { return Status(batch) != before; }, kGuiTimeout.count());
  }
  // How many of the batch's requests `server` got for `path`.
  static std::size_t BatchRequestsFor(const HttpServer& server, const std::string& path) {
    const std::vector<std::string> heads = server.Requests();
    return static_cast<std::size_t>(
        std::count_if(heads.begin(), heads.end(), [&](const auto& head) {
          return head.starts_with("GET " + path + " ") &&
                 head.find(kUserAgent) != std::string::npos;
        }));
  }

  // Whether one of the window's labels shows `text`.
  static bool ShowsLabel(BatchWindow& batch, const QString& text) {
    const QList<QLabel*> labels = batch.findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(),
                       [&](const QLabel* label) { return label->text() == text; });
  }
};

// The category page of the list: film pages (one with several entries, one in GBK),
// pages without a list, duplicates, a fragment, another host's link, a javascript: link, a link
// added after the load and one behind a cookie gate the browser has passed. 30 links, 26 kept.
TEST_F(BatchWindowTest, ConvertsEveryLinkOfThePageInOrderAndHandsTheAddressesOn) {
  HttpServer other_host;
  std::string links =
      Anchor("/film/1.html", "电影 1") + Anchor("/film/2.html", "电影 2") +
      Anchor("/nolist.html", "没有列表") + Anchor("/missing.html", "不存在") +
      Anchor("/film/1.html", "重复") + Anchor("/film/3.html#part", "第三部") +
      Anchor("/film/3.html", "第三部又一次") +
      Anchor("http://localhost:" + std::to_string(server_.port()) + "/film/4.html", "别的主机") +
      Anchor("javascript:void(0)", "脚本") + Anchor("/gate.html", "会员");
  struct Row {
    std::string text;
    std::string path;
    QString shown;
    QString count;
  };
  std::vector<Row> expected = {
      {"电影 1", "/film/1.html", QStringLiteral(u"ftp://dl.example/中文.mkv"), ""},
      {"电影 2", "/film/2.html", "ftp://dl.example/cd1.mkv", "3"},
      {"没有列表", "/nolist.html", QStringLiteral(u"没有下载地址"), ""},
      {"不存在", "/missing.html", QStringLiteral(u"没有下载地址（HTTP 404）"), ""},
      {"第三部", "/film/3.html", "ftp://dl.example/3.mkv", ""},
      {"会员", "/gate.html", "ftp://dl.example/gate.mkv", ""},
  };
  std::string first_lines =
      "ftp://dl.example/%D6%D0%CE%C4.mkv\nftp://dl.example/cd1.mkv\n"
      "ftp://dl.example/3.mkv\nftp://dl.example/gate.mkv\n";
  std::string every_line =
      "ftp://dl.example/%D6%D0%CE%C4.mkv\nftp://dl.example/cd1.mkv\n"
      "ftp://dl.example/cd2.mkv\nftp://dl.example/cd3.mkv\n"
      "ftp://dl.example/3.mkv\nftp://dl.example/gate.mkv\n";
  for (int film = 10; film < 29; ++film) {
    const std::string path = "/film/" + std::to_string(film) + ".html";
    const std::string address = "ftp://dl.example/" + std::to_string(film) + ".mkv";
    links += Anchor(path, "片 " + std::to_string(film));
    server_.Serve(path, ListPage({"ftp%3A%2F%2Fdl.example%2F" + std::to_string(film) + ".mkv"}));
    expected.push_back({"片 " + std::to_string(film), path, QString::fromStdString(address), ""});
    first_lines += address + "\n";
    every_line += address + "\n";
  }
  expected.push_back({"后来的电影", "/film/late.html", "ftp://dl.example/late.mkv", ""});
  first_lines += "ftp://dl.example/late.mkv\n";
  every_line += "ftp://dl.example/late.mkv\n";

  server_.Serve("/category.html",
                Reply::Close(test::HttpResponse(
                    "200 OK", CategoryPage(links, Anchor("/film/late.html", "后来的电影")),
                    "Content-Type: text/html; charset=utf-8\r\n"
                    "Set-Cookie: gate=open; Path=/; HttpOnly\r\n")));
  server_.Serve("/film/1.html", ListPage({kGbkEntry}));
  server_.Serve("/film/2.html",
                ListPage({"ftp%3A%2F%2Fdl.example%2Fcd1.mkv", "ftp%3A%2F%2Fdl.example%2Fcd2.mkv",
                          "ftp%3A%2F%2Fdl.example%2Fcd3.mkv"}));
  server_.Serve("/film/3.html", ListPage({"ftp%3A%2F%2Fdl.example%2F3.mkv"}));
  server_.Serve("/film/late.html", ListPage({"ftp%3A%2F%2Fdl.example%2Flate.mkv"}));
  server_.Serve("/nolist.html", test::HtmlPage("<p>no list here</p>"));
  server_.Serve("/gate.html", test::HtmlPage("<p>members only</p>"));
  server_.ServeWhenRequestHas("/gate.html", "gate=open",
                              ListPage({"ftp%3A%2F%2Fdl.example%2Fgate.mkv"}));
  ASSERT_NO_FATAL_FAILURE(LoadCategory("/category.html"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<std::string> lines = window_.BrowserCookies().CookieLines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.find("\tgate\topen") != std::string::npos;
        });
      },
      kGuiTimeout.count()));

  BatchWindow* batch = OpenBatch();
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->windowTitle(), QStringLiteral(u"批量转换"));
  EXPECT_TRUE(ShowsLabel(*batch, QStringLiteral(u"共 26 个链接")));
  QTableWidget& table = Table(*batch);
  ASSERT_EQ(table.rowCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(BatchRequests(server_), 0u) << "nothing is fetched before 开始";

  Press(*batch, Qt::Key_Return);  // 开始 has the focus
  ASSERT_TRUE(WaitUntilEnded(*batch));

  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Row& row = expected[i];
    SCOPED_TRACE(row.path);
    const int r = static_cast<int>(i);
    EXPECT_EQ(table.item(r, BatchWindow::kTextColumn)->text().toStdString(), row.text);
    EXPECT_EQ(table.item(r, BatchWindow::kPageColumn)->text().toStdString(), server_.Url(row.path));
    EXPECT_EQ(table.item(r, BatchWindow::kResultColumn)->text(), row.shown);
    EXPECT_EQ(table.item(r, BatchWindow::kCountColumn)->text(), row.count);
  }
  EXPECT_EQ(Progress(*batch).text(), QStringLiteral("26 / 26"));
  EXPECT_EQ(BatchRequests(server_), expected.size());

  // 包括全部条目 is ticked, a row having several entries. 复制全部下载地址 by Alt+C, then again
  // without 包括全部条目 (Alt+E). A mnemonic clicks its button a moment later, as a pressed
  // button shows itself pressed first.
  auto& every_entry = *batch->findChild<QCheckBox*>();
  EXPECT_TRUE(every_entry.isChecked());
  const auto copy = [&] {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Press(*batch, Qt::Key_C, Qt::AltModifier);
    return QTest::qWaitFor(
        [&] { return QGuiApplication::clipboard()->text() != QStringLiteral("before"); },
        kGuiTimeout.count());
  };
  ASSERT_TRUE(copy());
  EXPECT_EQ(test::XClipboard(), every_line);
  EXPECT_EQ(Status(*batch), QStringLiteral(u"已复制 %1 个下载地址。")
                                .arg(std::count(every_line.begin(), every_line.end(), '\n')));
  Press(*batch, Qt::Key_E, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !every_entry.isChecked(); }, kGuiTimeout.count()));
  ASSERT_TRUE(copy());
  EXPECT_EQ(test::XClipboard(), first_lines);
  Press(*batch, Qt::Key_E, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return every_entry.isChecked(); }, kGuiTimeout.count()));

  // 保存为文本 by Alt+F: the file picked in the dialog gets the same lines.
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("addresses.txt"));
  Press(*batch, Qt::Key_F, Qt::AltModifier);
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dialog = batch->findChild<QFileDialog*>(QString::fromUtf8(BatchWindow::kSaveDialogName));
        return dialog != nullptr && dialog->isVisible();
      },
      kGuiTimeout.count()));
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  // Set, not typed: typing would open the name completer's popup, which takes the Enter.
  name->setText(path);
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, kGuiTimeout.count()));
  std::ifstream saved(path.toStdString(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), every_line);

  // 取消选择无列表的 (Alt+N) unticks the pages without a list, the missing one included; 反选
  // (Alt+I) flips every tick.
  std::vector<bool> ticks(expected.size(), true);
  ticks[2] = ticks[3] = false;
  Press(*batch, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks(*batch) == ticks; }, kGuiTimeout.count()));
  ticks.flip();
  Press(*batch, Qt::Key_I, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks(*batch) == ticks; }, kGuiTimeout.count()));

  // A double-click on a row puts its page address and result into 编辑框1 and 编辑框2.
  const QRect second_row = table.visualItemRect(table.item(1, BatchWindow::kTextColumn));
  // The first click of the two, then the second, which arrives as the double-click.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, second_row.center());
  QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, second_row.center());
  EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text(server_.Url("/film/2.html")));
  EXPECT_EQ(GetEditText(window_.ResultBox()), Text("ftp://dl.example/cd1.mkv"));

  // Esc closes the window once the batch has ended.
  const QPointer<BatchWindow> watched(batch);
  ASSERT_TRUE(QTest::qWaitForWindowActive(batch));
  Press(*batch, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, kGuiTimeout.count()));
}

// Pages that answer slowly, so the batch is still running at its tenth row: 取消, by the button
// or by Esc, ends it within a second, and no request starts after that.
TEST_F(BatchWindowTest, CancelAtTheTenthRowStopsTheRequests) {
  constexpr int kFilms = 30;
  const std::string links = ServeSlowFilms(kFilms, 200ms);
  server_.Serve("/category.html", test::HtmlPage(CategoryPage(links)));
  const struct {
    const char* name;
    bool by_key;
  } kRows[] = {{"取消", false}, {"Esc", true}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(LoadCategory("/category.html"));
    const std::size_t before = BatchRequests(server_);
    BatchWindow* batch = OpenBatch();
    ASSERT_NE(batch, nullptr);
    Press(*batch, Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Progress(*batch).value() >= 10; }, kGuiTimeout.count()));

    QElapsedTimer clock;
    clock.start();
    if (row.by_key) {
      Press(*batch, Qt::Key_Escape);
    } else {
      QTest::mouseClick(&Button(*batch, BatchWindow::kCancelCaption), Qt::LeftButton);
    }
    ASSERT_TRUE(WaitUntilEnded(*batch));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(batch->isVisible()) << "Esc during a batch cancels, it does not close";
    const std::size_t sent = BatchRequests(server_) - before;
    EXPECT_LT(sent, static_cast<std::size_t>(kFilms));
    EXPECT_EQ(Table(*batch).item(kFilms - 1, BatchWindow::kResultColumn)->text(),
              QStringLiteral(u"已取消"));

    QTest::qWait(1000);  // the period the check is about: nothing may start in it
    EXPECT_EQ(BatchRequests(server_) - before, sent);
    batch->close();
  }
}

// A batch holds no input of the main window: its Convert works meanwhile, and a second batch is
// refused with a word while the first runs; the batch window closes with the main window.
// 全部发送到 aria2 hands the ticked rows' addresses to aria2 in one call, each with its film page
// as referer, and the files arrive under their names; an unticked row is neither sent nor copied.
TEST_F(BatchWindowTest, SendsAndCopiesOnlyTheTickedRows) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const test::Aria2Daemon aria2(QStringLiteral("batch-secret"), folder.path());
  ASSERT_TRUE(aria2.ok());
  // With 保存浏览数据 on, the rows aria2 took are marked 已发送.
  SettingsValues values{{}, aria2.RpcAddress(), QStringLiteral("batch-secret"), folder.path()};
  values.keep_browsing_data = true;
  window_.UserSettings().Change(values);
  const struct {
    std::string page;
    std::string file;
    std::string bytes;
    bool ticked;
  } kFilms[] = {{"/film/a.html", "/files/a.mkv", "first film", true},
                {"/film/b.html", "/files/b.mkv", "second film", false},
                {"/film/c.html", "/files/c.mkv", "third film", true}};
  std::string links;
  for (const auto& film : kFilms) {
    links += Anchor(film.page, film.page);
    server_.Serve(film.file, Reply::Close(test::HttpResponse("200 OK", film.bytes)));
    server_.Serve(film.page, ListPage({"http%3A%2F%2F127.0.0.1%3A" +
                                       std::to_string(server_.port()) + film.file}));
  }
  server_.Serve("/category.html", test::HtmlPage(CategoryPage(links)));
  ASSERT_NO_FATAL_FAILURE(LoadCategory("/category.html"));
  BatchWindow* batch = OpenBatch();
  ASSERT_NE(batch, nullptr);
  Press(*batch, Qt::Key_Return);
  ASSERT_TRUE(WaitUntilEnded(*batch));

  ToggleTick(*batch, 1);
  ASSERT_EQ(Ticks(*batch), (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(PressAndWaitForWord(*batch, Qt::Key_C));
  const std::string files = "http://127.0.0.1:" + std::to_string(server_.port()) + "/files/";
  EXPECT_EQ(test::XClipboard(), files + "a.mkv\n" + files + "c.mkv\n");

  ASSERT_TRUE(PressAndWaitForWord(*batch, Qt::Key_W));
  EXPECT_EQ(Status(*batch), QStringLiteral(u"已发送 2 个到 aria2"));
  for (int film = 0; film < 3; ++film) {
    const QTableWidgetItem* result = Table(*batch).item(film, BatchWindow::kResultColumn);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return result->text().endsWith(QString::fromUtf8(kSentMark)) == kFilms[film].ticked; },
        kGuiTimeout.count()))
        << result->text().toStdString();
  }
  for (const auto& film : kFilms) {
    if (!film.ticked) continue;
    const std::string path = folder.path().toStdString() + film.file.substr(6);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return test::FileContent(path) == film.bytes; }, kGuiTimeout.count()))
        << path;
  }
  for (const auto& film : kFilms) {
    const std::vector<std::string> heads = server_.Requests();
    EXPECT_EQ(std::any_of(heads.begin(), heads.end(),
                          [&](const std::string& head) {
                            return head.starts_with("GET " + film.file) &&
                                   head.find("Referer: " + server_.Url(film.page) + "\r\n") !=
                                       std::string::npos;
                          }),
              film.ticked)
        << film.file;
  }
  window_.UserSettings().Change({});
}

TEST_F(BatchWindowTest, MainWindowConvertsWhileABatchRuns) {
  const std::string links = ServeSlowFilms(8, 3s);
  server_.Serve("/category.html", test::HtmlPage(CategoryPage(links)));
  server_.Serve("/single.html", ListPage({"ftp%3A%2F%2Fdl.example%2Fsingle.mkv"}));
  ASSERT_NO_FATAL_FAILURE(LoadCategory("/category.html"));
  BatchWindow* batch = OpenBatch();
  ASSERT_NE(batch, nullptr);
  Press(*batch, Qt::Key_Return);
  ASSERT_TRUE(batch->Running());

  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  SetEditText(window_.PageAddressBox(), Text(server_.Url("/single.html")));
  // The browser is kept on the category page: only the action's own fetch matters here.
  Viewer().SetAboutToNavigateHandler([]() -> std::optional<bool> { return false; });
  QTest::mouseClick(&window_.ConvertButton(), Qt::LeftButton);
  EXPECT_EQ(window_.ResultBox().text(), QStringLiteral("ftp://dl.example/single.mkv"));
  EXPECT_TRUE(batch->Running());

  ASSERT_NO_FATAL_FAILURE(ChooseConvertEveryLink());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Status(*batch).isEmpty(); }, kGuiTimeout.count()));
  EXPECT_EQ(window_.findChildren<BatchWindow*>().size(), 1);
  EXPECT_TRUE(batch->Running());

  // Closing the main window closes a running batch's window too, which cancels the batch: the
  // window goes at once.
  const QPointer<BatchWindow> watched(batch);
  QElapsedTimer clock;
  clock.start();
  window_.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, kGuiTimeout.count()));
  EXPECT_LT(clock.elapsed(), 1000);
}

// 取消 part-way leaves rows without a result: 开始 reads 继续 then, and converts those rows only,
// never again a page that already gave its row.
TEST_F(BatchWindowTest, ContinueAfterACancelConvertsOnlyTheRest) {
  constexpr int kFilms = 16;
  const std::string links = ServeSlowFilms(kFilms, 200ms);
  server_.Serve("/category.html", test::HtmlPage(CategoryPage(links)));
  ASSERT_NO_FATAL_FAILURE(LoadCategory("/category.html"));
  BatchWindow* batch = OpenBatch();
  ASSERT_NE(batch, nullptr);
  Press(*batch, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Progress(*batch).value() >= 4; }, kGuiTimeout.count()));
  Press(*batch, Qt::Key_Escape);
  ASSERT_TRUE(WaitUntilEnded(*batch));

  QTableWidget& table = Table(*batch);
  std::vector<std::string> done;
  for (int film = 0; film < kFilms; ++film) {
    if (table.item(film, BatchWindow::kResultColumn)->text().startsWith(u"ftp://")) {
      done.push_back("/film/" + std::to_string(film) + ".html");
    }
  }
  ASSERT_GE(done.size(), 4u);
  ASSERT_LT(done.size(), static_cast<std::size_t>(kFilms));
  QPushButton& start = Button(*batch, BatchWindow::kContinueCaption);
  EXPECT_TRUE(start.isEnabled());

  Press(*batch, Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return batch->Running(); }, kGuiTimeout.count()));
  ASSERT_TRUE(WaitUntilEnded(*batch));
  for (int film = 0; film < kFilms; ++film) {
    SCOPED_TRACE(film);
    EXPECT_EQ(table.item(film, BatchWindow::kResultColumn)->text(),
              QStringLiteral("ftp://dl.example/%1.mkv").arg(film));
  }
  for (const std::string& path : done) EXPECT_EQ(BatchRequestsFor(server_, path), 1u) << path;
  EXPECT_EQ(Progress(*batch).text(), QStringLiteral("16 / 16"));
  EXPECT_FALSE(start.isEnabled()) << "nothing is left to convert";
}

// 重试 in a row's context menu converts that page alone again: a page that had no list the first
// time gives its address now, and no other page is fetched again.
TEST_F(BatchWindowTest, RetryConvertsTheOneRowAgain) {
  server_.Serve("/film/a.html", ListPage({"ftp%3A%2F%2Fdl.example%2Fa.mkv"}));
  server_.Serve("/film/b.html", test::HtmlPage("<p>not yet</p>"));
  server_.Serve("/category.html", test::HtmlPage(CategoryPage(Anchor("/film/a.html", "a") +
                                                              Anchor("/film/b.html", "b"))));
  ASSERT_NO_FATAL_FAILURE(LoadCategory("/category.html"));
  BatchWindow* batch = OpenBatch();
  ASSERT_NE(batch, nullptr);
  Press(*batch, Qt::Key_Return);
  ASSERT_TRUE(WaitUntilEnded(*batch));
  QTableWidget& table = Table(*batch);
  ASSERT_EQ(table.item(1, BatchWindow::kResultColumn)->text(), QStringLiteral(u"没有下载地址"));

  server_.Serve("/film/b.html", ListPage({"ftp%3A%2F%2Fdl.example%2Fb.mkv"}));
  const QPoint spot = table.visualItemRect(table.item(1, BatchWindow::kPageColumn)).center();
  QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, spot);
  QContextMenuEvent request(QContextMenuEvent::Mouse, spot, table.viewport()->mapToGlobal(spot));
  QCoreApplication::sendEvent(table.viewport(), &request);
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
      kGuiTimeout.count()));
  QTest::keyClick(menu, Qt::Key_R);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return table.item(1, BatchWindow::kResultColumn)->text() ==
               QStringLiteral("ftp://dl.example/b.mkv");
      },
      kGuiTimeout.count()));
  ASSERT_TRUE(WaitUntilEnded(*batch));
  EXPECT_EQ(table.item(0, BatchWindow::kResultColumn)->text(),
            QStringLiteral("ftp://dl.example/a.mkv"));
  EXPECT_EQ(BatchRequestsFor(server_, "/film/a.html"), 1u);
  EXPECT_EQ(BatchRequestsFor(server_, "/film/b.html"), 2u);
}

// A page's text that would read reversed or break a line is shown with those characters as
// escapes, in the cells, their tooltips and the page's title, as in the boxes.
TEST_F(BatchWindowTest, PageTextShowsBidiControlsAsEscapes) {
  // U+202E (right-to-left override) is E2 80 AE in UTF-8.
  server_.Serve("/film/a.html", ListPage({"http%3A%2F%2Fdl.example%2F%E2%80%AEvkm.exe"}));
  server_.Serve("/category.html",
                test::HtmlPage(CategoryPage(Anchor("/film/a.html", "\xE2\x80\xAEtxt.exe") +
                                            Anchor("/film/b.html", "b"))));
  server_.Serve("/film/b.html", test::HtmlPage("<p>none</p>"));
  ASSERT_NO_FATAL_FAILURE(LoadCategory("/category.html"));
  Viewer().page()->runJavaScript(QStringLiteral("document.title = '\u202Eeltit'"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == QStringLiteral(u"\u202Eeltit"); },
                              kGuiTimeout.count()));
  BatchWindow* batch = OpenBatch();
  ASSERT_NE(batch, nullptr);
  EXPECT_TRUE(ShowsLabel(*batch, QStringLiteral("%E2%80%AEeltit")));
  Press(*batch, Qt::Key_Return);
  ASSERT_TRUE(WaitUntilEnded(*batch));
  QTableWidget& table = Table(*batch);
  const struct {
    const char* name;
    int row;
    int column;
    QString shown;
  } kCells[] = {
      {"link text", 0, BatchWindow::kTextColumn, QStringLiteral("%E2%80%AEtxt.exe")},
      {"address", 0, BatchWindow::kResultColumn,
       QStringLiteral("http://dl.example/%E2%80%AEvkm.exe")},
  };
  for (const auto& cell : kCells) {
    SCOPED_TRACE(cell.name);
    const QTableWidgetItem* item = table.item(cell.row, cell.column);
    EXPECT_EQ(item->text(), cell.shown);
    EXPECT_EQ(item->toolTip(), cell.shown);
  }
}

// A same-host link that redirects to another host: that host gets none of its cookies, the
// SameSite=Strict one above all, which a browser following the link would not send either, and
// the row names the host the page ended on. The browser's cookie store does not tell a cookie's
// SameSite policy, so the Lax one stays behind too.
TEST_F(BatchWindowTest, ARedirectToAnotherHostTakesNoSameSiteCookieAndMarksTheRow) {
  HttpServer other_host("127.0.0.2");
  other_host.Serve(
      "/set", Reply::Close(test::HttpResponse("200 OK", "<title>set</title>",
                                              "Content-Type: text/html\r\n"
                                              "Set-Cookie: strict=1; Path=/; SameSite=Strict\r\n"
                                              "Set-Cookie: lax=1; Path=/; SameSite=Lax\r\n")));
  other_host.Serve("/film.html", ListPage({"ftp%3A%2F%2Fdl.example%2Fthere.mkv"}));
  server_.Serve("/away.html",
                Reply::Close(test::HttpResponse(
                    "302 Found", "", "Location: " + other_host.Url("/film.html") + "\r\n")));
  server_.Serve("/category.html", test::HtmlPage(CategoryPage(Anchor("/away.html", "away"))));
  Load(other_host.Url("/set"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<std::string> lines = window_.BrowserCookies().CookieLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                 return line.starts_with("127.0.0.2\t");
               }) == 2;
      },
      kGuiTimeout.count()));
  ASSERT_NO_FATAL_FAILURE(LoadCategory("/category.html"));
  BatchWindow* batch = OpenBatch();
  ASSERT_NE(batch, nullptr);
  Press(*batch, Qt::Key_Return);
  ASSERT_TRUE(WaitUntilEnded(*batch));

  QTableWidget& table = Table(*batch);
  EXPECT_EQ(table.item(0, BatchWindow::kResultColumn)->text(),
            QStringLiteral("ftp://dl.example/there.mkv"));
  EXPECT_EQ(
      table.item(0, BatchWindow::kPageColumn)->text(),
      QString::fromStdString(server_.Url("/away.html")) + QStringLiteral(u"（转到 127.0.0.2）"));
  const std::vector<std::string> heads = other_host.Requests();
  const auto fetched = std::find_if(heads.begin(), heads.end(), [](const std::string& head) {
    return head.starts_with("GET /film.html ");
  });
  ASSERT_NE(fetched, heads.end());
  EXPECT_EQ(fetched->find("Cookie:"), std::string::npos) << *fetched;
}

}  // namespace
}  // namespace veltrano
