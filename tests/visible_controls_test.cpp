// Page text made safe to show and to save under: what reorders or breaks it becomes visible.
#include "shell/controls/visible_controls.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

// Displayable escapes only bidi controls and line or paragraph separators, as %XX of their UTF-8
// bytes. It leaves C0 and C1 controls such as ESC, bell and newline as they are. SafeFileName
// replaces each of these characters, controls included, with one underscore, so tab then DEL gives
// "__".
TEST(VisibleControlsTest, ReorderingCharactersShowAsEscapesAndFileNamesLoseControls) {
  const struct {
    const char* name;
    const char* text;       // UTF-8
    const char* displayed;  // Displayable
    const char* file_name;  // SafeFileName
  } kRows[] = {
      {"plain", "电影 a.mkv", "电影 a.mkv", "电影 a.mkv"},
      {"right-to-left override", "Movie\u202E4pm.desktop", "Movie%E2%80%AE4pm.desktop",
       "Movie_4pm.desktop"},
      {"arabic letter mark and marks", "a\u061Cb\u200Ec\u200Fd", "a%D8%9Cb%E2%80%8Ec%E2%80%8Fd",
       "a_b_c_d"},
      {"embedding and pop", "\u202Ax\u202C", "%E2%80%AAx%E2%80%AC", "_x_"},
      {"isolates", "\u2066x\u2069", "%E2%81%A6x%E2%81%A9", "_x_"},
      {"line and paragraph separators", "a\u2028b\u2029", "a%E2%80%A8b%E2%80%A9", "a_b_"},
      {"terminal escape and bell", "evil\x1B[31mred\x07.mp4", "evil\x1B[31mred\x07.mp4",
       "evil_[31mred_.mp4"},
      {"line break, tab and DEL", "pwn\n.sh\t\x7F", "pwn\n.sh\t\x7F", "pwn_.sh__"},
      {"C1 control", "a\u0085b", "a\u0085b", "a_b"},
      {"neighbours stay", "\u200D\u202F\u2065", "\u200D\u202F\u2065", "\u200D\u202F\u2065"},
  };
  // Each row's text is decoded from UTF-8 before both functions see it, and both results are
  // compared as UTF-8 bytes.
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const QString text = QString::fromUtf8(row.text);
    EXPECT_EQ(Displayable(text).toStdString(), row.displayed);
    EXPECT_EQ(SafeFileName(text).toStdString(), row.file_name);
  }
}

}  // namespace
}  // namespace veltrano
