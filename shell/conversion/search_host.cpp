/*
 * Defines kSearchHost from the VELTRANO_SEARCH_HOST macro, so the build sets it.
 */
#include "shell/conversion/actions.h"

namespace veltrano {

const char* const kSearchHost = VELTRANO_SEARCH_HOST;

}  // namespace veltrano
