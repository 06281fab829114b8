// The search site the program is built for: the default of the 搜索网站 setting.
#pragma once

namespace veltrano {

// Host and optional port, set when the program is built (the CMake cache variable
// VELTRANO_SEARCH_HOST); results come back for "/search?search=<keyword>&id=1". Empty when the
// program is built for no search site (the variable's placeholder default). Each program linking
// the shell defines it by compiling search_host.cpp with its host (veltrano_search_host in
// shell/CMakeLists.txt).
extern const char* const kSearchHost;

}  // namespace veltrano
