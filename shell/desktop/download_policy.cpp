#include "shell/desktop/download_policy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace veltrano {

DownloadPolicy::DownloadPolicy(QWidget& view) : view_(view) {
  // The engine's page sits in child widgets that it replaces as it likes, and the context menu is
  // a window of its own; the application sees every input event on the way to any of them.
  QCoreApplication::instance()->installEventFilter(this);
}

bool DownloadPolicy::MayAsk() {
  if (asking_ || !since_gesture_.isValid() || since_gesture_.hasExpired(kGestureLifetimeMs)) {
    return false;
  }
  since_gesture_.invalidate();
  return true;
}

bool DownloadPolicy::eventFilter(QObject* watched, QEvent* event) {
  const bool gesture =
      event->type() == QEvent::MouseButtonPress ||
      (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat());
  if (gesture && InView(watched)) since_gesture_.start();
  return false;
}

// The view's menus are its children though they are windows, so the object tree, not the widget
// tree within one window, tells what belongs to the view.
bool DownloadPolicy::InView(const QObject* object) const {
  for (; object != nullptr; object = object->parent()) {
    if (object == &view_) return true;
  }
  return false;
}

}  // namespace veltrano
