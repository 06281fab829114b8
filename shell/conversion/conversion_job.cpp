#include "shell/conversion/conversion_job.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace veltrano {
namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Installed on the application while a job waits: drops user input meant for the window, turns
// Esc there into a close, and gives the job up when the window goes. Other top-level
// windows keep their input: a save dialog that a page's download opens meanwhile must not trap
// the user until the fetch ends.
class InputHold : public QObject {
 public:
  InputHold(QWidget& window, QEventLoop& loop, std::atomic<bool>& cancel)
      : window_(&window), loop_(loop), cancel_(cancel) {
    qApp->installEventFilter(this);
  }
  ~InputHold() override { qApp->removeEventFilter(this); }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    const QEvent::Type type = event->type();
    // The fetch is given up once the window really goes: a close it refuses (the user keeps it
    // for the downloads still running) leaves the fetch running. A hide the window system makes
    // (minimising) is no close.
    if (type == QEvent::Hide && target == window_ && !event->spontaneous()) {
      GiveUp();
      return false;
    }
    if (!IsUserInput(type) || !InWindow(target)) return false;
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        window_ != nullptr) {
      // Closed once control is back in the event loop, not from inside this filter.
      QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
    }
    return true;
  }

 private:
  // The window's widgets and its native window (which sees input before the widgets do).
  bool InWindow(QObject* target) const {
    if (window_ == nullptr) return false;
    if (const auto* widget = qobject_cast<QWidget*>(target)) return widget->window() == window_;
    if (const auto* native = qobject_cast<QWindow*>(target)) {
      return native == window_->windowHandle();
    }
    return false;
  }

  void GiveUp() {
    cancel_ = true;
    loop_.quit();
  }

  QPointer<QWidget> window_;
  QEventLoop& loop_;
  std::atomic<bool>& cancel_;
};

}  // namespace

bool ConversionJobs::Hold(std::atomic<bool>& cancel, const Start& start) {
  QEventLoop loop;
  bool done = false;
  running_ = true;
  {
    const InputHold hold(window_, loop, cancel);
    start([&loop, &done] {
      done = true;
      loop.quit();
    });
    // The loop also returns at once when the application quits; the wait is given up then too.
    while (!done && !cancel && loop.exec() == 0) {
    }
  }
  running_ = false;
  if (!done) cancel = true;
  return done;
}

Conversion ConversionJobs::Run(const Text& address, ConversionOptions options) {
  std::atomic<bool> cancel{false};
  options.fetch.cancelled = [&cancel] { return cancel.load(); };
  Conversion result;
  // The worker's end reaches the waiting loop through this object's thread; once it is gone, a
  // call still queued is dropped.
  QObject context;
  std::function<void()> finished;
  // Reads only its own copies; hands the result back through the event loop.
  auto work = [&result, &context, &finished, address, options = std::move(options)] {
    // An exception must not end the program from this thread: it becomes the page's failure.
    try {
      result = ConvertPage(address, options);
    } catch (const std::exception& error) {
      result = Conversion();
      result.failure = ConversionFailure::kNoResponse;
      result.detail = error.what();
    }
    QMetaObject::invokeMethod(&context, finished, Qt::QueuedConnection);
  };
  std::thread worker;
  Hold(cancel, [&](const std::function<void()>& done) {
    finished = done;
    try {
      worker = std::thread(std::ref(work));
    } catch (const std::system_error&) {
      // No thread to be had: the fetch runs here and blocks the window, as a last resort.
      work();
    }
  });
  // Esc, the close box or the application quitting: the fetch stops at its next cancel check.
  if (worker.joinable()) worker.join();
  return result;
}

bool ConversionJobs::Await(const Start& start) {
  std::atomic<bool> cancel{false};
  return Hold(cancel, start);
}

}  // namespace veltrano
