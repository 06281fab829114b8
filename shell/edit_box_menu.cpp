/*
 * Builds an edit box's right-click menu from Qt's standard entries, a separator, then each
 * function in kEditBoxMenuEntries in array order. The one here offers the download address found
 * in the box's text to an outside program. UseEditBoxMenu replaces the built-in menu with this
 * one, built afresh on each request.
 */
#include "shell/edit_box_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <string>

#include "extract/download_address.h"
#include "shell/control_access.h"
#include "shell/controls.h"
#include "shell/outside_program.h"

namespace veltrano {
namespace {

// Veltrano's entries, in menu order, after the standard ones.
constexpr EditBoxMenuEntry kEditBoxMenuEntries[] = {AddOpenDownloadAddress};

}  // namespace

QUrl DownloadAddressUrl(const EditBox& box) {
  const std::string address = DownloadAddress(GetEditText(box));
  const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address));
  // An empty extracted address, one QUrl cannot parse or one with no scheme gives an empty QUrl,
  // which leaves the menu entry disabled.
  if (!url.isValid() || url.scheme().isEmpty()) return {};
  return url;
}

QMenu* CreateEditBoxMenu(EditBox& box) {
  QMenu* menu = box.createStandardContextMenu();
  menu->addSeparator();
  for (const EditBoxMenuEntry add : kEditBoxMenuEntries) add(*menu, box);
  return menu;
}

void UseEditBoxMenu(EditBox& box) {
  box.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&box, &QWidget::customContextMenuRequested, &box, [&box](const QPoint& at) {
    QMenu* menu = CreateEditBoxMenu(box);
    // A new menu is made on each request, so it must delete itself once closed; popup does not
    // wait.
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

}  // namespace veltrano
