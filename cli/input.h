// Where the page addresses come from: the command line, input files and standard input.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"

namespace veltrano {

// The addresses in `in`, one a line: white space (space, tab, CR, LF, VT, FF) trimmed at both
// ends, blank lines and lines starting with '#' skipped.
std::vector<std::string> ReadAddressLines(std::istream& in);

struct InputError {
  std::string message;  // one line, without the program's name
};

// The addresses to convert, in order: those on the command line, then each input file's ("-"
// reads `standard_input`, only the first time). With neither, `standard_input`, unless it is a
// terminal: then an InputError, since no one would know the program waits for lines.
std::variant<std::vector<std::string>, InputError> GatherAddresses(const CliOptions& options,
                                                                   std::istream& standard_input,
                                                                   bool standard_input_is_terminal);

// An error when `path` cannot be opened for reading.
std::optional<InputError> CheckReadable(const std::string& path, const char* what);

}  // namespace veltrano
