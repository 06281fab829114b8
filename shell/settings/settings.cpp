#include "shell/settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringDecoder>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

#include "shell/settings/search_host.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

constexpr const char* kFolderName = "veltrano";
constexpr const char* kFileName = "veltrano.conf";
constexpr mode_t kFileMode = 0600;
constexpr qint64 kMaxFileBytes = qint64{1} << 20;
constexpr QFileDevice::Permissions kFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const QString kBadHost = u"搜索网站应写成 主机名[:端口]，例如 search.example 或 127.0.0.1:8080"_s;
const QString kBadRpc =
    u"aria2 RPC 地址应是 http:// 或 https:// 地址，例如 http://127.0.0.1:6800/jsonrpc"_s;
const QString kBadSecret = u"aria2 密钥不能含控制字符"_s;
const QString kPlainRemoteRpc =
    u"aria2 RPC 地址不在本机时应是 https:// 地址：http:// 会把密钥和 Cookie 明文送过网络"_s;
const QString kBadFolder = u"下载文件夹应是绝对路径"_s;
const QString kBadProxy =
    u"代理应写成 http://、socks5:// 或 socks5h:// 加 主机:端口，可带 用户名:密码@，"
    "例如 http://127.0.0.1:3128"_s;
constexpr const char* kProxySchemes[] = {"http", "socks5", "socks5h"};
const QString kFolderIsFile = u"下载文件夹 %1 是一个文件，不是文件夹"_s;
const QString kUnreadable = u"veltrano: 无法读取设置文件 %1，使用默认设置"_s;
const QString kIgnored = u"veltrano: 设置 %1 的值无效（%2），使用默认值"_s;
const QString kBadInterval = u"应是 0 到 %1 之间的整数"_s;
const QString kBadSwitch = u"应是 true 或 false"_s;

// The pattern the build setting VELTRANO_SEARCH_HOST is checked against (shell/CMakeLists.txt):
// a host name, an IPv4 or bracketed IPv6 address, and a port, nothing that could end the address.
const QRegularExpression kHostPattern(u"^(?:[A-Za-z0-9.:_-]+|\\[[0-9A-Fa-f:.]+\\](?::[0-9]+)?)$"_s);

void Warn(const QString& line) { std::fprintf(stderr, "%s\n", qUtf8Printable(line)); }

// A proxy as the whole tool can use it: one of kProxySchemes, a host and a port, perhaps a user
// and password, nothing after the port.
bool IsProxy(const QString& value) {
  const QUrl url(value, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || url.port() <= 0) return false;
  if (url.hasQuery() || url.hasFragment() || !(url.path().isEmpty() || url.path() == u"/"_s)) {
    return false;
  }
  for (const char* scheme : kProxySchemes) {
    if (url.scheme() == QLatin1StringView(scheme)) return true;
  }
  return false;
}

// Only loopback addresses are taken as this machine: a name such as "localhost" is whatever the
// resolver says, and could be another host.
bool IsLoopback(const QString& host) { return QHostAddress(host).isLoopback(); }

// A hand-written file readable by others is made the user's own: it may hold the secret.
void Tighten(const QString& path) {
  struct stat status {};
  const QByteArray name = QFile::encodeName(path);
  if (::stat(name.constData(), &status) == 0 && (status.st_mode & 077) != 0) {
    ::chmod(name.constData(), kFileMode);
  }
}

// Whether `path` holds what a settings file can: UTF-8 text without NUL bytes, of a sane size.
// QSettings reads nearly any bytes as some keys without a word, so junk is caught here.
bool LooksLikeSettings(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return false;
  const QByteArray bytes = file.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  return !utf8.hasError() && !text.contains(QChar(0));
}

bool HasControlCharacter(const QString& value) {
  for (const QChar c : value) {
    if (c.category() == QChar::Other_Control) return true;
  }
  return false;
}

// Creates the file, if missing, with the mode it keeps: QSettings replaces the file through
// QSaveFile, which carries an existing file's permissions over but gives a new one the umask's.
bool PrepareFile(const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QFile::setPermissions(QFileInfo(path).absolutePath(), kFolderPermissions);
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode);
  if (fd < 0) return false;
  const bool owned = ::fchmod(fd, kFileMode) == 0;
  ::close(fd);
  return owned;
}

}  // namespace

QString SettingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         QLatin1StringView(kFolderName) + u'/' + QLatin1StringView(kFileName);
}

