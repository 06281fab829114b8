// Handing an address to the program the desktop registers for its scheme (a download program for
// magnet: or ed2k:, a browser for http:), and telling the user when there is none.
#pragma once

#include <QUrl>

class QWidget;

namespace veltrano {

enum class OutsideProgramResult {
  kStarted,    // handed to the desktop's handler
  kNoHandler,  // the desktop names no program for the scheme; nothing was started
  kFailed,     // the desktop's opener could not be started
};

// Asks the desktop (xdg-mime) whether a program handles the address's scheme and, if one does or
// the desktop cannot tell, hands the address over through QDesktopServices::openUrl. Returns at
// once; the program runs on its own.
OutsideProgramResult OpenWithOutsideProgram(const QUrl& address);

// OpenWithOutsideProgram, and for any result but kStarted a short non-modal message over
// `parent` that says why nothing opened (objectName kOutsideProgramMessageName).
void OpenWithOutsideProgramOrSay(QWidget* parent, const QUrl& address);

inline constexpr const char* kOutsideProgramMessageName = "外部程序消息";

}  // namespace veltrano
