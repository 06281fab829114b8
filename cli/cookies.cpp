/*
 * Opens the cookie file in binary mode and hands it to ReadLines, so every error names the cookie
 * file and its path.
 */
#include "cli/cookies.h"

#include <fstream>

namespace veltrano {
namespace {

constexpr const char* kCookieFileName = "cookie file";

}  // namespace

std::variant<std::vector<std::string>, InputError> ReadCookieFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return CannotRead(kCookieFileName, path);
  return ReadLines(file, FileSource(kCookieFileName, path));
}

}  // namespace veltrano
