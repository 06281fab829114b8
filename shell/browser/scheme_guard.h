// Addresses of schemes the browser cannot show (magnet:, ed2k:, mailto:, ...) go to an outside
// program only after the user agrees in a small dialog.
//
// The engine's own policy (AllowUnknownUrlSchemesFromUserInteraction) refuses, without a word,
// every such navigation that no click of the user started; for one that a click started it asks
// the page's navigation hook, where the viewer calls IsOutsideScheme and AskToOpenOutside and
// refuses the navigation itself. http and https never reach either.
#pragma once

#include <QUrl>

class QWebEngineSettings;
class QWidget;

namespace veltrano {

// The dialog's objectName and its two buttons; 取消 is the default.
inline constexpr const char* kOutsideDialogName = "外部程序";
inline constexpr const char* kOutsideOpenCaption = "打开";
inline constexpr const char* kOutsideCancelCaption = "取消";

// Sets the engine's policy for schemes it cannot show: only from a click of the user.
void ConfineUnknownSchemes(QWebEngineSettings& settings);

// True for an address the engine does not show itself and would hand to the desktop.
bool IsOutsideScheme(const QUrl& address);

// Shows the window-modal question over `parent` and returns at once; 打开 hands the address to
// the desktop's handler (see OpenWithOutsideProgramOrSay), 取消 or closing does nothing. An
// address whose scheme is longer than any real one is refused without a question.
void AskToOpenOutside(QWidget* parent, const QUrl& address);

}  // namespace veltrano
