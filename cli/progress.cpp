#include "cli/progress.h"

#include <cstdio>

namespace veltrano {
namespace {

constexpr const char* kEraseLine = "\r\x1B[K";

}  // namespace

bool ShowsProgress(bool error_is_terminal, std::size_t pages, bool quiet) {
  return error_is_terminal && pages > 1 && !quiet;
}

Progress::Progress(std::ostream& out, std::size_t total, bool enabled)
    : out_(out), total_(total), enabled_(enabled) {}

Progress::~Progress() { Clear(); }

void Progress::PageDone(bool failed) {
  ++done_;
  if (failed) ++failed_;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - last_draw_ < kProgressInterval) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char line[128];
  std::snprintf(line, sizeof line, "%s%zu/%zu pages, %zu failed, %.1f pages/s", kEraseLine, done_,
                total_, failed_, seconds > 0 ? static_cast<double>(done_) / seconds : 0.0);
  out_ << line << std::flush;
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  out_ << kEraseLine << std::flush;
  shown_ = false;
}

}  // namespace veltrano
