#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text cells of one of the main window's calibration grids, without any window: Tdatacalc
// shows the record's constants into it and stores edited cells back, and the window's grid
// adapter copies the value cells to and from its table. Columns and rows are 0-based as the
// grid's own (row 0 and columns 0 and 2 of the general grid hold the form's captions).
//
// Each cell remembers the text Show wrote, so that Store can leave alone what the user did not
// touch: a shown text is rounded, and writing it back would change the constant.
class CalibrationGrid {
public:
    // Throws platform::RangeError for a size below 1.
    CalibrationGrid(std::int32_t columns, std::int32_t rows);

    std::int32_t ColumnCount() const { return columns_; }
    std::int32_t RowCount() const { return rows_; }

    // Throw platform::RangeError for a cell outside the grid.
    const std::string& Cell(std::int32_t column, std::int32_t row) const;
    // An edit of the cell's text.
    void SetCell(std::int32_t column, std::int32_t row, std::string_view text);
    // The text Show writes; the cell becomes a value cell.
    void ShowCell(std::int32_t column, std::int32_t row, std::string_view text);
    // A cell Show wrote at least once.
    bool IsValueCell(std::int32_t column, std::int32_t row) const;
    // The cell's text differs from what Show wrote last.
    bool Edited(std::int32_t column, std::int32_t row) const;

private:
    struct CellText {
        std::string text;
        std::string shown;
        bool value = false;
    };
    const CellText& At(std::int32_t column, std::int32_t row) const;
    CellText& At(std::int32_t column, std::int32_t row);

    std::int32_t columns_;
    std::int32_t rows_;
    std::vector<CellText> cells_;  // row by row
};

// The sizes of the five grids (columns x rows, caption row and column included).
inline constexpr std::int32_t kGeneralGridColumns = 4;
inline constexpr std::int32_t kGeneralGridRows = 29;
inline constexpr std::int32_t kGainGridColumns = 3;
inline constexpr std::int32_t kGainGridRows = 17;
inline constexpr std::int32_t kRangeGridColumns = 3;
inline constexpr std::int32_t kRangeGridRows = 15;
inline constexpr std::int32_t kWE2RangeGridColumns = 3;
inline constexpr std::int32_t kWE2RangeGridRows = 12;
inline constexpr std::int32_t kFrequencyGridColumns = 6;
inline constexpr std::int32_t kFrequencyGridRows = 19;
