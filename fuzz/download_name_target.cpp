// DownloadName: whatever the page's bytes, the name aria2 saves under is valid UTF-8 of at most
// kMaxDownloadNameBytes bytes, with no "/", no control, bidi control or line separator, no
// leading dot, and not made of spaces and dots alone; it is empty only when the address has no
// last path segment to name the file by.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extract/address_charset.h"
#include "extract/download_name.h"
#include "fuzz/property.h"
#include "text/control_code_points.h"
#include "text/text.h"

namespace {

using veltrano::fuzz::Require;

bool BreaksAName(char32_t c) {
  return c == '/' || veltrano::IsControlCharacter(c) || veltrano::IsBidiControl(c) ||
         veltrano::IsLineSeparator(c);
}

void RequireSafe(std::string_view name, std::string_view input) {
  using namespace veltrano;
  Require(IsValidUtf8(name), "name is valid UTF-8", input);
  Require(name.size() <= kMaxDownloadNameBytes, "name fits the byte limit", input);
  Require(name.empty() || name.front() != '.', "name has no leading dot", input);
  bool only_spaces_and_dots = true;
  for (std::string_view rest = name; !rest.empty(); rest.remove_prefix(Utf8SequenceLength(rest))) {
    const char32_t c = FirstCodePoint(rest);
    Require(!BreaksAName(c), "name holds no slash, control, bidi control or line separator", input);
    only_spaces_and_dots = only_spaces_and_dots && (c == ' ' || c == '.' || c == 0x3000);
  }
  Require(name.empty() || !only_spaces_and_dots, "name is not only spaces and dots", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The bytes as a whole decoded address, scheme and host included if the input has them.
  RequireSafe(DownloadName(BytesToText(Bytes(input))), input);
  // The bytes as the last path segment of an address: a segment that is there names the file.
  std::string segment(input.substr(0, input.find('\0')));
  std::erase_if(segment, [](char c) { return c == '/' || c == '?' || c == '#'; });
  const std::string name = DownloadName(Text("http://h/" + segment));
  RequireSafe(name, input);
  Require(segment.empty() || !name.empty(), "a file named by the address gets a name", input);
  return 0;
}
