// The --download-archive file: the --url form of every entry already printed, one a line, so a
// later run prints only what is new.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>

#include "cli/input.h"

namespace veltrano {

class DownloadArchive {
 public:
  // Reads the archive at `path`, creating it empty (mode 0600) when missing, and keeps it open to
  // add to. An InputError when it cannot be created, opened or read, or a line is longer than
  // kMaxLineBytes. A CR before a line's end is not part of the line.
  static std::variant<std::unique_ptr<DownloadArchive>, InputError> Open(const std::string& path);

  ~DownloadArchive();
  DownloadArchive(const DownloadArchive&) = delete;
  DownloadArchive& operator=(const DownloadArchive&) = delete;

  // Whether `url` is a line of the archive, read at the start or added since.
  bool Contains(std::string_view url) const;

  // Appends `url` and a line end to the file at once (after a line end the file lacked) and
  // counts it as a line. An InputError-style message when the write failed; then the archive
  // keeps what it held.
  std::optional<std::string> Add(const std::string& url);

 private:
  DownloadArchive(int fd, std::string path, bool needs_line_end);

  int fd_;
  std::string path_;
  bool needs_line_end_;  // the file's last line has no line end yet
  std::unordered_set<std::string> lines_;
};

}  // namespace veltrano
