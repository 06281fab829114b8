// What the process must settle before the QApplication exists.
#pragma once

namespace veltrano {

// The application's name, which Qt gives the window as its X11 class, and the desktop entry's
// name, which the window carries on Wayland: docks match the window to its launcher by them.
inline constexpr const char* kApplicationName = "veltrano";
inline constexpr const char* kDesktopFileName = "org.veltrano.Veltrano";

// The line on standard error when the sandbox is turned off.
inline constexpr const char* kSandboxOffNotice =
    "veltrano: running as root, so the browser engine's sandbox is off";

// Chromium's sandbox cannot start for the root user, so QWebEngine would refuse to show pages.
// For root only this turns the sandbox off (QTWEBENGINE_DISABLE_SANDBOX=1) and says so in one
// line on standard error; an ordinary user keeps it. Call before the QApplication is created.
void DisableWebEngineSandboxForRoot();

// Sets the application's name and desktop file name. Call before the QApplication is created.
void SetApplicationIdentity();

}  // namespace veltrano
