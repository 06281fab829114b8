#include "shell/aria2/aria2_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

constexpr const char* kKeptSession = "aria2.session";
constexpr const char* kLiveSession = "veltrano-aria2.session";
constexpr const char* kSecretPrefix = "veltrano-aria2-";
// A session past this size is not a session this tool wrote: it is dropped, not read.
constexpr qint64 kMaxSessionBytes = qint64{16} << 20;
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QString kNoFolder = u"无法创建文件夹 %1"_s;
const QString kNoFile = u"无法写入 %1：%2"_s;

QString DataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString KeptSession() { return QDir(DataFolder()).filePath(QLatin1StringView(kKeptSession)); }

bool MakePrivateFolder(const QString& folder) {
  return !folder.isEmpty() && QDir().mkpath(folder) && QFile::setPermissions(folder, kPrivateFolder);
}

// `session` without its option lines "header=...": aria2 saves every option of a download, and
// the Cookie header is one of them.
QByteArray WithoutHeaders(const QByteArray& session) {
  QByteArray kept;
  for (const QByteArray& line : session.split('\n')) {
    if (line.trimmed().startsWith("header=")) continue;
    kept += line;
    kept += '\n';
  }
  return kept.trimmed().isEmpty() ? QByteArray() : kept;
}

QByteArray ReadSession(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSessionBytes) return {};
  return file.read(kMaxSessionBytes);
}

bool WritePrivately(const QString& path, const QByteArray& bytes, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kPrivateFile) ||
      file.write(bytes) != bytes.size() || !file.commit()) {
    error = kNoFile.arg(path, file.errorString());
    return false;
  }
  return true;
}

bool Keep(const QString& from, const QString& kept, QString& error) {
  if (!WritePrivately(kept, WithoutHeaders(ReadSession(from)), error)) return false;
  if (from != kept) QFile::remove(from);
  return true;
}

}  // namespace

QString Aria2RuntimeFolder() {
  // Qt checks that $XDG_RUNTIME_DIR is the user's own with mode 0700, and else makes a private
  // folder in the temporary folder.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return MakePrivateFolder(folder) ? folder : QString();
}

QString Aria2SecretFileTemplate() {
  return QDir(Aria2RuntimeFolder())
      .filePath(u"%1%2-XXXXXX.conf"_s.arg(QLatin1StringView(kSecretPrefix))
                    .arg(QCoreApplication::applicationPid()));
}

void RemoveStaleAria2SecretFiles() {
  const QString folder = Aria2RuntimeFolder();
  if (folder.isEmpty()) return;
  static const QRegularExpression kName(
      u"^%1([0-9]+)-[A-Za-z0-9]+\\.conf$"_s.arg(QLatin1StringView(kSecretPrefix)));
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QLatin1StringView(kSecretPrefix) + u'*'}, QDir::Files)) {
    const QRegularExpressionMatch match = kName.match(name);
    if (!match.hasMatch()) continue;
    const pid_t pid = match.captured(1).toInt();
    const QFileInfo info(dir.filePath(name));
    // kill with no signal only asks whether the process exists.
    const bool gone = pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
    if (gone && info.ownerId() == ::getuid()) QFile::remove(info.filePath());
  }
}

Aria2SessionFiles PrepareAria2Session(QString& error) {
  const QString data = DataFolder();
  const QString runtime = Aria2RuntimeFolder();
  if (!MakePrivateFolder(data) || runtime.isEmpty()) {
    error = kNoFolder.arg(runtime.isEmpty() ? u"$XDG_RUNTIME_DIR"_s : data);
    return {};
  }
  const Aria2SessionFiles files{KeptSession(),
                                QDir(runtime).filePath(QLatin1StringView(kLiveSession))};
  // A live session means the last run was killed before its session could be kept.
  if (!Keep(QFile::exists(files.live) ? files.live : files.kept, files.kept, error)) return {};
  return files;
}

bool Aria2SessionHasEntries() {
  // No folder is made for the question: the runtime one is looked up without creating it.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QFileInfo(KeptSession()).size() > 0 ||
         (!runtime.isEmpty() && QFileInfo(QDir(runtime).filePath(QLatin1StringView(kLiveSession))).size() > 0);
}

void KeepAria2Session(const Aria2SessionFiles& files) {
  QString error;
  if (QFile::exists(files.live)) Keep(files.live, files.kept, error);
}

}  // namespace veltrano
