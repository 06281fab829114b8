// The window's one SQLite database: followed pages and their entries, and, when the user keeps
// browsing data, the conversions and the record of downloads handed to aria2.
//
// It lives at $XDG_DATA_HOME/veltrano/veltrano.db, mode 0600 in a folder of mode 0700, in WAL
// mode, with its schema version in PRAGMA user_version. Opening migrates an older schema step by
// step. A file that is damaged, or written by a newer schema, is moved aside as
// veltrano.db.broken-YYYYMMDD-HHMMSS and an empty store takes its place; a store that cannot be
// written at all runs in memory. Opening never fails: what happened is one line for a notice.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace veltrano {

// The schema version this program writes.
inline constexpr int kStoreSchemaVersion = 1;

// The database's path: $XDG_DATA_HOME/veltrano/veltrano.db.
QString StoreFilePath();

class StoreFile {
 public:
  // Opens (creating, migrating or replacing) the database at `path`.
  explicit StoreFile(const QString& path);
  ~StoreFile();
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // The open connection; valid for the object's life. Use it on the thread that made the object.
  QSqlDatabase Database() const;
  // What opening had to do, in Chinese, for one notice (a file moved aside, a store in memory);
  // empty when the file opened as it was.
  const QString& OpeningNotice() const { return notice_; }
  // Whether the store is only in memory, because the file could not be opened or created.
  bool InMemory() const { return in_memory_; }

 private:
  enum class Opening { kOpened, kUnusable, kDamaged, kNewer };
  // Opens `name` (a path or ":memory:") and brings its schema up to date. kUnusable: the file
  // could not be opened or written, or another program holds it.
  Opening OpenAndMigrate(const QString& name);
  void Close();

  QString connection_;
  QString notice_;
  bool in_memory_ = false;
};

}  // namespace veltrano
