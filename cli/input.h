// Where the page addresses come from: the command line, input files and standard input.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"

namespace veltrano {

struct InputError {
  std::string message;  // one line, without the program's name
};

// The longest line an input or cookie file may hold: far above any address or cookie, and the
// bound that keeps a file without line ends (/dev/zero) from being read without end.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// The lines of `in`, read once to its end, without their "\n" (a last line without one counts).
// An InputError naming `source` ("input file 'x'") when a line is longer than kMaxLineBytes,
// found as soon as that line passes the bound, or when reading fails.
std::variant<std::vector<std::string>, InputError> ReadLines(std::istream& in,
                                                             const std::string& source);

// The addresses in `in`, one a line: white space (space, tab, CR, LF, VT, FF) trimmed at both
// ends, blank lines and lines starting with '#' skipped. Errors as ReadLines gives them.
std::variant<std::vector<std::string>, InputError> ReadAddressLines(std::istream& in,
                                                                    const std::string& source);

// The addresses to convert, in order: those on the command line, then each input file's ("-"
// reads `standard_input`, only the first time). With neither, `standard_input`, unless it is a
// terminal: then an InputError, since no one would know the program waits for lines.
std::variant<std::vector<std::string>, InputError> GatherAddresses(const CliOptions& options,
                                                                   std::istream& standard_input,
                                                                   bool standard_input_is_terminal);

// An error when `path` cannot be opened for reading; `what` names the file ("cookie file").
std::optional<InputError> CheckReadable(const std::string& path, const char* what);

// How a message names the file at `path`: `what` ("input file"), translated, and the path.
std::string FileSource(const char* what, const std::string& path);

// The message for a file that could not be opened or read, with the system's reason (errno).
InputError CannotRead(const char* what, const std::string& path);

}  // namespace veltrano
