// A window of the tool's own that belongs to the main window's session: a dialog stays open when
// its owner closes, so this closes it then.
#pragma once

class QWidget;

namespace veltrano {

// Closes `window` whenever its parent widget receives a close event (the close is not held up).
// The watch is a child of `window` and goes with it.
void CloseWithOwner(QWidget& window);

}  // namespace veltrano
