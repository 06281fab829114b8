#include "shell/controls/controls.h"

#include <QPainter>
#include <QPalette>
#include <limits>
#include <optional>
#include <utility>

#include "shell/controls/qt_text.h"
#include "shell/controls/visible_controls.h"

namespace veltrano {

EditBox::EditBox(const QString& name, QWidget* parent) : QLineEdit(parent) {
  setObjectName(name);
  // QLineEdit cuts at 32767 characters by default; a box here takes whatever it is given.
  setMaxLength(std::numeric_limits<int>::max());
  // Qt drops the selection when the focus moves to another control, but keeps showing it while
  // the whole window is inactive; painting it in the box's own colours then hides it too.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Base));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Text));
  setPalette(colours);
  AddRedoKey(*this);
}

Text GetEditText(const EditBox& box) {
  if (std::optional<Text> exact = box.exact_texts_.Find(box.text())) return *std::move(exact);
  return QStringToText(box.text());
}

void SetEditText(EditBox& box, const Text& text) {
  // The box shows reordering characters as escapes and still gives back the exact bytes.
  const QString shown = Displayable(TextToQString(text));
  box.exact_texts_.Remember(shown, text);
  ReplaceUndoably(box, shown);
}

Label::Label(const QString& name, const QString& caption, QWidget* parent)
    : QLabel(caption, parent) {
  setObjectName(name);
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setAutoFillBackground(true);
}

void Label::paintEvent(QPaintEvent* /*event*/) {
  // QLabel would lay a caption ending in "\r\n" out as two lines and centre the pair, pushing the
  // text up; TextSingleLine keeps it to one centred line. Without a mnemonic flag "&" is literal.
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

Button::Button(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
  setObjectName(name);
  setAutoDefault(false);
  setDefault(false);
}

}  // namespace veltrano
