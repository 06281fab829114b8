// NormalisePageAddress: a normalised address is normalised already.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extract/page_address.h"
#include "fuzz/property.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Only the bytes before the input's first zero reach NormalisePageAddress.
  const Text once = NormalisePageAddress(BytesToText(Bytes(input)));
  // The second pass must return the first result exactly, or Require reports the input and aborts.
  fuzz::Require(NormalisePageAddress(once) == once, "normalising twice changes nothing", input);
  return 0;
}
