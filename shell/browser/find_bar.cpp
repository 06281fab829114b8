#include "shell/browser/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

namespace veltrano {
namespace {

constexpr const char* kPlaceholder = "查找";
constexpr const char* kCloseCaption = "×";
constexpr int kFieldWidth = 180;
constexpr int kMargin = 8;

}  // namespace

FindBar::FindBar(QWebEngineView& viewer) : QFrame(&viewer), viewer_(viewer) {
  setObjectName(QString::fromUtf8(kName));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);

  field_ = new QLineEdit(this);
  field_->setObjectName(QString::fromUtf8(kFieldName));
  field_->setPlaceholderText(QString::fromUtf8(kPlaceholder));
  field_->setFixedWidth(kFieldWidth);
  // Tab keeps visiting the window's controls in their fixed order; the field takes clicks.
  field_->setFocusPolicy(Qt::ClickFocus);
  field_->installEventFilter(this);
  matches_ = new QLabel(this);
  auto* close = new QToolButton(this);
  close->setText(QString::fromUtf8(kCloseCaption));
  close->setFocusPolicy(Qt::NoFocus);
  close->setAutoRaise(true);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(field_);
  layout->addWidget(matches_);
  layout->addWidget(close);

  connect(field_, &QLineEdit::textChanged, this, [this] { Find({}); });
  connect(close, &QToolButton::clicked, this, &FindBar::Close);
  connect(
      viewer_.page(), &QWebEnginePage::findTextFinished, this,
      [this](const QWebEngineFindTextResult& result) {
        matches_->setText(
            result.numberOfMatches() == 0
                ? QString::fromUtf8(kNoMatches)
                : QStringLiteral("%1/%2").arg(result.activeMatch()).arg(result.numberOfMatches()));
      });
  hide();
}

void FindBar::Open() {
  adjustSize();
  move(viewer_.width() - width() - kMargin, kMargin);
  show();
  raise();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
  Find({});
}

void FindBar::Close() {
  hide();
  viewer_.page()->findText(QString());
  matches_->clear();
  viewer_.setFocus(Qt::OtherFocusReason);
}

void FindBar::Find(QWebEnginePage::FindFlags flags) {
  if (field_->text().isEmpty()) matches_->clear();
  viewer_.page()->findText(field_->text(), flags);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != field_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Find(key->modifiers().testFlag(Qt::ShiftModifier) ? QWebEnginePage::FindBackward
                                                        : QWebEnginePage::FindFlags());
      return true;
    case Qt::Key_Escape:
      Close();
      return true;
    default:
      return false;
  }
}

}  // namespace veltrano
