// TerminalText for a UTF-8 terminal: whatever the bytes, what it prints is valid UTF-8 and holds
// no C0 control, DEL, C1 control or bidirectional control, also when shortened.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/terminal_text.h"
#include "extract/address_charset.h"
#include "fuzz/property.h"

namespace {

// The UTF-8 forms of the bidirectional controls. In valid UTF-8 a character's bytes cannot start
// inside another's, so a plain search finds them.
constexpr std::string_view kBidiControls[] = {
    "\xD8\x9C",                                                                      // U+061C
    "\xE2\x80\x8E", "\xE2\x80\x8F",                                                  // U+200E-F
    "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",  // U+202A-E
    "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9",                  // U+2066-9
};

// Whether `shown` holds a C1 control (U+0080..U+009F, "\xC2\x80".."\xC2\x9F" in UTF-8).
bool HoldsC1Control(std::string_view shown) {
  for (std::size_t at = shown.find('\xC2'); at != std::string_view::npos && at + 1 < shown.size();
       at = shown.find('\xC2', at + 1)) {
    if (static_cast<unsigned char>(shown[at + 1]) <= 0x9F) return true;
  }
  return false;
}

void RequireSafe(std::string_view shown, const char* what, std::string_view input) {
  using veltrano::fuzz::Require;
  Require(veltrano::IsValidUtf8(shown), what, input);
  Require(std::none_of(shown.begin(), shown.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
          what, input);
  Require(!HoldsC1Control(shown), what, input);
  for (const std::string_view control : kBidiControls) {
    Require(shown.find(control) == std::string_view::npos, what, input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // One TerminalText for every input, as the program keeps one: state must not leak between texts.
  static TerminalText text("UTF-8");
  RequireSafe(text(input), "shown text is safe UTF-8", input);
  RequireSafe(text.Convert(input, SourceEncoding::kGbk), "GBK text is safe UTF-8", input);
  RequireSafe(text.Convert(input, SourceEncoding::kUtf8), "UTF-8 text is safe UTF-8", input);
  // The first byte picks how short, so short cuts through every kind of character are tried.
  const std::size_t max_bytes = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  RequireSafe(text.Shortened(input, max_bytes), "shortened text is safe UTF-8", input);
  return 0;
}
