// The browser's own keys, active while the browser (or its find bar) has the focus; the edit boxes
// and buttons keep every key as it is.
//
// Alt+Left, Alt+Right: back, forward. F5, Ctrl+R: reload. Ctrl+plus (or Ctrl+=), Ctrl+minus:
// zoom in and out by one step of a fixed ladder; Ctrl+0: back to the zoom the view started with.
// Ctrl+F: the find bar (see FindBar).
#pragma once

class QWebEngineView;

namespace veltrano {

// Adds the keys and the find bar to `viewer`; its current zoom factor is the one Ctrl+0 restores.
void AddBrowserKeys(QWebEngineView& viewer);

}  // namespace veltrano
