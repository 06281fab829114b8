// The Convert action's fetch, run off the event-loop thread so the window stays alive meanwhile.
//
// ConversionJobs::Run hands ConvertPage to a thread of its own and waits for it in a local event
// loop: the window keeps painting, serves the X server and the browser goes on loading. Until the
// job ends, every key press, click, wheel turn and context-menu request meant for the window is
// dropped (not held for later), so no control is used and no second action starts; another
// top-level window, such as a save dialog a page's download opened, keeps its input. Two ways out
// stay open: Esc, and closing the window, cancel the fetch at once and close the window.
#pragma once

#include <atomic>
#include <functional>

#include "extract/fetch/conversion.h"
#include "text/text.h"

class QWidget;

namespace veltrano {

// Runs the Convert action's fetches, and its waits for the browser, for one window, one at a
// time.
class ConversionJobs {
 public:
  // `window` is the one whose input is dropped meanwhile and which Esc closes; it must outlive
  // this object.
  explicit ConversionJobs(QWidget& window) : window_(window) {}

  // Converts `address` with `options` (its cancel check is replaced by the job's own) and returns
  // the outcome once the fetch has ended. Esc or closing the window while it waits closes the
  // window and gives a kCancelled conversion; so does the application quitting. An exception on
  // the fetching thread gives a kNoResponse conversion with its text as the detail. Call on the
  // GUI thread, never while Running().
  Conversion Run(const Text& address, ConversionOptions options);

  // Starts something on the GUI thread with `start` and waits, holding the window's input as Run
  // does, until the `done` handed to `start` is called: true. Esc, closing the window or the
  // application quitting end the wait at once: false, and the window closes. The caller ends what
  // it started before `done` can outlive the wait. Call on the GUI thread, never while Running().
  using Start = std::function<void(const std::function<void()>& done)>;
  bool Await(const Start& start);

  // Whether a job is waiting for its fetch: while it does, nothing may start another action.
  bool Running() const { return running_; }

 private:
  // Await's wait, with the flag Esc and the close box set.
  bool Hold(std::atomic<bool>& cancel, const Start& start);

  QWidget& window_;
  bool running_ = false;
};

}  // namespace veltrano
