/*
 * Shows one line of text centred just above the bottom edge of its parent view, then fades it out.
 * Show displays the text and starts fade_timer_; the timer's timeout starts the opacity animation,
 * and the animation's end hides the label. ShowLater captures generation_ when called and displays
 * its text only if no Show or Clear has bumped it since. Its text never restarts the fade timer,
 * so it stays up. Display is the shared step: it cancels any pending or running fade and places
 * the label.
 */
#include "shell/browser/notice.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

constexpr int kMargin = 8;
// The plate's padding on either side of the text, as kLook sets it, with a little to spare.
constexpr int kSideRoom = 12;
// Light text on a dark, slightly see-through plate: readable over any page.
const QString kLook =
    u"QLabel { background: rgba(32, 32, 32, 215); color: white; border-radius: 4px;"
    " padding: 4px 10px; }"_s;

}  // namespace

Notice::Notice(QWidget& view) : QLabel(&view) {
  setObjectName(QString::fromUtf8(kName));
  setTextFormat(Qt::PlainText);
  setStyleSheet(kLook);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);

  opacity_ = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(opacity_);
  fade_ = new QPropertyAnimation(opacity_, "opacity", this);
  fade_->setDuration(static_cast<int>(kFadeTime.count()));
  fade_->setStartValue(1.0);
  fade_->setEndValue(0.0);
  connect(fade_, &QPropertyAnimation::finished, this, &QWidget::hide);

  fade_timer_.setSingleShot(true);
  fade_timer_.setInterval(kShownFor);
  connect(&fade_timer_, &QTimer::timeout, fade_, [this] { fade_->start(); });
  hide();
}

void Notice::Show(const QString& text) {
  if (text.isEmpty()) {
    Clear();
    return;
  }
  ++generation_;
  Display(text);
  fade_timer_.start();
}

void Notice::ShowLater(std::chrono::milliseconds delay, const QString& text) {
  QTimer::singleShot(delay, this, [this, generation = generation_, text] {
    if (generation == generation_) Display(text);
  });
}

void Notice::Clear() {
  ++generation_;
  fade_timer_.stop();
  fade_->stop();
  hide();
}

void Notice::Display(const QString& text) {
  fade_timer_.stop();
  fade_->stop();
  opacity_->setOpacity(1.0);
  const QWidget& view = *parentWidget();
  const int widest = view.width() - 2 * kMargin;
  // Elided in the middle to fit the view less both margins and the plate's padding: an 800-pixel
  // view gives 784 for the plate and 760 for the text.
  setText(fontMetrics().elidedText(text, Qt::ElideMiddle, widest - 2 * kSideRoom));
  setAccessibleName(text);
  adjustSize();
  // The padding can still make the label wider than widest, so its width is capped.
  resize(std::min(width(), widest), height());
  move((view.width() - width()) / 2, view.height() - height() - kMargin);
  show();
  raise();
  QAccessibleEvent said(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&said);
}

}  // namespace veltrano