QString SettingProblem(const char* key, const QString& value) {
  if (value.isEmpty()) return {};
  const QLatin1StringView name(key);
  if (name == QLatin1StringView(kSearchHostKey)) {
    return kHostPattern.match(value).hasMatch() ? QString() : kBadHost;
  }
  if (name == QLatin1StringView(kAria2RpcKey)) {
    const QUrl url(value, QUrl::StrictMode);
    const bool http = url.scheme() == u"http"_s || url.scheme() == u"https"_s;
    if (!url.isValid() || !http || url.host().isEmpty()) return kBadRpc;
    // The secret, and the cookies of every download, travel in the request's body.
    return url.scheme() == u"http"_s && !IsLoopback(url.host()) ? kPlainRemoteRpc : QString();
  }
  if (name == QLatin1StringView(kAria2SecretKey)) {
    return HasControlCharacter(value) ? kBadSecret : QString();
  }
  if (name == QLatin1StringView(kProxyKey)) {
    return !HasControlCharacter(value) && IsProxy(value) ? QString() : kBadProxy;
  }
  if (!QDir::isAbsolutePath(value)) return kBadFolder;
  const QFileInfo folder(value);
  return folder.exists() && !folder.isDir() ? kFolderIsFile.arg(value) : QString();
}

Settings::Settings() {
  const QString path = SettingsFilePath();
  const QFileInfo info(path);
  if (info.exists() && (!info.isFile() || !info.isReadable() || !LooksLikeSettings(path))) {
    Warn(kUnreadable.arg(path));
    return;
  }
  if (info.exists()) Tighten(path);
  const QSettings file(path, QSettings::IniFormat);
  if (file.status() != QSettings::NoError) {
    Warn(kUnreadable.arg(path));
    return;
  }
  const auto read = [&file](const char* key, QString& value) {
    // An unquoted value with a comma, written by hand, reads back as a list.
    const QString set = file.value(QLatin1StringView(key)).toStringList().join(u',');
    const QString problem = SettingProblem(key, set);
    if (problem.isEmpty()) {
      value = set;
    } else {
      Warn(kIgnored.arg(QLatin1StringView(key), problem));
    }
  };
  read(kSearchHostKey, values_.search_host);
  read(kAria2RpcKey, values_.aria2_rpc);
  read(kAria2SecretKey, values_.aria2_secret);
  read(kDownloadFolderKey, values_.download_folder);
  read(kProxyKey, values_.proxy);
  values_.ask_on_close = file.value(QLatin1StringView(kAskOnCloseKey), true).toBool();
  // Numbers and switches are checked here: the dialog offers no malformed value for them.
  const QVariant interval = file.value(QLatin1StringView(kFollowIntervalKey));
  if (interval.isValid()) {
    bool number = false;
    const int hours = interval.toString().toInt(&number);
    if (number && hours >= 0 && hours <= kMaxFollowIntervalHours) {
      values_.follow_interval_hours = hours;
    } else {
      Warn(kIgnored.arg(QLatin1StringView(kFollowIntervalKey),
                        kBadInterval.arg(kMaxFollowIntervalHours)));
    }
  }
  const QString keep = file.value(QLatin1StringView(kKeepBrowsingDataKey)).toString();
  if (keep == u"true"_s || keep == u"false"_s) {
    values_.keep_browsing_data = keep == u"true"_s;
  } else if (!keep.isEmpty()) {
    Warn(kIgnored.arg(QLatin1StringView(kKeepBrowsingDataKey), kBadSwitch));
  }
}

QString Settings::SearchHost() const {
  return values_.search_host.isEmpty() ? QString::fromLatin1(kSearchHost) : values_.search_host;
}

QString Settings::DownloadFolder() const {
  return values_.download_folder.isEmpty()
             ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
             : values_.download_folder;
}

std::string Settings::FetchProxy() const { return values_.proxy.toStdString(); }

bool Settings::Change(const SettingsValues& values) {
  values_ = values;
  const QString path = SettingsFilePath();
  if (!PrepareFile(path)) return false;
  QSettings file(path, QSettings::IniFormat);
  file.setValue(QLatin1StringView(kSearchHostKey), values.search_host);
  file.setValue(QLatin1StringView(kAria2RpcKey), values.aria2_rpc);
  file.setValue(QLatin1StringView(kAria2SecretKey), values.aria2_secret);
  file.setValue(QLatin1StringView(kDownloadFolderKey), values.download_folder);
  file.setValue(QLatin1StringView(kProxyKey), values.proxy);
  file.setValue(QLatin1StringView(kAskOnCloseKey), values.ask_on_close);
  file.setValue(QLatin1StringView(kFollowIntervalKey), values.follow_interval_hours);
  file.setValue(QLatin1StringView(kKeepBrowsingDataKey), values.keep_browsing_data);
  file.sync();
  return file.status() == QSettings::NoError;
}

}  // namespace veltrano
