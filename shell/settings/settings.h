// The user's settings: what can change without rebuilding the program. They are kept with
// QSettings in $XDG_CONFIG_HOME/veltrano/veltrano.conf (INI, mode 0600: it holds secrets), so a
// user or an installer may also write them by hand. Read once when the window is built; a change
// made in the 设置 dialog takes effect at once and is written back.
#pragma once

#include <QString>
#include <string>

namespace veltrano {

// The keys in the file.
inline constexpr const char* kSearchHostKey = "search/host";
inline constexpr const char* kAria2RpcKey = "aria2/rpc";
inline constexpr const char* kAria2SecretKey = "aria2/secret";
inline constexpr const char* kDownloadFolderKey = "download/folder";
inline constexpr const char* kProxyKey = "network/proxy";
inline constexpr const char* kAskOnCloseKey = "download/ask_on_close";
inline constexpr const char* kFollowIntervalKey = "follow/interval_hours";
inline constexpr const char* kKeepBrowsingDataKey = "browsing/keep";
// Hours between checks of the followed pages: the default, and the most that can be set.
inline constexpr int kDefaultFollowIntervalHours = 6;
inline constexpr int kMaxFollowIntervalHours = 24 * 365;

// The values as set; an empty one stands for its default.
struct SettingsValues {
  QString search_host;      // host[:port]; default: the build setting (kSearchHost), if any
  QString aria2_rpc;        // http(s) JSON-RPC address; default: the window's own aria2c
  QString aria2_secret;     // the RPC secret token of aria2_rpc
  QString download_folder;  // an absolute path; default: QStandardPaths::DownloadLocation
  // http://, socks5:// or socks5h:// with [user[:password]@]host:port; default: the
  // environment's proxy variables decide. Last, with its own initializer, so that a list of the
  // values before it still initializes the whole.
  QString proxy = {};
  // Ask before closing the window while downloads run; 不再询问 clears it.
  bool ask_on_close = true;
  int follow_interval_hours = kDefaultFollowIntervalHours;  // 0: never
  bool keep_browsing_data = false;  // 保存浏览数据: profile, conversions and aria2 record on disk

  bool operator==(const SettingsValues&) const = default;
};

// The path of the settings file.
QString SettingsFilePath();

// Why `value` cannot be the setting `key`, in Chinese, for the dialog and for standard error;
// empty when it can. An empty value always can.
QString SettingProblem(const char* key, const QString& value);

class Settings {
 public:
  // Reads the file. A file that cannot be read, and each malformed value, give the default and
  // one line on standard error each; nothing is ever fatal.
  Settings();

  const SettingsValues& values() const { return values_; }
  // The search site to ask, host[:port]: the set one or the build setting; empty when neither
  // names one.
  QString SearchHost() const;
  // The folder downloads go to: the set one or the user's download folder.
  QString DownloadFolder() const;
  // The proxy for the window's own fetches, in libcurl's form (FetchOptions::proxy): the set one,
  // or empty for the environment's.
  std::string FetchProxy() const;

  // Takes `values` at once (the caller has checked them with SettingProblem) and writes them to
  // the file, created with mode 0600 in a folder of mode 0700. Returns false when the file could
  // not be written; the values are taken all the same.
  bool Change(const SettingsValues& values);

 private:
  SettingsValues values_;
};

}  // namespace veltrano
