#include "shell/startup/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace veltrano {

QStringList InstallChineseTranslations() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  QStringList missing;
  for (const char* catalogue : kTranslationCatalogues) {
    const QString name = QString::fromLatin1(catalogue);
    // Owned by the application, so it lives as long as the texts it translates.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator)) {
      delete translator;
      missing.append(name);
    }
  }
  return missing;
}

}  // namespace veltrano
