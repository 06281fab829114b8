// The switches Veltrano gives the embedded browser engine (Chromium inside QWebEngine), added to
// those the user passes, never replacing them.
#pragma once

#include <QString>
#include <QStringList>

namespace veltrano {

// The engine's own pages (errors, its dialogs) in Chinese.
inline constexpr const char* kEngineLanguageSwitch = "--lang=zh-CN";
// V8 without its just-in-time compiler, which also removes WebAssembly: far less attack surface
// for hostile scripts on an engine that gets no security updates.
inline constexpr const char* kJitlessFlag = "--jitless";

// The engine's switches: `user` (the switches as QWebEngine reads them, one per element) with
// kJitlessFlag added to their V8 flags (inside an existing --js-flags, or as a new one) unless
// they already name jitless mode either way, and kEngineLanguageSwitch unless they set --lang.
QStringList WithEngineSwitches(QStringList user);

// QTWEBENGINE_CHROMIUM_FLAGS split as QWebEngine splits it: at unquoted spaces, with double
// quotes removed. And the reverse: `switches` joined by spaces, quoting those that hold one.
QStringList SplitEngineFlags(const QString& flags);
QString JoinEngineFlags(const QStringList& switches);

// Sets QTWEBENGINE_CHROMIUM_FLAGS to the engine's switches. The user's switches come from that
// variable or, when it is unset, from the program's "--" arguments (QWebEngine reads them there,
// but ignores them once the variable is set). Call before the QApplication exists.
void ApplyEngineSwitches(int argc, char** argv);

}  // namespace veltrano
