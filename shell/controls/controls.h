// The window's three plain control kinds over Qt widgets. Each takes its name as objectName, so
// tests and accessibility tools find it; the window places it with fixed geometry.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "shell/controls/box_undo.h"
#include "shell/controls/control_access.h"
#include "text/text.h"

namespace veltrano {

// A single-line, editable edit box holding a Text (see GetEditText and SetEditText). It holds the
// GB18030 encoding of what it shows, except that while it shows what a Text recently given to it
// showed (also after an undo or redo) it holds that Text. A given Text's bidirectional controls
// and line separators show as escapes (see Displayable), so an address reads in its true order. Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo
// and redo the user's edits and every SetEditText alike.
class EditBox : public QLineEdit {
  Q_OBJECT

 public:
  EditBox(const QString& name, QWidget* parent);

 private:
  friend Text GetEditText(const EditBox& box);
  friend void SetEditText(EditBox& box, const Text& text);

  // Texts given to the box with bytes that do not decode, which the display shows as U+FFFD.
  ExactTexts exact_texts_;
};

// A one-line static label: left-aligned, vertically centred, on a painted background. Its caption
// is kept as given; line breaks in it show as spaces and "&" shows literally.
class Label : public QLabel {
  Q_OBJECT

 public:
  Label(const QString& name, const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A push button with a centred caption that is never a default button, so Enter never clicks it.
class Button : public QPushButton {
  Q_OBJECT

 public:
  Button(const QString& name, const QString& caption, QWidget* parent);
};

}  // namespace veltrano
