// The percent encoders: EncodeAddressForRequest, DownloadAddress and PercentEncode give printable
// ASCII that adds no "#", encoding again changes nothing, and decoding the result gives the same
// bytes as decoding the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extract/download_address.h"
#include "extract/percent_coding.h"
#include "fuzz/property.h"
#include "text/text.h"

namespace {

using veltrano::fuzz::Require;

bool IsPrintableAsciiText(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) {
    return veltrano::IsPrintableAscii(static_cast<unsigned char>(c));
  });
}

std::size_t Hashes(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '#'));
}

veltrano::Text Decoded(std::string_view bytes) {
  return veltrano::DecodePercentEscapes(veltrano::BytesToText(veltrano::Bytes(bytes)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // A Text ends at its first zero byte; the encoders take bytes, so both are checked.
  const Text text = BytesToText(Bytes(input));

  const std::string request = EncodeAddressForRequest(input);
  Require(IsPrintableAsciiText(request), "request address is printable ASCII", input);
  Require(Hashes(request) == 0, "request address holds no #", input);
  Require(EncodeAddressForRequest(request) == request, "request encoding is idempotent", input);
  const std::string_view sent = text.bytes().substr(0, text.bytes().find('#'));
  Require(Decoded(EncodeAddressForRequest(text.bytes())) == Decoded(sent),
          "request address decodes as the address before its #", input);

  const std::string download = DownloadAddress(text);
  Require(IsPrintableAsciiText(download), "download address is printable ASCII", input);
  Require(Hashes(download) == Hashes(text.bytes()), "download address adds no #", input);
  Require(DownloadAddress(Text(download)) == download, "download encoding is idempotent", input);
  Require(Decoded(download) == Decoded(text.bytes()), "download address decodes as the box", input);

  const std::string escaped = PercentEncode(text.bytes(), [](unsigned char) { return false; });
  Require(IsPrintableAsciiText(escaped), "full escape is printable ASCII", input);
  Require(Decoded(escaped).bytes() == text.bytes(), "full escape decodes to the bytes", input);
  return 0;
}
