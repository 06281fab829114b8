// The file name a download is saved under, for both front ends: what `--aria2` prints as out=,
// and what the window hands aria2.
#pragma once

#include <cstddef>
#include <string>

#include "text/text.h"

namespace veltrano {

// A name is cut to at most this many bytes: most file systems allow 255.
inline constexpr std::size_t kMaxDownloadNameBytes = 240;
// What stands in a name for a character that must not: "/", a control, bidi control or line
// separator character, a leading dot, a byte that is no character.
inline constexpr char kNameReplacement = '_';
// The name of a file whose own name would be nothing but spaces and dots, or nothing at all.
inline constexpr const char* kFallbackDownloadName = "download";

// The name for the decoded download address `address` (as the result box holds it): the last
// path segment of DownloadAddress(address), query and fragment left out, percent-decoded, read
// by the display rule (valid UTF-8 as UTF-8, otherwise GBK) and given in UTF-8, with "/", control
// characters (C0, DEL, C1), bidi controls, line separators (text/control_code_points.h) and a
// leading "." each replaced by kNameReplacement, cut to kMaxDownloadNameBytes without splitting a
// character. kFallbackDownloadName when what is left is empty or only spaces (ASCII or
// ideographic) and dots. Empty when the address has no path segment (no "scheme://host/", or a
// path that ends in "/"): the downloader then picks a name.
std::string DownloadName(const Text& address);

}  // namespace veltrano
