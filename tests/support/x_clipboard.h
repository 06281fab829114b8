// The X clipboard as another program sees it, for the window tests of copy entries.
#pragma once

#include <QProcess>
#include <QString>
#include <QTest>
#include <optional>
#include <string>

#include "tests/support/shown_window.h"

namespace veltrano::test {

// The X clipboard's text as another program reads it, or nothing when it could not be read.
inline std::optional<std::string> XClipboard() {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"),
              {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  // The event loop must run meanwhile: this process answers xclip's request for the text.
  if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; },
                       kGuiTimeout.count()) ||
      xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) {
    return std::nullopt;
  }
  return xclip.readAllStandardOutput().toStdString();
}

}  // namespace veltrano::test
