/*
 * Produces the printable-ASCII address forms through PercentEncode, with IsPrintableAscii deciding
 * which bytes stay.
 */
#include "extract/download_address.h"

#include "extract/percent_coding.h"

namespace veltrano {

std::string DownloadAddress(const Text& box) {
  return PercentEncode(box.bytes(), IsPrintableAscii);
}

std::string EncodeAddressForRequest(std::string_view address) {
  return PercentEncode(address.substr(0, address.find('#')), IsPrintableAscii);
}

std::string RefererAddress(std::string_view page) {
  std::string referer = EncodeAddressForRequest(page);
  const std::size_t authority = referer.find("//");
  if (authority == std::string::npos) return referer;
  const std::size_t host = authority + 2;
  const std::size_t end = referer.find_first_of("/?", host);
  const std::size_t at = referer.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
  if (at != std::string::npos && at >= host) referer.erase(host, at + 1 - host);
  return referer;
}

}  // namespace veltrano
