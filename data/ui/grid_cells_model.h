#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <optional>

#include "data/grid_copy.h"

class QItemSelectionModel;

// Shows an IGridCells table in a Qt view: the view asks for the cells it draws, so a sheet of a
// million rows costs only the rows on the screen. Row 0 (the headers) is drawn bold. The
// table is not owned and must outlive the model; call Reset after it changed. GUI thread only.
class GridCellsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridCellsModel(const IGridCells& cells, QObject* parent = nullptr);

    // The table changed size or contents: the views read it again.
    void Reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const IGridCells& cells_;
};

// The smallest rectangle holding every selected cell; none without a selection.
std::optional<GridRect> SelectedRect(const QItemSelectionModel& selection);
