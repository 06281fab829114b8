#include "extract/download_address.h"

#include "extract/percent_decode.h"

namespace veltrano {
namespace {

bool PrintableAscii(unsigned char byte) { return byte > ' ' && byte < 0x7F; }

}  // namespace

std::string DownloadAddress(const Text& box) { return PercentEncode(box.bytes(), PrintableAscii); }

}  // namespace veltrano
