/*
 * Stores each column as single texts and runs of computed numbers, and formats a cell at the
 * moment it is read. A text takes precedence over a run in the same cell. The writers grow the
 * grid as needed, and clearing does not shrink it.
 */
#include "app/data_sheet_grid.h"

#include <cmath>
#include <utility>

#include "platform/number_text.h"

void DataSheetGrid::AppendCellText(std::string& out, std::int32_t column, std::int32_t row) const {
    if (column < 0 || column >= ColumnCount() || row < 0 || row >= rows_) return;
    const Column& cells = columns_[static_cast<std::size_t>(column)];
    if (!cells.texts.empty()) {
        const auto text = cells.texts.find(row);
        if (text != cells.texts.end()) {
            out += text->second;
            return;
        }
    }
    // Newest run first, so a later SetValues covers an earlier one where their rows overlap, even
    // if its value there is NaN and the cell comes out empty.
    for (auto run = cells.runs.rbegin(); run != cells.runs.rend(); ++run) {
        // A run with firstRow 101 shows its point 1 in row 101: 101 - 101 + 1.
        const std::int32_t point = row - run->firstRow + 1;
        if (point < 1 || point > run->count) continue;
        const long double value = run->source(point);
        if (!std::isnan(value)) out += platform::FormatFloat(run->pattern, value);
        return;
    }
}

std::string DataSheetGrid::CellText(std::int32_t column, std::int32_t row) const {
    std::string text;
    AppendCellText(text, column, row);
    return text;
}

void DataSheetGrid::EnsureSize(std::int32_t columns, std::int32_t rows) {
    if (columns > ColumnCount()) columns_.resize(static_cast<std::size_t>(columns));
    if (rows > rows_) rows_ = rows;
}

void DataSheetGrid::ClearCells() {
    for (Column& column : columns_) column = Column{};
}

void DataSheetGrid::SetHeader(std::int32_t column, std::string text) {
    SetText(column, 0, std::move(text));
}

void DataSheetGrid::SetValues(std::int32_t column, std::int32_t firstRow, std::int32_t count,
                              ValueSource source, std::string_view pattern) {
    if (count <= 0) return;
    // Rows count from 0, so the run's last row is firstRow + count - 1.
    EnsureSize(column + 1, firstRow + count);
    columns_[static_cast<std::size_t>(column)].runs.push_back(
        Run{firstRow, count, std::move(source), pattern});
}

void DataSheetGrid::SetText(std::int32_t column, std::int32_t row, std::string text) {
    EnsureSize(column + 1, row + 1);
    columns_[static_cast<std::size_t>(column)].texts[row] = std::move(text);
}
