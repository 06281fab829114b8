/*
 * Reads line-oriented input for the command line. ReadLines splits a stream into lines with a
 * bound on each line's length. ReadAddressLines keeps the trimmed lines that are neither blank nor
 * comments. GatherAddresses merges addresses given as arguments with those of the input files or
 * standard input. FileSource and CannotRead build the translated source names and errno-based read
 * errors that the readers share.
 */
#include "cli/input.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "cli/translation.h"

namespace veltrano {
namespace {

constexpr const char* kWhiteSpace = " \t\r\n\v\f";
constexpr char kCommentMark = '#';
constexpr const char* kStandardInputName = "-";
constexpr const char* kStandardInput = "standard input";
constexpr const char* kInputFileName = "input file";
constexpr const char* kNoAddress = "no page address given";
// Read in pieces, so a line past the bound is noticed without holding much more than the bound.
constexpr std::size_t kReadPieceBytes = 64 << 10;

}  // namespace

std::string FileSource(const char* what, const std::string& path) {
  return Translated("{1} '{2}'", {Translated(what), path});
}

InputError CannotRead(const char* what, const std::string& path) {
  return InputError{
      Translated("cannot read {1}: {2}", {FileSource(what, path), std::strerror(errno)})};
}

// Reads fixed-size pieces and splits each at '\n', carrying a partial line across pieces. A '\r'
// stays in the line, and a last line without a line end is still kept. The bound is checked before
// each append, so an overlong line fails as soon as its collected bytes pass kMaxLineBytes and is
// reported as line lines.size()+1.
std::variant<std::vector<std::string>, InputError> ReadLines(std::istream& in,
                                                             const std::string& source) {
  std::vector<std::string> lines;
  std::string line;
  std::vector<char> piece(kReadPieceBytes);
  // A short last piece makes read fail, so gcount keeps the loop going for the bytes it did get;
  // the next call reads nothing and ends the loop.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    std::string_view data(piece.data(), static_cast<std::size_t>(in.gcount()));
    for (;;) {
      const std::size_t end = data.find('\n');
      const std::string_view part = data.substr(0, end);
      if (line.size() + part.size() > kMaxLineBytes) {
        return InputError{
            Translated("line {1} of {2} is longer than {3} bytes",
                       {std::to_string(lines.size() + 1), source, std::to_string(kMaxLineBytes)})};
      }
      line.append(part);
      if (end == std::string_view::npos) break;
      lines.push_back(std::move(line));
      line.clear();
      data.remove_prefix(end + 1);
    }
  }
  // Only bad() counts as an error, since failbit and eofbit end every read at end of input.
  if (in.bad())
    return InputError{Translated("cannot read {1}: {2}", {source, std::strerror(errno)})};
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::variant<std::vector<std::string>, InputError> ReadAddressLines(std::istream& in,
                                                                    const std::string& source) {
  auto read = ReadLines(in, source);
  const auto* lines = std::get_if<std::vector<std::string>>(&read);
  if (lines == nullptr) return read;
  std::vector<std::string> addresses;
  for (const std::string& line : *lines) {
    // Whitespace is trimmed at both ends, and '#' marks a comment only as the first non-blank
    // character: "  # x" is skipped while "a#b" is kept whole.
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
  // Adds the addresses of `in`; an error when it cannot be read whole.
  const auto append = [&](std::istream& in,
                          const std::string& source) -> std::optional<InputError> {
    auto read = ReadAddressLines(in, source);
    if (auto* error = std::get_if<InputError>(&read)) return std::move(*error);
    auto& lines = std::get<std::vector<std::string>>(read);
    addresses.insert(addresses.end(), std::make_move_iterator(lines.begin()),
                     std::make_move_iterator(lines.end()));
    return std::nullopt;
  };
  // Without input files, standard input is read only when no address came as an argument and it is
  // not a terminal, so an interactive run with no address fails instead of waiting.
  if (options.input_files.empty()) {
    if (!addresses.empty()) return addresses;
    if (standard_input_is_terminal) return InputError{Translated(kNoAddress)};
    if (auto error = append(standard_input, Translated(kStandardInput))) return *error;
    return addresses;
  }
  for (const std::string& path : options.input_files) {
    // A second "-" finds standard input at its end and adds nothing.
    if (path == kStandardInputName) {
      if (auto error = append(standard_input, Translated(kStandardInput))) return *error;
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return CannotRead(kInputFileName, path);
    if (auto error = append(file, FileSource(kInputFileName, path))) return *error;
  }
  return addresses;
}

}  // namespace veltrano
