// The browser's address bar: a small overlay at the top left of the browser view (the window's
// controls keep their places) for reaching a site without a page to start from.
//
// Ctrl+L anywhere in the window opens it with the address shown, selected. Enter loads what was
// typed, read as 编辑框1 reads an address (white space at the ends dropped, "http://" where no
// scheme was written); Esc closes the bar (see OverlayBar). It converts nothing and changes no
// box.
#pragma once

#include "shell/browser/overlay_bar.h"
#include "text/text.h"

namespace veltrano {

class HtmlViewer;

// Shows `typed`, read as 编辑框1 reads an address, in the browser; nothing when it is only
// white space.
void OpenTypedAddress(HtmlViewer& viewer, const Text& typed);

class AddressBar : public OverlayBar {
  Q_OBJECT

 public:
  // objectNames of the bar and its text field.
  static constexpr const char* kName = "地址栏";
  static constexpr const char* kFieldName = "网址";

  // Builds the bar hidden over `viewer`, which owns it, and makes Ctrl+L open it from anywhere in
  // the viewer's window.
  explicit AddressBar(HtmlViewer& viewer);

  // Shows the bar holding the browser's address, selected, with the focus in it.
  void Open();

 protected:
  void Entered(Qt::KeyboardModifiers modifiers) override;

 private:
  HtmlViewer& browser_;
};

}  // namespace veltrano
