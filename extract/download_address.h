// The download address handed to outside programs (a download program, the clipboard): the
// box's bytes exactly as the site wrote them, in a form every program reads as those bytes.
#pragma once

#include <string>

#include "text/text.h"

namespace veltrano {

// `box` with every byte 0x80 or above, every space and every control byte (below 0x20, and DEL)
// written as "%XX" (capital hex digits); all other bytes, "%" included, as they are. GBK names
// thus reach the server as the GBK bytes, not re-encoded as UTF-8 by the receiving program. The
// result is pure printable ASCII; the empty Text gives the empty string.
std::string DownloadAddress(const Text& box);

}  // namespace veltrano
