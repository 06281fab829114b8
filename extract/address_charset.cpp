/*
 * Utf8SequenceLength checks one UTF-8 character by its lead and second byte, and the other three
 * functions build on it. So its byte ranges decide what counts as well-formed for decoding,
 * validation and the display choice alike.
 */
#include "extract/address_charset.h"

#include <algorithm>

namespace veltrano {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t Utf8SequenceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  // Leads 0xC0 and 0xC1 fall to the else branch, since they could only encode values below 0x80 in
  // an overlong form.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // The narrowed bounds apply only to the second byte; later bytes need just the 10xxxxxx pattern.
  if (s.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(at(i))) return 0;
  }
  return length;
}

char32_t FirstCodePoint(std::string_view bytes) {
  const std::size_t length = Utf8SequenceLength(bytes);
  if (length == 0) return kNoCodePoint;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (length == 1) return lead;
  // The lead byte keeps 7 - length bits of the value, each later byte 6.
  auto c = static_cast<char32_t>(lead & (0x7F >> length));
  for (std::size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
  }
  return c;
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

SourceEncoding DisplayEncodingOf(std::string_view bytes) {
  const bool has_high_byte = std::any_of(
      bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // Pure ASCII reads the same in both encodings, so it takes the GBK branch.
  return has_high_byte && IsValidUtf8(bytes) ? SourceEncoding::kUtf8 : SourceEncoding::kGbk;
}

}  // namespace veltrano
