/*
 * Searches the viewer's page as the user types into OverlayBar's field, and shows the active match
 * and the match total in a label placed after the field. Typing and Open search forward, Enter
 * reaches Find through OverlayBar's key filter, and the page's findTextFinished signal fills the
 * label.
 */
#include "shell/browser/find_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

namespace veltrano {
namespace {

constexpr const char* kPlaceholder = "查找";
constexpr int kFieldWidth = 180;

}  // namespace

FindBar::FindBar(QWebEngineView& viewer)
    : OverlayBar(viewer, kName, kFieldName, kPlaceholder, kFieldWidth) {
  matches_ = new QLabel(this);
  AddAfterField(matches_);

  connect(field_, &QLineEdit::textChanged, this, [this] { Find({}); });
  connect(
      viewer_.page(), &QWebEnginePage::findTextFinished, this,
      [this](const QWebEngineFindTextResult& result) {
        // For example, the third of twelve matches shows 3/12, and zero matches shows kNoMatches.
        matches_->setText(
            result.numberOfMatches() == 0
                ? QString::fromUtf8(kNoMatches)
                : QStringLiteral("%1/%2").arg(result.activeMatch()).arg(result.numberOfMatches()));
      });
}

void FindBar::Open() {
  ShowAtTop(Qt::AlignRight);
  Find({});
}

void FindBar::Entered(Qt::KeyboardModifiers modifiers) {
  Find(modifiers.testFlag(Qt::ShiftModifier) ? QWebEnginePage::FindBackward
                                             : QWebEnginePage::FindFlags());
}

void FindBar::Closed() {
  viewer_.page()->findText(QString());
  matches_->clear();
}

void FindBar::Find(QWebEnginePage::FindFlags flags) {
  // An empty field has no count to show, and searching for empty text clears the page's
  // highlighting.
  if (field_->text().isEmpty()) matches_->clear();
  viewer_.page()->findText(field_->text(), flags);
}

}  // namespace veltrano
