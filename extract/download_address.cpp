#include "extract/download_address.h"

#include "extract/percent_decode.h"

namespace veltrano {

std::string DownloadAddress(const Text& box) {
  return PercentEncode(box.bytes(), IsPrintableAscii);
}

}  // namespace veltrano
