// One window per profile on disk: the engine's profile folder cannot be shared by two processes
// (both would write its cookie and storage databases), so a start that would use it while a
// window already does hands over to that window, which comes forward, and ends. Windows that
// keep browsing data in memory only are not affected.
#pragma once

class QWidget;

namespace veltrano {

// Asks a window that listens (ListenForLaterStarts) for this user's data folder to come forward;
// true when one answered, and the caller should end.
bool HandOverToRunningWindow();

// From now on, brings `window` forward when a later start asks; the listening ends with it.
void ListenForLaterStarts(QWidget& window);

}  // namespace veltrano
