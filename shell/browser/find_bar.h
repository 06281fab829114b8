// The browser's find bar: a small overlay at the top right of the browser area (the window's
// controls keep their places), searching the page as the user types.
//
// Enter finds the next match, Shift+Enter the previous one, Esc closes the bar (and only the bar:
// the key never reaches the window, where it would close it).
#pragma once

#include <QFrame>
#include <QWebEnginePage>

class QLabel;
class QLineEdit;
class QWebEngineView;

namespace veltrano {

class FindBar : public QFrame {
  Q_OBJECT

 public:
  // objectNames of the bar and its text field.
  static constexpr const char* kName = "查找栏";
  static constexpr const char* kFieldName = "查找内容";
  // The count shown when the text is not on the page.
  static constexpr const char* kNoMatches = "无匹配";

  // Builds the bar hidden over `viewer`, which owns it.
  explicit FindBar(QWebEngineView& viewer);

  // Shows the bar with its text selected and the focus in it, and searches for that text again.
  void Open();
  // Hides the bar, clears the page's match highlighting and gives the focus back to the page.
  void Close();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Find(QWebEnginePage::FindFlags flags);

  QWebEngineView& viewer_;
  QLineEdit* field_;
  QLabel* matches_;
};

}  // namespace veltrano
