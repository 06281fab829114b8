// The Convert action's fetch, run off the event-loop thread so the window stays alive meanwhile.
//
// RunConversionJob hands ConvertPage to a thread of its own and waits for it in a local event
// loop: the window keeps painting, serves the X server and the browser goes on loading. Until the
// job ends, every key press, click, wheel turn and context-menu request meant for the window is
// dropped (not held for later), so no control is used and no second action starts; another
// top-level window, such as a save dialog a page's download opened, keeps its input. Two ways out
// stay open: Esc, and closing the window, cancel the fetch at once and close the window.
#pragma once

#include "extract/conversion.h"
#include "text/text.h"

class QWidget;

namespace veltrano {

// Converts `address` with `options` (its cancel check is replaced by the job's own) and returns
// the outcome once the fetch has ended. Esc or closing `window` while it waits closes `window`
// and gives a kCancelled conversion; so does the application quitting. Call on the GUI thread,
// never while another job runs (see ConversionJobRunning).
Conversion RunConversionJob(QWidget& window, const Text& address, ConversionOptions options);

// Whether a job is waiting for its fetch: while it does, nothing may start another action.
bool ConversionJobRunning();

}  // namespace veltrano
