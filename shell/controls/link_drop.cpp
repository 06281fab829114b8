/*
 * Filters a line edit's drag and drop events. A drop carrying URLs onto a box that is not
 * read-only is accepted, and its first URL, encoded, goes in where it lands. Any other drop passes
 * to the box.
 */
#include "shell/controls/link_drop.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace veltrano {
namespace {

class AddressDrop : public QObject {
 public:
  explicit AddressDrop(QLineEdit& box) : QObject(&box), box_(box) {}

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
      return false;
    }
    // QDragEnterEvent and QDragMoveEvent are QDropEvents too.
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls() || box_.isReadOnly()) return false;
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
      box_.setCursorPosition(box_.cursorPositionAt(drop->position().toPoint()));
      box_.insert(QString::fromLatin1(drop->mimeData()->urls().first().toEncoded()));
      box_.setFocus(Qt::OtherFocusReason);
    }
    // Returning true keeps the box from also inserting the drop's plain text.
    return true;
  }

 private:
  QLineEdit& box_;
};

}  // namespace

void InsertDroppedAddresses(QLineEdit& box) { box.installEventFilter(new AddressDrop(box)); }

}  // namespace veltrano
