#include "shell/store/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <atomic>
#include <initializer_list>
#include <vector>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kDriver = u"QSQLITE"_s;
const QString kInMemory = u":memory:"_s;
const QString kFolderName = u"veltrano"_s;
const QString kFileName = u"veltrano.db"_s;
const QString kBrokenSuffix = u".broken-"_s;
const QString kBrokenTimeFormat = u"yyyyMMdd-HHmmss"_s;
// SQLite's companions of a database in WAL mode; they move aside with it.
const char* const kCompanionSuffixes[] = {"-wal", "-shm"};

const QString kDamagedNotice = u"存储文件已损坏，已移到 %1；本次从空的存储开始。"_s;
const QString kNewerNotice = u"存储文件来自更新的版本，已移到 %1；本次从空的存储开始。"_s;
const QString kMemoryNotice = u"无法打开存储文件 %1：本次的关注和记录不会保存。"_s;

// Migrations: step i brings a database of user_version i to i + 1. Only ever append.
const std::vector<std::vector<const char*>> kMigrations = {
    {
        "CREATE TABLE followed_page ("
        " id INTEGER PRIMARY KEY,"
        " address BLOB NOT NULL UNIQUE,"
        " title TEXT NOT NULL,"
        " added INTEGER NOT NULL,"
        " checked INTEGER,"  // seconds since 1970 of the last check; NULL before any
        " failure TEXT NOT NULL DEFAULT '',"
        " auto_download INTEGER NOT NULL DEFAULT 0,"
        " checks INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE page_entry ("
        " page INTEGER NOT NULL,"
        " address BLOB NOT NULL,"
        " seen_order INTEGER NOT NULL,"  // order first seen in, higher is newer
        " last_seen INTEGER NOT NULL,"   // the check that last listed it
        " is_new INTEGER NOT NULL DEFAULT 0,"
        " PRIMARY KEY (page, address)) WITHOUT ROWID",
        "CREATE INDEX page_entry_order ON page_entry (page, last_seen, seen_order)",
        "CREATE TABLE recent_conversion ("
        " position INTEGER PRIMARY KEY,"  // 0 is the newest
        " page BLOB NOT NULL,"
        " result BLOB NOT NULL)",
        "CREATE TABLE sent_download ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " address TEXT NOT NULL,"
        " page TEXT NOT NULL,"
        " name TEXT NOT NULL,"
        " sent INTEGER NOT NULL)",
        "CREATE INDEX sent_download_address ON sent_download (address)",
    },
};
static_assert(kStoreSchemaVersion == 1, "a new schema version needs its migration step");

constexpr int kBusyTimeoutMs = 5000;

// SQLITE_BUSY and SQLITE_LOCKED: another connection holds the file, which says nothing of its
// health.
bool IsBusy(const QSqlError& error) {
  const QString code = error.nativeErrorCode();
  return code == u"5"_s || code == u"6"_s;
}

// The folder with mode 0700 and the file with mode 0600 before SQLite sees it: SQLite creates
// files with the umask's mode, and gives its WAL companions the mode of the database.
bool PrepareFile(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return false;
  const QByteArray folder_name = QFile::encodeName(folder);
  const QByteArray file_name = QFile::encodeName(path);
  if (chmod(folder_name.constData(), S_IRWXU) != 0) return false;
  const int fd =
      open(file_name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  const bool tightened = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  return close(fd) == 0 && tightened;
}

bool Run(QSqlDatabase& database, const QString& statement) {
  QSqlQuery query(database);
  return query.exec(statement);
}

// The first column of the first row `statement` gives; invalid when it fails.
QVariant Value(QSqlDatabase& database, const QString& statement) {
  QSqlQuery query(database);
  if (!query.exec(statement) || !query.next()) return {};
  return query.value(0);
}

std::atomic<int> connection_count{0};

}  // namespace

QString StoreFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
         kFolderName + u'/' + kFileName;
}

