// The table the tool's list windows (批量转换, 关注) show their rows in.
#pragma once

#include <QStringList>

class QTableWidget;
class QWidget;

namespace veltrano {

// A new table named `object_name` with one column per header and no rows: rows are chosen whole,
// one at a time, never edited in place, and never wrap; no row numbers. Owned by `parent`.
QTableWidget* NewRowTable(const char* object_name, const QStringList& headers, QWidget* parent);

}  // namespace veltrano
