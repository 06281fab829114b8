// How the window holds up under a 下载 window of 500 aria2 rows: 500 downloads are handed to the
// window's own aria2c, all from a loopback port that never answers (it listens and never
// accepts), so every row stays queued or connecting. Once every row shows aria2's state, for
// kMeasureMs it measures the GUI thread's processor time and, every kKeyEveryMs, how long a key
// typed into 编辑框1 takes to be drawn there (from the key event's posting to the box's next
// paint). Prints
//   gui_thread_cpu_percent=P key_to_paint_ms_median=M key_to_paint_ms_max=X rows=N
// and fails when P is over 20 or X over 100. Runs in temporary XDG homes, so the user's settings
// and the own aria2c's session are never touched. Needs an X server (bench/downloads_window.sh).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/aria2/aria2_downloads.h"
#include "shell/desktop/download_manager.h"
#include "shell/startup/startup.h"
#include "shell/window/main_window.h"

namespace {

constexpr int kRows = 500;
constexpr int kTimeoutMs = 120000;
constexpr int kMeasureMs = 10000;
constexpr int kKeyEveryMs = 250;
constexpr double kCpuTargetPercent = 20;
constexpr double kKeyTargetMs = 100;

int Fail(const char* why) {
  std::fprintf(stderr, "window_downloads_timer: %s\n", why);
  return 1;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A loopback port that listens with a queue of one and never accepts: connections to it are
// never answered. Returns the port, or 0; the socket stays open until the process ends.
int SilentPort() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// Runs the event loop for `ms` without adding sleeps of its own.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Times each posted key from its posting to the box's next paint.
class KeyTimer : public QObject {
 public:
  explicit KeyTimer(QWidget& box) : box_(box) { box.installEventFilter(this); }

  void Type() {
    if (waiting_) return;
    waiting_ = true;
    clock_.start();
    QCoreApplication::postEvent(
        &box_, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    QCoreApplication::postEvent(
        &box_, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  }

  std::vector<double> milliseconds;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == &box_ && event->type() == QEvent::Paint && waiting_) {
      waiting_ = false;
      milliseconds.push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
    }
    return false;
  }

 private:
  QWidget& box_;
  QElapsedTimer clock_;
  bool waiting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string homes = (std::filesystem::temp_directory_path() / "veltrano-bench-XXXXXX").string();
  if (mkdtemp(homes.data()) == nullptr) return Fail("no temporary folder");
  setenv("XDG_DATA_HOME", (homes + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (homes + "/config").c_str(), 1);
  const int port = SilentPort();
  if (port == 0) return Fail("no loopback port");

  int status = 0;
  {
    veltrano::DisableWebEngineSandboxForRoot();
    QApplication app(argc, argv);
    veltrano::MainWindow window;
    window.ShowCentred();
    if (!QTest::qWaitForWindowExposed(&window)) return Fail("the window did not show");
    window.UserSettings().Change({{}, {}, {}, QString::fromStdString(homes + "/downloads")});

    std::vector<veltrano::Aria2Item> items;
    for (int i = 0; i < kRows; ++i) {
      items.push_back({veltrano::Text("http://127.0.0.1:" + std::to_string(port) + "/film/" +
                                      std::to_string(i) + ".mkv"),
                       {}});
    }
    window.Downloads().Send(items);
    // Every row has shown aria2's answer at least once.
    const auto rows_ready = [&] {
      const auto states =
          window.findChildren<QLabel*>(QString::fromUtf8(veltrano::kDownloadStateName));
      return states.size() == kRows &&
             std::none_of(states.begin(), states.end(), [](const QLabel* state) {
               return state->text().startsWith(QStringLiteral("正在询问"));
             });
    };
    if (!QTest::qWaitFor(rows_ready, kTimeoutMs)) return Fail("the rows did not fill");

    QWidget& box = window.PageAddressBox();
    window.activateWindow();
    box.setFocus();
    KeyTimer keys(box);
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, &keys, [&keys] { keys.Type(); });
    typing.start(kKeyEveryMs);
    const double cpu_start = ThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(kMeasureMs);
    const double cpu_percent =
        100 * (ThreadCpuSeconds() - cpu_start) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    typing.stop();
    if (keys.milliseconds.empty()) return Fail("no key was drawn");
    std::sort(keys.milliseconds.begin(), keys.milliseconds.end());
    const double median = keys.milliseconds[keys.milliseconds.size() / 2];
    const double worst = keys.milliseconds.back();
    std::printf(
        "gui_thread_cpu_percent=%.1f key_to_paint_ms_median=%.1f key_to_paint_ms_max=%.1f "
        "rows=%d\n",
        cpu_percent, median, worst, kRows);
    status = cpu_percent <= kCpuTargetPercent && worst <= kKeyTargetMs ? 0 : 1;
  }
  std::filesystem::remove_all(homes);
  return status;
}
