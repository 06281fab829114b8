// The browser's find bar: a small overlay at the top right of the browser area (the window's
// controls keep their places), searching the page as the user types.
//
// Enter finds the next match, Shift+Enter the previous one, Esc closes the bar (see OverlayBar).
#pragma once

#include <QWebEnginePage>

#include "shell/browser/overlay_bar.h"

class QLabel;
class QWebEngineView;

namespace veltrano {

class FindBar : public OverlayBar {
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

 protected:
  void Entered(Qt::KeyboardModifiers modifiers) override;
  // Clears the page's match highlighting.
  void Closed() override;

 private:
  void Find(QWebEnginePage::FindFlags flags);

  QLabel* matches_;
};

}  // namespace veltrano
