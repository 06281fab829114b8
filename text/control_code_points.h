// Characters that act on how the text around them is shown, or break it, instead of showing
// themselves: text from a page or a server uses them to read as something it is not (an address
// ending in "vkm.exe" shown as "exe.mkv", a menu caption split in two). Every place that shows
// such text to the user tests its characters (code points) against these lists.
#pragma once

namespace veltrano {

// C0 controls, DEL and the C1 controls (U+0080..U+009F).
constexpr bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Bidirectional formatting characters: ARABIC LETTER MARK, the left-to-right and right-to-left
// marks, the embeddings and overrides (U+202A..U+202E) and the isolates (U+2066..U+2069).
constexpr bool IsBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// LINE SEPARATOR and PARAGRAPH SEPARATOR, which break a line wherever one line is shown.
constexpr bool IsLineSeparator(char32_t c) { return c == 0x2028 || c == 0x2029; }

}  // namespace veltrano
