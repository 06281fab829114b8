// Times the batch conversion through the real window: the category page given as the only
// argument is loaded into the browser; the clock runs from the choice of 转换本页所有链接 in its
// context menu, through 开始, to the last row filled. Prints the seconds, how far the process's
// resident memory rose from just before the choice to the end and at its peak (MiB, the peak
// counted from the same start), and the rows; fails when a row gave no address.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "bench/process_memory.h"
#include "shell/batch/batch_window.h"
#include "shell/browser/html_viewer.h"
#include "shell/controls/control_access.h"
#include "shell/startup/startup.h"
#include "shell/window/main_window.h"

namespace {

constexpr int kTimeoutMs = 120000;
// A spot of the view the category page leaves empty: a right-click there is on the page.
constexpr QPoint kEmptySpot{800, 400};
constexpr const char* kReadyTitle = "ready";

// Runs the event loop until `done` holds, asking every millisecond; false after kTimeoutMs.
// Unlike QTest::qWaitFor, which sleeps between its looks, it adds no latency of its own to what
// is timed.
template <typename Condition>
bool WaitUntil(Condition done) {
  QEventLoop loop;
  QTimer look;
  look.setInterval(1);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(kTimeoutMs, &loop, [&] { loop.exit(1); });
  look.start();
  return done() || loop.exec() == 0;
}

int Fail(const char* why) {
  std::fprintf(stderr, "window_batch_timer: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CATEGORY-PAGE-ADDRESS\n", argv[0]);
    return 2;
  }
  veltrano::DisableWebEngineSandboxForRoot();
  QApplication app(argc, argv);
  veltrano::MainWindow window;
  window.ShowCentred();
  if (!QTest::qWaitForWindowExposed(&window)) return Fail("the window did not show");
  veltrano::HtmlViewer& browser = window.Browser();
  QSignalSpy loaded(&browser, &QWebEngineView::loadFinished);
  veltrano::SetBrowserAddress(browser, veltrano::Text(argv[1]));
  // The page titles itself "ready" once it has been drawn: from then on it takes clicks.
  if (!QTest::qWaitFor(
          [&] {
            return browser.url() == QUrl(QString::fromUtf8(argv[1])) && !loaded.isEmpty() &&
                   browser.title() == QLatin1String(kReadyTitle);
          },
          kTimeoutMs)) {
    return Fail("the category page did not load");
  }

  QWidget* view = browser.focusProxy();
  QTest::mouseMove(view, kEmptySpot);
  QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, kEmptySpot);
  QMenu* menu = nullptr;
  if (!QTest::qWaitFor(
          [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
          kTimeoutMs)) {
    return Fail("no context menu");
  }
  QAction* entry = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == QString::fromUtf8(veltrano::HtmlViewer::kConvertAllCaption)) {
      entry = action;
    }
  }
  if (entry == nullptr) return Fail("no convert-all entry");

  const double rss_before = veltrano::bench::StatusMebibytes("VmRSS:");
  QElapsedTimer clock;
  clock.start();
  entry->trigger();
  menu->close();
  veltrano::BatchWindow* batch = nullptr;
  if (!WaitUntil([&] { return (batch = window.findChild<veltrano::BatchWindow*>()) != nullptr; })) {
    return Fail("no batch window");
  }
  for (QPushButton* button : batch->findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(veltrano::BatchWindow::kStartCaption)) button->click();
  }
  if (!WaitUntil([&] { return !batch->Running(); })) {
    return Fail("the batch did not end");
  }
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  const auto* table = batch->findChild<QTableWidget*>();
  for (int row = 0; row < table->rowCount(); ++row) {
    const QTableWidgetItem* result = table->item(row, veltrano::BatchWindow::kResultColumn);
    if (result == nullptr || !result->text().startsWith(QLatin1String("ftp://"))) {
      return Fail("a row gave no address");
    }
  }
  std::printf("%.3f %.1f %.1f %d\n", seconds,
              veltrano::bench::StatusMebibytes("VmRSS:") - rss_before,
              veltrano::bench::StatusMebibytes("VmHWM:") - rss_before, table->rowCount());
  return 0;
}
