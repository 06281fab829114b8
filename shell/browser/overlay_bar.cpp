/*
 * Builds a framed row over a web view, with a fixed-width text field and a close button, that
 * stays hidden until a subclass calls ShowAtTop. Key presses in the field pass through this
 * object's event filter: Return or Enter goes to the subclass's Entered, and Escape goes to Close.
 * The close button also goes to Close, which hides the bar, calls Closed, then refocuses the view.
 * Subclasses add their own widgets to the row around the field.
 */
#include "shell/browser/overlay_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineView>

namespace veltrano {
namespace {

constexpr const char* kCloseCaption = "×";
constexpr int kMargin = 8;

}  // namespace

OverlayBar::OverlayBar(QWebEngineView& viewer, const char* name, const char* field_name,
                       const char* placeholder, int field_width)
    : QFrame(&viewer), viewer_(viewer) {
  setObjectName(QString::fromUtf8(name));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);

  field_ = new QLineEdit(this);
  field_->setObjectName(QString::fromUtf8(field_name));
  field_->setPlaceholderText(QString::fromUtf8(placeholder));
  field_->setFixedWidth(field_width);
  field_->setFocusPolicy(Qt::ClickFocus);
  field_->installEventFilter(this);
  auto* close = new QToolButton(this);
  close->setText(QString::fromUtf8(kCloseCaption));
  close->setFocusPolicy(Qt::NoFocus);
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &OverlayBar::Close);

  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(4, 2, 4, 2);
  row_->addWidget(field_);
  row_->addWidget(close);
  hide();
}

void OverlayBar::AddBeforeField(QWidget* widget) { row_->insertWidget(0, widget); }

// count() - 1 is the close button's index, so the widget lands just before it.
void OverlayBar::AddAfterField(QWidget* widget) { row_->insertWidget(row_->count() - 1, widget); }

void OverlayBar::ShowAtTop(Qt::AlignmentFlag side) {
  // Sized first so that width() counts every widget a subclass added.
  adjustSize();
  // On the right, a 1000-pixel view and a 300-pixel bar put the bar at x 692.
  move(side == Qt::AlignRight ? viewer_.width() - width() - kMargin : kMargin, kMargin);
  show();
  raise();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void OverlayBar::Close() {
  hide();
  Closed();
  viewer_.setFocus(Qt::OtherFocusReason);
}

bool OverlayBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != field_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Entered(key->modifiers());
      return true;
    case Qt::Key_Escape:
      Close();
      return true;
    default:
      return false;
  }
}

}  // namespace veltrano
