#include "extract/page_address.h"

#include <string_view>

namespace veltrano {
namespace {

constexpr std::string_view kTrimmed = " \t\r\n";
constexpr std::string_view kDefaultScheme = "http://";

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithScheme(std::string_view address) {
  if (address.empty() || !IsLetter(address.front())) return false;
  std::size_t i = 1;
  while (i < address.size() && (IsLetter(address[i]) || IsDigit(address[i]) || address[i] == '+' ||
                                address[i] == '-' || address[i] == '.')) {
    ++i;
  }
  // "host:8118" reads as a scheme by the character rules alone; a digit after the colon marks
  // it as a port instead.
  return i < address.size() && address[i] == ':' &&
         (i + 1 == address.size() || !IsDigit(address[i + 1]));
}

}  // namespace

Text NormalisePageAddress(const Text& typed) {
  std::string_view address = typed.bytes();
  // Lead and trail bytes of GBK pairs are 0x40 or above, so byte-wise trimming splits no pair.
  const std::size_t first = address.find_first_not_of(kTrimmed);
  if (first == std::string_view::npos) return Text();
  address = address.substr(first, address.find_last_not_of(kTrimmed) - first + 1);
  if (StartsWithScheme(address)) return Text(address);
  return ConcatText({kDefaultScheme, address});
}

}  // namespace veltrano
