/*
 * Counts pages done and failed and redraws one status line in place on `out`, at most once per
 * kProgressInterval, erasing it on Clear and on destruction so other output starts on a clean
 * line.
 */
#include "cli/progress.h"

#include <cstdio>
#include <string>

#include "cli/translation.h"

namespace veltrano {
namespace {

constexpr const char* kEraseLine = "\r\x1B[K";

}  // namespace

bool ShowsProgress(bool error_is_terminal, std::size_t pages, bool quiet) {
  // A single page or a non-terminal standard error gives no progress.
  return error_is_terminal && pages > 1 && !quiet;
}

Progress::Progress(std::ostream& out, TerminalText& text, std::size_t total, bool enabled)
    : out_(out), text_(text), total_(total), enabled_(enabled) {}

Progress::~Progress() { Clear(); }

void Progress::PageDone(bool failed) {
  ++done_;
  if (failed) ++failed_;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - last_draw_ < kProgressInterval) return;
  last_draw_ = now;
  // Pages per second since construction, e.g. 30 pages in 12 s gives "2.5"; zero elapsed time
  // gives 0.0.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f",
                seconds > 0 ? static_cast<double>(done_) / seconds : 0.0);
  const std::string line =
      Translated("{1}/{2} pages, {3} failed, {4} pages/s",
                 {std::to_string(done_), std::to_string(total_), std::to_string(failed_), rate});
  // "\r" and ESC[K return to column 0 and erase to line end, so each draw replaces the last.
  out_ << kEraseLine << text_(line) << std::flush;
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  out_ << kEraseLine << std::flush;
  shown_ = false;
}

}  // namespace veltrano
