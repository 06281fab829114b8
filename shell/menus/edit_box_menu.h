// The context menu of the window's edit boxes: Qt's standard edit entries, translated, then for
// the address boxes (编辑框1 and 编辑框2) Veltrano's own entries for the download address the box
// holds, and for every box what the window adds (设置, among others).
//
// To add an entry, write an EditBoxMenuEntry and list it in kEditBoxMenuEntries
// (edit_box_menu.cpp); DownloadAddressUrl gives every entry the same address.
#pragma once

#include <QPoint>
#include <QUrl>
#include <functional>

#include "shell/settings/settings_dialog.h"

class QMenu;
class QWidget;

namespace veltrano {

class EditBox;
class Settings;

// Adds one entry (or a group) to `menu` for `box`.
using EditBoxMenuEntry = void (*)(QMenu& menu, EditBox& box);
// Adds a box's own entries, after the shared ones; may be empty.
using MoreMenuEntries = std::function<void(QMenu& menu)>;

inline constexpr const char* kOpenDownloadAddressCaption = "打开下载地址(&O)";
// The entry's objectName, for tests and accessibility tools.
inline constexpr const char* kOpenDownloadAddressName = "打开下载地址";
inline constexpr const char* kCopyDownloadAddressCaption = "复制下载地址(&E)";
inline constexpr const char* kCopyDownloadAddressName = "复制下载地址";
inline constexpr const char* kSettingsCaption = "设置(&G)…";
inline constexpr const char* kSettingsEntryName = "设置…";

// The box's bytes as the download address (see DownloadAddress in extract/download_address.h),
// or the empty QUrl when the box is empty or its address has no scheme.
QUrl DownloadAddressUrl(const EditBox& box);

// Makes the box open, on a right click or the menu key, its standard menu followed by a
// separator, every entry of kEditBoxMenuEntries, and what `more` adds after another separator.
void UseEditBoxMenu(EditBox& box, MoreMenuEntries more = {});

// Makes the box open its standard menu, a separator and what `more` adds, on a right click or
// the menu key: for a box that holds no address (编辑框3).
void UsePlainBoxMenu(EditBox& box, MoreMenuEntries more);

// 打开下载地址(&O): hands DownloadAddressUrl(box) to the desktop's handler for its scheme;
// disabled when that address is empty.
void AddOpenDownloadAddress(QMenu& menu, EditBox& box);

// 复制下载地址(&E): puts DownloadAddress of the box's bytes on the clipboard as plain ASCII text;
// disabled when the box is empty. (Ctrl+C copies the text as shown.)
void AddCopyDownloadAddress(QMenu& menu, EditBox& box);

// 设置(&G)…: opens the 设置 dialog over the box's window for `settings`, with `hooks`.
void AddSettingsEntry(QMenu& menu, EditBox& box, Settings& settings,
                      const SettingsHooks& hooks = {});

// objectName of the entry that reopens the 下载 window.
inline constexpr const char* kDownloadsEntryName = "下载窗口";

// Adds 下载(&J), with its key Ctrl+J shown, to `menu`: it shows `window`'s 下载 window with this
// run's rows.
void AddDownloadsEntry(QMenu& menu, QWidget& window);

}  // namespace veltrano
