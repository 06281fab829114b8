// Times the Convert action through the real window: from the click on 转换 to the filled result
// box, for the page address given as the only argument. Prints the seconds, or fails when the
// result box stays empty.
//
// With --hostile first, an empty result is expected (a page the tool must refuse) and it prints
// three figures: the seconds, how far the process's peak memory rose above what it held before
// the click (MiB), and the seconds a full repaint of the window takes right after the result.
//
// The browser's own navigation to the page is vetoed, so the figure is the action's: the fetch on
// its worker thread, the cut, the decoder and the hand-back through the event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bench/process_memory.h"
#include "shell/browser/html_viewer.h"
#include "shell/controls/control_access.h"
#include "shell/startup/startup.h"
#include "shell/window/main_window.h"

int main(int argc, char** argv) {
  const bool hostile = argc == 3 && std::strcmp(argv[1], "--hostile") == 0;
  if (argc != 2 && !hostile) {
    std::fprintf(stderr, "usage: %s [--hostile] PAGE-ADDRESS\n", argv[0]);
    return 2;
  }
  const char* address = argv[argc - 1];
  veltrano::DisableWebEngineSandboxForRoot();
  QApplication app(argc, argv);
  veltrano::MainWindow window;
  window.ShowCentred();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  window.Browser().SetAboutToNavigateHandler([] { return std::optional<bool>(false); });
  veltrano::SetEditText(window.PageAddressBox(), veltrano::Text(address));

  const double rss_before = veltrano::bench::StatusMebibytes("VmRSS:");
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(&window.ConvertButton(), Qt::LeftButton);  // returns once the action ended
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (hostile) {
    clock.restart();
    window.repaint();
    const double repaint = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("%.3f %.1f %.3f\n", seconds,
                veltrano::bench::StatusMebibytes("VmHWM:") - rss_before, repaint);
    return 0;
  }
  if (window.ResultBox().text().isEmpty()) {
    std::fprintf(stderr, "the result box stayed empty\n");
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}
