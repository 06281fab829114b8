// The display rule both front ends read a download address by: the bytes of a decoded address
// carry no charset, so one rule picks how they are shown.
#pragma once

#include <cstddef>
#include <string_view>

namespace veltrano {

enum class SourceEncoding { kGbk, kUtf8 };

// How a decoded address is read for display: as UTF-8 when it is valid UTF-8 and holds at least
// one byte 0x80 or above (the rule browsers use for escaped addresses), else as GBK (GB18030).
// Most sites escape names in UTF-8, and a GBK name of three or more characters is valid UTF-8 by
// chance well under one time in a hundred; a short one may be, and is then shown wrongly.
SourceEncoding DisplayEncodingOf(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Length in bytes (1 to 4) of the well-formed UTF-8 character that starts `bytes`, or 0 when
// none does (`bytes` empty included).
std::size_t Utf8SequenceLength(std::string_view bytes);

// The code point of the well-formed UTF-8 character that starts `bytes`, or kNoCodePoint when
// none does (`bytes` empty included).
inline constexpr char32_t kNoCodePoint = 0xFFFD;
char32_t FirstCodePoint(std::string_view bytes);

}  // namespace veltrano
