// Qt's own Chinese translations, so the standard menus and dialogs of Qt and of the browser
// engine read in Chinese whatever the user's locale.
#pragma once

#include <QString>
#include <QStringList>

namespace veltrano {

// The translation catalogues loaded, from Qt's translations folder (QLibraryInfo).
inline constexpr const char* kTranslationCatalogues[] = {"qtbase_zh_CN", "qtwebengine_zh_CN"};

// Loads every catalogue into the running application (which must exist) and installs it. Returns
// the names of those that could not be loaded (empty when all were), for a warning; the window
// then shows Qt's English texts for them.
QStringList InstallChineseTranslations();

}  // namespace veltrano
