// One progress line for long batches, on a terminal: pages done of total, failures, rate.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>

#include "cli/terminal_text.h"

namespace veltrano {

inline constexpr std::chrono::milliseconds kProgressInterval{100};  // at most ten draws a second

// Whether a batch shows progress: standard error is a terminal, more than one page, not quiet.
bool ShowsProgress(bool error_is_terminal, std::size_t pages, bool quiet);

// Draws the line on `out` in place ("\r" and erase-to-end-of-line), translated and shown by
// `text`, only when enabled. Call
// Clear() before printing anything else to `out`; a later PageDone() draws it again.
class Progress {
 public:
  // `out` and `text` must outlive the progress line.
  Progress(std::ostream& out, TerminalText& text, std::size_t total, bool enabled);
  ~Progress();  // erases the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Counts one page; redraws when kProgressInterval has passed since the last draw.
  void PageDone(bool failed);
  // Erases the line if it is shown.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& out_;
  TerminalText& text_;
  const std::size_t total_;
  const bool enabled_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  bool shown_ = false;
};

}  // namespace veltrano