StoreFile::StoreFile(const QString& path)
    : connection_(u"veltrano-store-%1"_s.arg(connection_count++)) {
  QSqlDatabase::addDatabase(kDriver, connection_);
  QSqlDatabase database = Database();
  // SQLite waits this long for another connection's write before it says the file is busy.
  database.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyTimeoutMs));
  Opening opening = PrepareFile(path) ? OpenAndMigrate(path) : Opening::kUnusable;
  if (opening == Opening::kOpened) return;
  Close();
  // Only a file SQLite read and found wanting is moved aside; one it could not open or that
  // another program holds busy is left as it is.
  if (opening == Opening::kDamaged || opening == Opening::kNewer) {
    const QString aside =
        path + kBrokenSuffix + QDateTime::currentDateTime().toString(kBrokenTimeFormat);
    if (QFile::rename(path, aside)) {
      for (const char* suffix : kCompanionSuffixes) {
        const QString companion = path + QLatin1StringView(suffix);
        if (QFileInfo::exists(companion)) {
          QFile::rename(companion, aside + QLatin1StringView(suffix));
        }
      }
      notice_ = (opening == Opening::kNewer ? kNewerNotice : kDamagedNotice)
                    .arg(QDir::toNativeSeparators(aside));
      if (PrepareFile(path) && OpenAndMigrate(path) == Opening::kOpened) return;
      Close();
    }
  }
  notice_ = kMemoryNotice.arg(QDir::toNativeSeparators(path));
  in_memory_ = true;
  OpenAndMigrate(kInMemory);
}

StoreFile::~StoreFile() {
  Close();
  QSqlDatabase::removeDatabase(connection_);
}

QSqlDatabase StoreFile::Database() const { return QSqlDatabase::database(connection_, false); }

void StoreFile::Close() {
  QSqlDatabase database = Database();
  if (database.isOpen()) database.close();
}

StoreFile::Opening StoreFile::OpenAndMigrate(const QString& name) {
  QSqlDatabase database = Database();
  database.setDatabaseName(name);
  if (!database.open()) return Opening::kUnusable;
  // A file that is not a database fails at its first statement, not at open.
  QSqlQuery version_query(database);
  if (!version_query.exec(u"PRAGMA user_version"_s) || !version_query.next()) {
    return IsBusy(version_query.lastError()) ? Opening::kUnusable : Opening::kDamaged;
  }
  const int version = version_query.value(0).toInt();
  version_query.finish();
  if (version > kStoreSchemaVersion) return Opening::kNewer;
  QSqlQuery check(database);
  if (!check.exec(u"PRAGMA quick_check"_s) || !check.next()) {
    return IsBusy(check.lastError()) ? Opening::kUnusable : Opening::kDamaged;
  }
  if (check.value(0).toString() != u"ok"_s) return Opening::kDamaged;
  check.finish();
  // WAL: a reader never waits for a check's writes, and a killed writer leaves the last
  // committed state. FULL makes each commit durable beyond the process.
  if (name != kInMemory &&
      Value(database, u"PRAGMA journal_mode=WAL"_s).toString().toLower() != u"wal"_s) {
    return Opening::kUnusable;
  }
  // secure_delete: what the user clears is overwritten in the file, not only unlinked.
  if (!Run(database, u"PRAGMA synchronous=FULL"_s) ||
      !Run(database, u"PRAGMA secure_delete=ON"_s)) {
    return Opening::kUnusable;
  }
  for (int step = version; step < kStoreSchemaVersion; ++step) {
    if (!database.transaction()) return Opening::kUnusable;
    bool done = true;
    for (const char* statement : kMigrations[static_cast<std::size_t>(step)]) {
      done = done && Run(database, QString::fromUtf8(statement));
    }
    done = done && Run(database, u"PRAGMA user_version=%1"_s.arg(step + 1));
    if (!done || !database.commit()) {
      database.rollback();
      return Opening::kUnusable;
    }
  }
  return Opening::kOpened;
}

}  // namespace veltrano
