/*
 * Defines kSearchHost from the build-time macro VELTRANO_SEARCH_HOST.
 */
#include "shell/settings/search_host.h"

namespace veltrano {

const char* const kSearchHost = VELTRANO_SEARCH_HOST;

}  // namespace veltrano
