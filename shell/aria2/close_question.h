// The question before the window closes while its own aria2c has downloads queued or running:
// closing stops that aria2c, so they pause and resume at the next start, and the user is told so
// once rather than finding out later.
#pragma once

class QWidget;

namespace veltrano {

class Settings;

// objectName of the question, for tests and accessibility.
inline constexpr const char* kCloseQuestionName = "关闭时的下载";

// Whether `window` may close now. True at once when `running` is 0 or `settings` says not to
// ask; else asks over `window` and waits: 关闭 (the default, Enter) gives true, 不关闭 (Esc)
// false. 不再询问 ticked with 关闭 is written to `settings`. False while the question is open
// already, so a second close request asks nothing more.
bool MayCloseWithDownloads(QWidget& window, int running, Settings& settings);

}  // namespace veltrano
