// Veltrano's entry point: settles the engine's switches, the sandbox and the translations, builds
// the window, shows it and runs the event loop until the window is closed. Takes no command-line
// arguments of its own; "--" switches go to the browser engine.
#include <QApplication>
#include <cstdio>

#include "shell/browser/engine_flags.h"
#include "shell/settings/settings.h"
#include "shell/startup/single_instance.h"
#include "shell/startup/startup.h"
#include "shell/startup/translations.h"
#include "shell/window/main_window.h"

int main(int argc, char** argv) {
  veltrano::ApplyEngineSwitches(argc, argv);
  veltrano::DisableWebEngineSandboxForRoot();
  veltrano::SetApplicationIdentity();
  QApplication app(argc, argv);
  for (const QString& missing : veltrano::InstallChineseTranslations()) {
    std::fprintf(stderr, "veltrano: translation %s not found; install qt6-translations-l10n\n",
                 qPrintable(missing));
  }
  // The profile on disk takes one window; a second start brings that one forward instead.
  const bool profile_on_disk = veltrano::Settings().values().keep_browsing_data;
  if (profile_on_disk && veltrano::HandOverToRunningWindow()) return 0;
  veltrano::MainWindow window;
  if (profile_on_disk) veltrano::ListenForLaterStarts(window);
  window.ShowCentred();
  return QApplication::exec();
}
