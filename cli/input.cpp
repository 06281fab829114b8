#include "cli/input.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace veltrano {
namespace {

constexpr const char* kWhiteSpace = " \t\r\n\v\f";
constexpr char kCommentMark = '#';
constexpr const char* kStandardInputName = "-";
constexpr const char* kInputFileName = "input file";
constexpr const char* kNoAddress = "no page address given";

InputError CannotRead(const char* what, const std::string& path) {
  return InputError{"cannot read " + std::string(what) + " '" + path +
                    "': " + std::strerror(errno)};
}

}  // namespace

std::vector<std::string> ReadAddressLines(std::istream& in) {
  std::vector<std::string> addresses;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos || line[first] == kCommentMark) continue;
    const std::size_t last = line.find_last_not_of(kWhiteSpace);
    addresses.push_back(line.substr(first, last - first + 1));
  }
  return addresses;
}

std::optional<InputError> CheckReadable(const std::string& path, const char* what) {
  std::ifstream file(path);
  if (file) return std::nullopt;
  return CannotRead(what, path);
}

std::variant<std::vector<std::string>, InputError> GatherAddresses(
    const CliOptions& options, std::istream& standard_input, bool standard_input_is_terminal) {
  std::vector<std::string> addresses = options.addresses;
  const auto append = [&](std::istream& in) {
    std::vector<std::string> lines = ReadAddressLines(in);
    addresses.insert(addresses.end(), std::make_move_iterator(lines.begin()),
                     std::make_move_iterator(lines.end()));
  };
  if (options.input_files.empty()) {
    if (!addresses.empty()) return addresses;
    if (standard_input_is_terminal) return InputError{kNoAddress};
    append(standard_input);
    return addresses;
  }
  for (const std::string& path : options.input_files) {
    if (path == kStandardInputName) {
      append(standard_input);  // a second "-" finds it at its end and adds nothing
      continue;
    }
    std::ifstream file(path);
    if (!file) {
      return CannotRead(kInputFileName, path);
    }
    append(file);
    if (file.bad()) {
      return CannotRead(kInputFileName, path);
    }
  }
  return addresses;
}

}  // namespace veltrano
