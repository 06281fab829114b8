// The --cookies file, read once for the whole batch.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/input.h"

namespace veltrano {

// Every line of the file at `path`, read once to its end (so a pipe, such as "<(...)", serves
// every page), without line ends; the fetch hands on only the Netscape lines that name a domain.
// An InputError when it cannot be opened or read, or a line is longer than kMaxLineBytes.
std::variant<std::vector<std::string>, InputError> ReadCookieFile(const std::string& path);

}  // namespace veltrano
