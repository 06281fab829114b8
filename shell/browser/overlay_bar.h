// What the browser's small bars share (the find bar, the address bar): a row over the browser
// view, out of the way of the window's controls, with a text field and a close button at its
// end. Enter in the field is the bar's to act on; Esc closes the bar, and only the bar: the key
// never reaches the window, where it would close it.
#pragma once

#include <QFrame>

class QHBoxLayout;
class QLineEdit;
class QWebEngineView;

namespace veltrano {

class OverlayBar : public QFrame {
  Q_OBJECT

 public:
  // Hides the bar, lets the bar undo what it showed (Closed), and gives the focus back to the
  // page.
  void Close();

 protected:
  // Builds the bar hidden over `viewer`, which owns it. The field takes clicks but stays out of
  // the window's tab order.
  OverlayBar(QWebEngineView& viewer, const char* name, const char* field_name,
             const char* placeholder, int field_width);

  // Puts `widget` into the row, before the field or after it (before the close button).
  void AddBeforeField(QWidget* widget);
  void AddAfterField(QWidget* widget);

  // Shows the bar at the top left or top right of the view (`side`), raised, with the field's
  // text selected and the focus in it.
  void ShowAtTop(Qt::AlignmentFlag side);

  // Enter (with `modifiers`) in the field.
  virtual void Entered(Qt::KeyboardModifiers modifiers) = 0;
  // Called by Close once the bar is hidden.
  virtual void Closed() {}

  bool eventFilter(QObject* watched, QEvent* event) override;

  QWebEngineView& viewer_;
  QLineEdit* field_;

 private:
  QHBoxLayout* row_;
};

}  // namespace veltrano
