// Downloads a page starts: the save dialog that the download opens is given the choice (a path
// selected and accepted, or Esc), and the outcome is read from the downloads window.
#include "shell/desktop/download_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "tests/support/browser_page.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::kGuiTimeout;

constexpr int kDialogPollMs = 20;
constexpr const char* kTorrent =
    "d8:announce3:abc4:infod4:name3:\xD6\xD0"
    "ee";

class DownloadTest : public test::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    server_.Serve("/links", test::ClickablePage("<body style='margin:0'><a href='/file' "
                                                "style='display:block;height:300px'>file</a>"
                                                "</body>"));
  }

  // Clicks the page's link, and once the save dialog shows, records the file name it offers and
  // does `act`. The dialog runs its own event loop inside the engine's request, below this test's
  // waits, so a timer inside that loop drives it.
  void ClickLinkThenInDialog(std::function<void(QFileDialog&)> act) {
    auto* timer = new QTimer(&window_);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, act] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      auto* field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
      offered_ = field != nullptr ? field->text() : u"(no field)"_s;
      act(*dialog);
    });
    timer->start(kDialogPollMs);
    LoadClickable(server_.Url("/links"));
    Click(Qt::LeftButton, QPoint(100, 100));
  }

  // Selects `path` in the dialog and accepts it, as its Save button does.
  static void Choose(QFileDialog& dialog, const QString& path) {
    dialog.selectFile(path);
    QMetaObject::invokeMethod(&dialog, "accept");
  }

  // The state line of the newest download once it has finished (not "正在下载").
  QString FinalState() {
    QLabel* state = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          state = window_.findChild<QLabel*>(QString::fromUtf8(kDownloadStateName));
          return state != nullptr && state->isVisible() && !state->text().startsWith(u"正在"_s);
        },
        kGuiTimeout.count());
    return state == nullptr ? QString() : state->text();
  }

  QTemporaryDir folder_;
  QString offered_;
};

TEST_F(DownloadTest, PageDownloadLandsInTheChosenFile) {
  server_.Serve("/file", test::Reply::Close(test::HttpResponse(
                             "200 OK", kTorrent,
                             "Content-Type: application/x-bittorrent\r\n"
                             "Content-Disposition: attachment; filename=\"film.torrent\"\r\n")));
  const QString chosen = folder_.filePath(u"chosen.torrent"_s);
  ClickLinkThenInDialog([&](QFileDialog& dialog) { Choose(dialog, chosen); });

  EXPECT_EQ(FinalState(), u"已完成："_s + chosen);
  EXPECT_EQ(offered_, u"film.torrent"_s);  // the site's name
  EXPECT_EQ(test::FileContent(chosen.toStdString()), kTorrent);
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{u"chosen.torrent"_s});
}

TEST_F(DownloadTest, CancelledDialogSavesNothing) {
  server_.Serve("/file", test::Reply::Close(test::HttpResponse(
                             "200 OK", kTorrent, "Content-Disposition: attachment\r\n")));
  ClickLinkThenInDialog([](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !offered_.isEmpty() && QApplication::activeModalWidget() == nullptr; },
      kGuiTimeout.count()));
  EXPECT_EQ(window_.findChild<QWidget*>(QString::fromUtf8(kDownloadsWindowName)), nullptr);
  EXPECT_TRUE(QDir(folder_.path()).isEmpty());
}

}  // namespace
}  // namespace veltrano
