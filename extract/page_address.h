// The page address as people paste it, made into the one address both the browser and the fetch
// get: white space from the ends of a copied line gone, "http://" where no scheme was written.
#pragma once

#include "text/text.h"

namespace veltrano {

// `typed` without the ASCII spaces, tabs, CRs and LFs at both ends; then, unless it starts with a
// scheme, "http://" in front. A scheme is a letter, then letters, digits, "+", "-" or ".", then a
// ":" not followed by a digit, so "magnet:?..." keeps its scheme while "localhost:8118/x" (a host
// and a port) gets "http://". The bytes in between are kept as they are; an address that is only
// white space gives the empty Text.
Text NormalisePageAddress(const Text& typed);

}  // namespace veltrano
