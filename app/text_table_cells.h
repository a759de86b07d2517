/*
 * Holds a table of strings by value and serves it through IGridCells, so that a reader can ask for
 * the size and then append one cell after another to its own text.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/grid_copy.h"

// A small table of texts held whole (row 0 the headers), as the export routines read it.
class TextTableCells : public IGridCells {
public:
    explicit TextTableCells(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}

    std::int32_t ColumnCount() const override {
        // Rows may differ in length, so the widest one sets the count: rows of 2, 5 and 3 cells
        // give 5 columns, and no rows give 0.
        std::size_t columns = 0;
        for (const auto& row : rows_) columns = std::max(columns, row.size());
        return static_cast<std::int32_t>(columns);
    }
    std::int32_t RowCount() const override { return static_cast<std::int32_t>(rows_.size()); }
    void AppendCellText(std::string& out, std::int32_t column, std::int32_t row) const override {
        if (row < 0 || row >= RowCount() || column < 0) return;
        const auto& cells = rows_[static_cast<std::size_t>(row)];
        // A row shorter than the widest has no cell here; out then stays as it was.
        if (static_cast<std::size_t>(column) < cells.size())
            out += cells[static_cast<std::size_t>(column)];
    }

private:
    std::vector<std::vector<std::string>> rows_;
};
