/*
 * Strips the window's maximise button through its flags and attaches an event filter, owned by the
 * window, that clears any maximised state once the event loop runs again.
 */
#include "shell/window/window_frame.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace veltrano {
namespace {

class MaximiseRefusal : public QObject {
 public:
  explicit MaximiseRefusal(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::WindowStateChange &&
        window_.isMaximized()) {
      // Deferred: the platform is still applying the state it reports.
      QTimer::singleShot(0, this, [this] {
        // Clears only the maximised bit, so minimised or fullscreen bits set alongside it survive.
        window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
      });
    }
    // Never consumes the event; the window still handles the state change itself.
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

void UseFixedLayoutFrame(QWidget& window) {
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
  new MaximiseRefusal(window);
}

}  // namespace veltrano
