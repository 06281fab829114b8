// Times the Convert action through the real window: from the click on 转换 to the filled result
// box, for the page address given as the only argument. Prints the seconds, or fails when the
// result box stays empty.
//
// The browser's own navigation to the page is vetoed, so the figure is the action's: the fetch on
// its worker thread, the cut, the decoder and the hand-back through the event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <optional>

#include "shell/control_access.h"
#include "shell/html_viewer.h"
#include "shell/main_window.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PAGE-ADDRESS\n", argv[0]);
    return 2;
  }
  veltrano::DisableWebEngineSandboxForRoot();
  QApplication app(argc, argv);
  veltrano::MainWindow window;
  window.ShowCentred();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  window.Browser().SetAboutToNavigateHandler([] { return std::optional<bool>(false); });
  veltrano::SetEditText(window.PageAddressBox(), veltrano::Text(argv[1]));

  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(&window.ConvertButton(), Qt::LeftButton);  // returns once the action ended
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (window.ResultBox().text().isEmpty()) {
    std::fprintf(stderr, "the result box stayed empty\n");
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}
