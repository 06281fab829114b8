/*
 * Loads a typed address into the browser. A window-wide Ctrl+L refills the field with the current
 * address and shows the bar, and Enter hides the bar, normalises the text and loads it.
 */
#include "shell/browser/address_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

#include "extract/page_address.h"
#include "shell/browser/html_viewer.h"
#include "shell/controls/control_access.h"
#include "shell/controls/qt_text.h"

namespace veltrano {
namespace {

constexpr const char* kCaption = "网址：";
constexpr const char* kPlaceholder = "输入网站地址，按 Enter 打开";
constexpr int kFieldWidth = 520;

}  // namespace

void OpenTypedAddress(HtmlViewer& viewer, const Text& typed) {
  const Text address = NormalisePageAddress(typed);
  // Typing only white space normalises to empty and loads nothing.
  if (!address.empty()) SetBrowserAddress(viewer, address);
}

AddressBar::AddressBar(HtmlViewer& viewer)
    : OverlayBar(viewer, kName, kFieldName, kPlaceholder, kFieldWidth), browser_(viewer) {
  AddBeforeField(new QLabel(QString::fromUtf8(kCaption), this));
  // Window-wide: the boxes and buttons have no use of their own for Ctrl+L.
  auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &viewer);
  open->setContext(Qt::WindowShortcut);
  connect(open, &QShortcut::activated, this, &AddressBar::Open);
}

void AddressBar::Open() {
  // The field is refilled each time, so text left from an earlier opening is replaced.
  field_->setText(TextToQString(browser_.Address()));
  ShowAtTop(Qt::AlignLeft);
}

void AddressBar::Entered(Qt::KeyboardModifiers /*modifiers*/) {
  Close();
  OpenTypedAddress(browser_, QStringToText(field_->text()));
}

}  // namespace veltrano
