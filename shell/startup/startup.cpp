/*
 * Two steps run before the QApplication exists: the engine's sandbox is turned off for root only,
 * and the application is named so desktops match the window to its launcher.
 */
#include "shell/startup/startup.h"

#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace veltrano {

void DisableWebEngineSandboxForRoot() {
  if (geteuid() != 0) return;
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
  std::fprintf(stderr, "%s\n", kSandboxOffNotice);
}

void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

}  // namespace veltrano
