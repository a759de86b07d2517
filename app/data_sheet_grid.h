#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/grid_copy.h"

// The cells of the main window's data sheet. A column holds its header (row 0), runs of rows
// whose values are read from their curve only when a cell is drawn or exported, and single
// text cells (the command code listing), which win over the runs they cover; of two runs over
// one cell the later one wins. Clearing the cells never lowers the column or row count.
// Columns and rows are 0-based. GUI thread only.
class DataSheetGrid : public IGridCells {
public:
    // The value of point `point` (1-based) of a run; NaN for a point its curve no longer has,
    // which shows as an empty cell.
    using ValueSource = std::function<long double(std::int32_t point)>;

    static constexpr std::int32_t kInitialColumns = 16;
    static constexpr std::int32_t kInitialRows = 24;

    std::int32_t ColumnCount() const override { return static_cast<std::int32_t>(columns_.size()); }
    std::int32_t RowCount() const override { return rows_; }
    void AppendCellText(std::string& out, std::int32_t column, std::int32_t row) const override;
    std::string CellText(std::int32_t column, std::int32_t row) const;

    // Raises the counts to at least these; never lowers them.
    void EnsureSize(std::int32_t columns, std::int32_t rows);
    // Empties every cell; the counts stay.
    void ClearCells();
    // Row 0 of column; the grid grows to hold it.
    void SetHeader(std::int32_t column, std::string text);
    // Rows firstRow .. firstRow + count - 1 of column show points 1 .. count of source, each
    // written with the number pattern (platform::FormatFloat); the pattern must outlive the
    // grid. The grid grows to hold them.
    void SetValues(std::int32_t column, std::int32_t firstRow, std::int32_t count,
                   ValueSource source, std::string_view pattern);
    // One cell's text; the grid grows to hold it.
    void SetText(std::int32_t column, std::int32_t row, std::string text);

private:
    struct Run {
        std::int32_t firstRow;
        std::int32_t count;
        ValueSource source;
        std::string_view pattern;
    };
    struct Column {
        std::vector<Run> runs;
        std::map<std::int32_t, std::string> texts;  // by row; row 0 is the header
    };

    std::vector<Column> columns_ = std::vector<Column>(kInitialColumns);
    std::int32_t rows_ = kInitialRows;
};
