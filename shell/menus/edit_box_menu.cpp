/*
 * Builds the edit boxes' context menus on demand. UsePlainBoxMenu switches a box to a custom menu,
 * and on each request makes Qt's standard menu, appends the caller's entries and pops it up, to be
 * deleted on close. UseEditBoxMenu wraps that, putting the shared address entries from
 * kEditBoxMenuEntries before the caller's own. Each entry function reads the box while the menu is
 * built and captures that value, so the action uses what was shown. DownloadAddressUrl is the one
 * conversion from a box's bytes to a URL that can be opened.
 */
#include "shell/menus/edit_box_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QString>
#include <string>
#include <utility>

#include "extract/download_address.h"
#include "shell/controls/control_access.h"
#include "shell/controls/controls.h"
#include "shell/desktop/download_manager.h"
#include "shell/desktop/download_words.h"
#include "shell/desktop/outside_program.h"
#include "shell/settings/settings_dialog.h"

namespace veltrano {
namespace {

// Veltrano's entries, in menu order, after the standard ones.
constexpr EditBoxMenuEntry kEditBoxMenuEntries[] = {AddOpenDownloadAddress, AddCopyDownloadAddress};

}  // namespace

QUrl DownloadAddressUrl(const EditBox& box) {
  const std::string address = DownloadAddress(GetEditText(box));
  const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address));
  // An address QUrl rejects, or one without a scheme, becomes the empty QUrl, which leaves 打开下载地址
  // disabled.
  if (!url.isValid() || url.scheme().isEmpty()) return {};
  return url;
}

void UseEditBoxMenu(EditBox& box, MoreMenuEntries more) {
  UsePlainBoxMenu(box, [&box, more = std::move(more)](QMenu& menu) {
    for (const EditBoxMenuEntry add : kEditBoxMenuEntries) add(menu, box);
    // The separator is added only when the caller has entries, so an empty `more` leaves no
    // separator at the end.
    if (more) {
      menu.addSeparator();
      more(menu);
    }
  });
}

void UsePlainBoxMenu(EditBox& box, MoreMenuEntries more) {
  box.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&box, &QWidget::customContextMenuRequested, &box,
                   [&box, more = std::move(more)](const QPoint& at) {
                     QMenu* menu = box.createStandardContextMenu();
                     menu->addSeparator();
                     // `more` must hold a callable here; calling an empty std::function throws
                     // std::bad_function_call.
                     more(*menu);
                     // A new menu is made on every request, so WA_DeleteOnClose frees each one
                     // once it closes.
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     menu->popup(box.mapToGlobal(at));
                   });
}

void AddOpenDownloadAddress(QMenu& menu, EditBox& box) {
  QAction* open = menu.addAction(QString::fromUtf8(kOpenDownloadAddressCaption));
  open->setObjectName(QString::fromUtf8(kOpenDownloadAddressName));
  // Taken when the menu opens: the address the user sees is the one handed over.
  const QUrl address = DownloadAddressUrl(box);
  open->setEnabled(!address.isEmpty());
  QObject::connect(open, &QAction::triggered, &box,
                   [&box, address] { OpenWithOutsideProgramOrSay(box.window(), address); });
}

void AddCopyDownloadAddress(QMenu& menu, EditBox& box) {
  QAction* copy = menu.addAction(QString::fromUtf8(kCopyDownloadAddressCaption));
  copy->setObjectName(QString::fromUtf8(kCopyDownloadAddressName));
  const Text bytes = GetEditText(box);
  // Enabled for any non-empty text, even text DownloadAddressUrl rejects, because copying needs no
  // scheme.
  copy->setEnabled(!bytes.empty());
  // Pure ASCII, so every program reads back exactly these bytes, whatever its encoding.
  const QString address = QString::fromLatin1(DownloadAddress(bytes));
  QObject::connect(copy, &QAction::triggered, &box,
                   [address] { QGuiApplication::clipboard()->setText(address); });
}

void AddSettingsEntry(QMenu& menu, EditBox& box, Settings& settings,
                      const SettingsHooks& hooks) {
  QAction* open = menu.addAction(QString::fromUtf8(kSettingsCaption));
  open->setObjectName(QString::fromUtf8(kSettingsEntryName));
  QObject::connect(open, &QAction::triggered, &box, [&box, &settings, hooks] {
    OpenSettingsDialog(box.window(), settings, hooks);
  });
}

void AddDownloadsEntry(QMenu& menu, QWidget& window) {
  // The key is shown beside the entry; the window itself holds the shortcut.
  QAction* open = menu.addAction(QString::fromUtf16(download_words::kReopenEntry) + u'\t' +
                                 QString::fromLatin1(download_words::kReopenKey));
  open->setObjectName(QString::fromUtf8(kDownloadsEntryName));
  // The window is the context, so the connection ends when the window is destroyed.
  QObject::connect(open, &QAction::triggered, &window, [&window] { ShowDownloadsWindow(&window); });
}

}  // namespace veltrano
