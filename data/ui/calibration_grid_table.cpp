/*
 * Carries text between a calibration grid and a table widget, cell by cell, in both directions.
 * The grid sets the loop bounds and says through IsValueCell which cells take part. The grid is
 * addressed column first, the table row first.
 */
#include "data/ui/calibration_grid_table.h"

#include <QTableWidget>
#include <QTableWidgetItem>
#include <algorithm>
#include <string>

#include "data/calibration_grids.h"

namespace calibration_grid_table {

void ShowInTable(const CalibrationGrid& grid, QTableWidget& table) {
    // The table grows but never shrinks here: a 3-column grid shown in a 5-column table leaves 5
    // columns.
    table.setColumnCount(std::max(table.columnCount(), grid.ColumnCount()));
    table.setRowCount(std::max(table.rowCount(), grid.RowCount()));
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            if (!grid.IsValueCell(column, row)) continue;
            const QString text = QString::fromStdString(grid.Cell(column, row));
            QTableWidgetItem* item = table.item(row, column);
            if (item == nullptr) {
                // setItem hands the new item to the table, which owns and deletes it.
                item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table.setItem(row, column, item);
            } else {
                item->setText(text);
            }
        }
    }
}

void ReadFromTable(const QTableWidget& table, CalibrationGrid& grid) {
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            if (!grid.IsValueCell(column, row)) continue;
            const QTableWidgetItem* item = table.item(row, column);
            grid.SetCell(column, row, item != nullptr ? item->text().toStdString() : std::string());
        }
    }
}

}  // namespace calibration_grid_table
