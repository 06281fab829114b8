// The 设置 dialog: the search site, the aria2 RPC address and its secret, the download folder, the
// proxy, 保存浏览数据 with 清除浏览数据, and the hours between checks of the followed pages.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace veltrano {

class Settings;

// objectNames of the dialog, its fields and its problem line, for tests and accessibility tools.
inline constexpr const char* kSettingsDialogName = "设置";
inline constexpr const char* kSearchHostFieldName = "搜索网站";
inline constexpr const char* kAria2RpcFieldName = "aria2 RPC 地址";
inline constexpr const char* kAria2SecretFieldName = "aria2 密钥";
inline constexpr const char* kDownloadFolderFieldName = "下载文件夹";
inline constexpr const char* kProxyFieldName = "代理";
inline constexpr const char* kSettingsProblemName = "设置问题";
inline constexpr const char* kKeepBrowsingDataName = "保存浏览数据";
inline constexpr const char* kClearBrowsingDataName = "清除浏览数据";
inline constexpr const char* kFollowIntervalName = "关注检查间隔";

// What the window does for the dialog beyond the settings file.
struct SettingsHooks {
  // 清除浏览数据: removes what is kept of browsing and says what went; empty: no such button.
  std::function<QString()> clear_browsing_data;
  // Called after OK has taken new values.
  std::function<void()> changed;
};

// Opens the dialog over `parent`, modal to it but without blocking the caller, showing the values
// as set (an empty field shows its default greyed). OK takes the values when every one is
// well-formed (SettingProblem) and writes them; otherwise the dialog names the first problem and
// stays open. Cancel and Esc change nothing. `settings` must outlive the dialog.
void OpenSettingsDialog(QWidget* parent, Settings& settings, const SettingsHooks& hooks = {});

}  // namespace veltrano
