#include "extract/download_address.h"

#include "extract/percent_coding.h"

namespace veltrano {

std::string DownloadAddress(const Text& box) {
  return PercentEncode(box.bytes(), IsPrintableAscii);
}

std::string EncodeAddressForRequest(std::string_view address) {
  return PercentEncode(address.substr(0, address.find('#')), IsPrintableAscii);
}

}  // namespace veltrano
