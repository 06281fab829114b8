// The main window's frame: minimise and close, no maximise, for a layout of fixed places.
//
// Under X11 the window manager reads the window's flags and draws no maximise button. Under
// Wayland no flag reaches the frame: Qt 6.4's own client-side decoration (bradient, drawn when
// the compositor offers no server-side decorations) always draws close, maximise and minimise,
// and a compositor that draws the frame itself (xdg-decoration) learns nothing of Qt's flags
// either. So the window also refuses the maximised state wherever it comes from: the maximise
// button that Wayland's frames show does nothing.
#pragma once

class QWidget;

namespace veltrano {

// Gives `window` its frame flags (title, system menu, minimise and close; resizable) and, for
// as long as it lives, turns every change to the maximised state back to the normal one, once
// control is back in the event loop.
void UseFixedLayoutFrame(QWidget& window);

}  // namespace veltrano
