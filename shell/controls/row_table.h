// The table the tool's list windows (批量转换, 关注) show their rows in.
#pragma once

#include <QString>
#include <QStringList>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace veltrano {

// A new table named `object_name` with one column per header and no rows: rows are chosen whole,
// one at a time, never edited in place, and never wrap; no row numbers. Owned by `parent`.
QTableWidget* NewRowTable(const char* object_name, const QStringList& headers, QWidget* parent);

// A cell that can be chosen, not edited, showing `text` and, as its tooltip (whole, where a
// narrow column cuts the text short), `tip` or else `text`; both through Displayable, since
// they are often page text.
QTableWidgetItem* NewRowCell(const QString& text, const QString& tip = {});

}  // namespace veltrano
