/*
 * Builds QTWEBENGINE_CHROMIUM_FLAGS from the user's switches. They are taken from that variable or
 * from the "--" arguments, given --jitless and --lang where they lack them, and joined back into
 * one string, quoted where a switch holds a space.
 */
#include "shell/browser/engine_flags.h"

#include <QByteArray>
#include <QtGlobal>
#include <utility>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

constexpr const char* kFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
const QString kJsFlagsPrefix = u"--js-flags="_s;
const QString kLangPrefix = u"--lang="_s;
constexpr QChar kQuote = u'"';

// Any of these spellings counts as the user's choice, so jitless is not added beside an explicit
// --no-jitless.
bool NamesJitless(const QString& js_flags) {
  for (const QString& flag : js_flags.split(u' ', Qt::SkipEmptyParts)) {
    if (flag == u"--jitless"_s || flag == u"--no-jitless"_s || flag == u"--nojitless"_s) {
      return true;
    }
  }
  return false;
}

}  // namespace

QStringList WithEngineSwitches(QStringList user) {
  bool has_js_flags = false;
  bool has_lang = false;
  for (QString& element : user) {
    if (element.startsWith(kLangPrefix)) has_lang = true;
    if (!element.startsWith(kJsFlagsPrefix)) continue;
    // Chromium keeps only the last --js-flags, so the user's V8 flags and ours share one.
    has_js_flags = true;
    const QString value = element.mid(kJsFlagsPrefix.size());
    if (!NamesJitless(value)) {
      // "--js-flags=--foo" becomes "--js-flags=--foo --jitless", and an empty "--js-flags="
      // becomes "--js-flags=--jitless".
      element = kJsFlagsPrefix + (value.isEmpty() ? u""_s : value + u' ') +
                QLatin1StringView(kJitlessFlag);
    }
  }
  if (!has_js_flags) user.append(kJsFlagsPrefix + QLatin1StringView(kJitlessFlag));
  if (!has_lang) user.append(QLatin1StringView(kEngineLanguageSwitch));
  return user;
}

QStringList SplitEngineFlags(const QString& flags) {
  QStringList switches;
  QString current;
  bool quoted = false;
  // `started` lets a bare "" yield an empty switch while runs of spaces yield none. For example, a
  // "b c" splits into "a" and "b c".
  bool started = false;
  for (const QChar c : flags) {
    if (c == kQuote) {
      quoted = !quoted;
      started = true;
    } else if (c == u' ' && !quoted) {
      if (started) switches.append(std::exchange(current, QString()));
      started = false;
    } else {
      current.append(c);
      started = true;
    }
  }
  if (started) switches.append(current);
  return switches;
}

QString JoinEngineFlags(const QStringList& switches) {
  QStringList parts;
  for (const QString& element : switches) {
    parts.append(element.contains(u' ') ? kQuote + element + kQuote : element);
  }
  return parts.join(u' ');
}

void ApplyEngineSwitches(int argc, char** argv) {
  QStringList user;
  if (qEnvironmentVariableIsSet(kFlagsVariable)) {
    user = SplitEngineFlags(qEnvironmentVariable(kFlagsVariable));
  } else {
    // argv[0] is the program itself and is skipped.
    for (int i = 1; i < argc; ++i) {
      const QString argument = QString::fromLocal8Bit(argv[i]);
      if (argument.startsWith(u"--"_s)) user.append(argument);
    }
  }
  qputenv(kFlagsVariable, JoinEngineFlags(WithEngineSwitches(user)).toLocal8Bit());
}

}  // namespace veltrano
