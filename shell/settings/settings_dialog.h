// The 设置 dialog: the search site, the aria2 RPC address and its secret, the download folder, the
// proxy.
#pragma once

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

// Opens the dialog over `parent`, modal to it but without blocking the caller, showing the values
// as set (an empty field shows its default greyed). OK takes the values when every one is
// well-formed (SettingProblem) and writes them; otherwise the dialog names the first problem and
// stays open. Cancel and Esc change nothing. `settings` must outlive the dialog.
void OpenSettingsDialog(QWidget* parent, Settings& settings);

}  // namespace veltrano
