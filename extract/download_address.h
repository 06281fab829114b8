// The printable-ASCII forms an address takes when it is handed on: the download address given to
// outside programs (a download program, the clipboard), and the page address given to libcurl.
// Both keep the bytes exactly as written, in a form every program reads as those bytes.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace veltrano {

// `box` with every byte 0x80 or above, every space and every control byte (below 0x20, and DEL)
// written as "%XX" (capital hex digits); all other bytes, "%" included, as they are. GBK names
// thus reach the server as the GBK bytes, not re-encoded as UTF-8 by the receiving program. The
// result is pure printable ASCII; the empty Text gives the empty string.
std::string DownloadAddress(const Text& box);

// The address as it goes to libcurl: cut at the first "#", with spaces, control bytes and bytes
// 0x80 or above percent-encoded (capital hex digits). Every other byte is left as typed.
std::string EncodeAddressForRequest(std::string_view address);

// `page` as the Referer handed on with a download: the request form above without the user name
// and password ("user:pw@" between "//" and the host), so neither the fragment nor credentials
// reach a third party. The empty string for an empty page.
std::string RefererAddress(std::string_view page);

}  // namespace veltrano
