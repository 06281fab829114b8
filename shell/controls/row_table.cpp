/*
 * Builds the list windows' tables, whose rows are chosen whole and never edited, and their cells,
 * passing each cell's text and tooltip through Displayable.
 */
#include "shell/controls/row_table.h"

#include <QHeaderView>
#include <QString>
#include <QTableWidget>

#include "shell/controls/visible_controls.h"

namespace veltrano {

QTableWidget* NewRowTable(const char* object_name, const QStringList& headers, QWidget* parent) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  table->setObjectName(QString::fromUtf8(object_name));
  table->setHorizontalHeaderLabels(headers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  table->verticalHeader()->setVisible(false);
  return table;
}

QTableWidgetItem* NewRowCell(const QString& text, const QString& tip) {
  auto* item = new QTableWidgetItem(Displayable(text));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  // An empty tip falls back to the cell's own text, so text cut short by a narrow column can still
  // be read whole.
  item->setToolTip(Displayable(tip.isEmpty() ? text : tip));
  return item;
}

}  // namespace veltrano
