// The search site the program is built for: the default of the 搜索网站 setting.
#pragma once

namespace veltrano {

// Host and optional port, set when the program is built (the CMake cache variable
// VELTRANO_SEARCH_HOST); results come back for "/search?search=<keyword>&id=1". Defined in
// search_host.cpp alone, so building for another site recompiles that one file.
extern const char* const kSearchHost;

}  // namespace veltrano
