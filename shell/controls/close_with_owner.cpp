/*
 * Closes a window along with its parent, through an event filter on the parent that is owned by
 * the window.
 */
#include "shell/controls/close_with_owner.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace veltrano {
namespace {

class OwnerWatch : public QObject {
 public:
  explicit OwnerWatch(QWidget& window) : QObject(&window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The test uses the current parent, so after reparenting, the old owner's close is ignored.
    if (watched == window_.parentWidget() && event->type() == QEvent::Close) window_.close();
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

void CloseWithOwner(QWidget& window) {
  if (QWidget* owner = window.parentWidget()) owner->installEventFilter(new OwnerWatch(window));
}

}  // namespace veltrano
