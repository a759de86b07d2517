#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TZtextendedList;

// The text of a table as it leaves the program: by the clipboard, in a text file or as a
// spreadsheet. Cells of a row are separated by a TAB (none after the last), rows by a CR (none
// after the last); a file holds the same rows as lines, each ending with CR LF. The table is
// read cell by cell through IGridCells, so a sheet of a million points is never held as text.
// The clipboard itself is set by data/ui/grid_copy_qt.h. GUI thread only.

// A table whose cells give their text on demand. Columns and rows are 0-based; row 0 holds
// the headers.
class IGridCells {
public:
    virtual ~IGridCells();
    virtual std::int32_t ColumnCount() const = 0;
    virtual std::int32_t RowCount() const = 0;
    // Appends the text of cell (column, row) to out; an empty cell appends nothing. Cells
    // outside the table are empty.
    virtual void AppendCellText(std::string& out, std::int32_t column, std::int32_t row) const = 0;
    bool CellIsEmpty(std::int32_t column, std::int32_t row) const;
};

// A rectangle of cells, both corners included, 0-based.
struct GridRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const GridRect&) const = default;
};

// What "Copy all" and "Save all" export: from (0, 0) to the last column whose header (row 0) is
// not empty and the last row whose first cell (column 0) is not empty. None when either count
// is 0: nothing is exported then.
std::optional<GridRect> UsedArea(const IGridCells& cells);

// The export text of the rectangle (TAB between cells, CR between rows).
std::string GridExportText(const IGridCells& cells, const GridRect& rect);

// Writes the rectangle to fileName (replacing it only once written whole), each row a line
// ending with CR LF. Throws platform::FileError "cannot write '<path>': <reason>".
void SaveGridToFile(const std::filesystem::path& fileName, const IGridCells& cells,
                    const GridRect& rect);

// Rows 1..Count of table, columns 1..columns, each value as "0.000E+00": TAB between cells,
// LF between rows (none after the last).
std::string LineTableText(const TZtextendedList& table, std::int32_t columns);

// The file-list block that other programs of the instrument's world read from a drop-file
// clipboard entry: the 20-byte header (offset 20 of the name list, drop point 0, 0, no
// non-client, no wide characters; little-endian 32-bit fields), the name's bytes and two zero
// bytes ending the name and the list.
std::vector<std::uint8_t> DropFileListImage(std::string_view fileName);
