// Why a page gave no address, in the words of the converter's reason lines.
#pragma once

#include <string>

#include "extract/fetch/conversion.h"

namespace veltrano {

// One line, translated: an error status (400 and above) first, as the real reason ("HTTP status
// 404: no download list"), then what the conversion found; any other status that is not 2xx
// follows it. The fetch's own words stand as they are. Empty for a converted page.
std::string FailureReason(const Conversion& page);

}  // namespace veltrano
