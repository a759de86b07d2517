/*
 * Lets a Qt view read a cell table on demand. The model keeps no copy: sizes and texts are fetched
 * from the table whenever the view asks, so a changed table has to be announced through Reset.
 * SelectedRect turns the view's selection into the rectangle form used for copying.
 */
#include "data/ui/grid_cells_model.h"

#include <QFont>
#include <QItemSelectionModel>
#include <algorithm>
#include <string>

GridCellsModel::GridCellsModel(const IGridCells& cells, QObject* parent)
    : QAbstractTableModel(parent), cells_(cells) {}

void GridCellsModel::Reset() {
    beginResetModel();
    endResetModel();
}

int GridCellsModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children, and a table model must answer 0 for a valid parent.
    return parent.isValid() ? 0 : cells_.RowCount();
}

int GridCellsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells_.ColumnCount();
}

QVariant GridCellsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::FontRole && index.row() == 0) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole) return {};
    std::string text;
    // The table takes the column before the row, the reverse of Qt's order.
    cells_.AppendCellText(text, index.column(), index.row());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<GridRect> SelectedRect(const QItemSelectionModel& selection) {
    const QModelIndexList indexes = selection.selectedIndexes();
    if (indexes.isEmpty()) return std::nullopt;
    // Starts as the first cell and grows: cells (column 1, row 4) and (column 3, row 2) give left
    // 1, top 2, right 3, bottom 4.
    GridRect rect{indexes.front().column(), indexes.front().row(), indexes.front().column(),
                  indexes.front().row()};
    for (const QModelIndex& index : indexes) {
        rect.left = std::min(rect.left, index.column());
        rect.right = std::max(rect.right, index.column());
        rect.top = std::min(rect.top, index.row());
        rect.bottom = std::max(rect.bottom, index.row());
    }
    return rect;
}
