/*
 * Keeps the download archive as an in-memory set of its lines plus a descriptor opened for
 * appending to the file. Open reads every line through a second, read-only descriptor and checks
 * whether the file ends in a line end. Contains looks a URL up in the set. Add writes to the file
 * first and records the URL in the set only once that write succeeded, so the set never holds a
 * line the file lacks.
 */
#include "cli/download_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <istream>

#include "cli/translation.h"

namespace veltrano {
namespace {

constexpr const char* kArchiveName = "download archive";
constexpr mode_t kNewFileMode = 0600;  // it tells what this user downloads

// Loops because write may take fewer bytes than asked. An interrupted call is retried, and a
// result of zero or an error ends the loop with false.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::variant<std::unique_ptr<DownloadArchive>, InputError> DownloadArchive::Open(
    const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return CannotRead(kArchiveName, path);
  // Read through a second descriptor, so the one kept for appending is not closed with the
  // stream.
  const int read_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (read_fd < 0) {
    InputError error = CannotRead(kArchiveName, path);
    ::close(fd);
    return error;
  }
  __gnu_cxx::stdio_filebuf<char> buffer(read_fd, std::ios::in);
  std::istream in(&buffer);
  auto read = ReadLines(in, FileSource(kArchiveName, path));
  if (auto* error = std::get_if<InputError>(&read)) {
    ::close(fd);
    return std::move(*error);
  }
  // Starts as a line end so that an empty file (size 0) needs none. Otherwise the file's last byte
  // decides whether Add must first end an unfinished last line.
  char last = '\n';
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) {
    InputError error = CannotRead(kArchiveName, path);
    ::close(fd);
    return error;
  }
  std::unique_ptr<DownloadArchive> archive(new DownloadArchive(fd, path, last != '\n'));
  for (std::string& line : std::get<std::vector<std::string>>(read)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    archive->lines_.insert(std::move(line));
  }
  return archive;
}

DownloadArchive::DownloadArchive(int fd, std::string path, bool needs_line_end)
    : fd_(fd), path_(std::move(path)), needs_line_end_(needs_line_end) {}

DownloadArchive::~DownloadArchive() { ::close(fd_); }

bool DownloadArchive::Contains(std::string_view url) const {
  return lines_.find(std::string(url)) != lines_.end();
}

std::optional<std::string> DownloadArchive::Add(const std::string& url) {
  // One write per line, so a line is either whole in the file or, on a full disk, cut short.
  const std::string line = (needs_line_end_ ? "\n" : "") + url + "\n";
  if (!WriteAll(fd_, line)) {
    return Translated("cannot write {1}: {2}",
                      {FileSource(kArchiveName, path_), std::strerror(errno)});
  }
  // After one successful write the file ends in a line end again, so later lines get no leading
  // one.
  needs_line_end_ = false;
  lines_.insert(url);
  return std::nullopt;
}

}  // namespace veltrano
