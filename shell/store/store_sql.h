// What every table of the store is written with: a transaction per scope, byte strings as
// BLOBs, and statements whose values are only ever bound parameters.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>

#include "text/text.h"

namespace veltrano {

// `text`'s bytes as SQLite gets them, exactly (a BLOB compares byte for byte).
inline QByteArray Blob(const Text& text) {
  return QByteArray(text.bytes().data(), static_cast<qsizetype>(text.bytes().size()));
}

// A BLOB read back as the bytes it holds.
inline Text FromBlob(const QVariant& value) { return Text(value.toByteArray().toStdString()); }

// `statement` prepared on `database` with `values` bound to its placeholders in order; run it
// with exec(). A null QString binds as NULL: columns that take text wrap it in coalesce.
inline QSqlQuery Bound(const QSqlDatabase& database, const QString& statement,
                       std::initializer_list<QVariant> values) {
  QSqlQuery query(database);
  query.prepare(statement);
  for (const QVariant& value : values) query.addBindValue(value);
  return query;
}

// One SQLite transaction for a scope: begun on construction, rolled back on leaving the scope
// unless committed, so an early return or a failed statement writes nothing half-way.
class StoreTransaction {
 public:
  explicit StoreTransaction(QSqlDatabase& database)
      : database_(database), began_(database.transaction()) {}
  ~StoreTransaction() {
    if (began_ && !committed_) database_.rollback();
  }
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  // Whether the transaction began; nothing should be written when it did not.
  bool Began() const { return began_; }
  // Commits; false when it did not begin or the commit failed (the destructor then rolls back).
  bool Commit() {
    committed_ = began_ && database_.commit();
    return committed_;
  }

 private:
  QSqlDatabase& database_;
  bool began_;
  bool committed_ = false;
};

}  // namespace veltrano
