// The result box's own menu entries: every address of the last converted page's list, and the
// conversions of this run. Choosing one puts its pair back into 编辑框1 and 编辑框2 through
// SetEditText, so Ctrl+Z in each box brings back what it held.
#pragma once

#include <cstddef>

#include "shell/aria2/aria2_downloads.h"

class QMenu;

namespace veltrano {

class ConversionHistory;
class EditBox;

inline constexpr const char* kEveryAddressCaption = "全部下载地址(&A)";
inline constexpr const char* kRecentConversionsCaption = "最近的转换(&H)";
// The submenus' objectNames, for tests and accessibility tools.
inline constexpr const char* kEveryAddressName = "全部下载地址";
inline constexpr const char* kRecentConversionsName = "最近的转换";
// 全部下载地址 lists at most this many entries, then one disabled kMoreCaption line.
inline constexpr std::size_t kMaxListedAddresses = 100;
inline constexpr const char* kMoreCaption = "…";
// The last entry of 全部下载地址, and its objectName.
inline constexpr const char* kCopyEveryAddressCaption = "复制全部下载地址(&C)";
inline constexpr const char* kCopyEveryAddressName = "复制全部下载地址";

// Adds to `menu`, from what `history` holds when the menu opens:
// - 全部下载地址(&A), only when the last list holds more than one entry: each entry decoded and
//   shown as the result box would show it, in order; choosing one sets `page_box` to the raw
//   entry and `result_box` to its decoded form, as 转换 would have done for it. After them,
//   复制全部下载地址(&C) puts every entry of the list on the clipboard, each as 复制下载地址 copies
//   an address (see DownloadAddress), one a line.
// - 最近的转换(&H), disabled while there is none: "page address → result", newest first;
//   choosing one sets `page_box` to the page address and `result_box` to the result.
// Long captions are shortened in the middle; "&" shows as itself. With `sent`, an entry handed to
// aria2 before ends in kSentMark. Returns the 全部下载地址 submenu, for more entries at its end,
// or nullptr when there is none.
QMenu* AddConversionMenus(QMenu& menu, EditBox& page_box, EditBox& result_box,
                          const ConversionHistory& history, const SentLookup& sent = {});

}  // namespace veltrano
