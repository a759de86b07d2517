/*
 * Writes a rectangle of table cells as TAB-separated text, for the clipboard or a file, and builds
 * two other forms: a numeric table and a binary file list. UsedArea finds the filled part of a
 * table; GridExportText and SaveGridToFile share AppendRows, differing in row ends and in whether
 * text is passed on as it grows.
 */
#include "data/grid_copy.h"

#include <algorithm>

#include "graph/z_lists.h"
#include "platform/atomic_file_writer.h"
#include "platform/number_text.h"
#include "platform/output_buffer.h"

namespace {

// Appends the rows of rect to out, rows ended (not separated) by rowEnd when ending is set,
// else separated by it; Spill lets a file take the text in pieces.
template <class Spill>
void AppendRows(std::string& out, const IGridCells& cells, const GridRect& rect,
                std::string_view rowEnd, bool endEveryRow, Spill spill) {
    for (std::int32_t row = rect.top; row <= rect.bottom; ++row) {
        if (row > rect.top && !endEveryRow) out += rowEnd;
        for (std::int32_t column = rect.left; column <= rect.right; ++column) {
            if (column > rect.left) out += '\t';
            cells.AppendCellText(out, column, row);
        }
        if (endEveryRow) out += rowEnd;
        // Called after each row, so a file can take finished rows while the clipboard text keeps
        // growing.
        spill();
    }
}

constexpr std::string_view kLineTablePattern = "0.000E+00";

void PutU32(std::vector<std::uint8_t>& image, std::size_t offset, std::uint32_t value) {
    // Lowest byte first: 20 becomes 14 00 00 00 in hex.
    for (std::size_t i = 0; i < 4; ++i)
        image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

IGridCells::~IGridCells() = default;

bool IGridCells::CellIsEmpty(std::int32_t column, std::int32_t row) const {
    std::string text;
    AppendCellText(text, column, row);
    return text.empty();
}

std::optional<GridRect> UsedArea(const IGridCells& cells) {
    // Trims from the right until a header has text, so gaps further left stay in: headers A,
    // empty, C, empty give 3 columns. Rows are trimmed the same way, by column 0 alone.
    std::int32_t columns = cells.ColumnCount();
    while (columns > 0 && cells.CellIsEmpty(columns - 1, 0)) --columns;
    std::int32_t rows = cells.RowCount();
    while (rows > 0 && cells.CellIsEmpty(0, rows - 1)) --rows;
    if (columns == 0 || rows == 0) return std::nullopt;
    return GridRect{0, 0, columns - 1, rows - 1};
}

std::string GridExportText(const IGridCells& cells, const GridRect& rect) {
    std::string text;
    AppendRows(text, cells, rect, "\r", false, [] {});
    return text;
}

void SaveGridToFile(const std::filesystem::path& fileName, const IGridCells& cells,
                    const GridRect& rect) {
    platform::AtomicFileWriter file(fileName);
    platform::OutputBuffer out(file);
    AppendRows(out.Text(), cells, rect, "\r\n", true, [&] { out.Spill(); });
    // The buffered rest must reach the file before Commit puts it in place of the old one; an
    // exception earlier leaves the old file as it was.
    out.Finish();
    file.Commit();
}

std::string LineTableText(const TZtextendedList& table, std::int32_t columns) {
    std::string text;
    for (std::int32_t row = 1; row <= table.Count(); ++row) {
        // LF, as the program's other text copies end their rows: pasted on Linux, a bare CR
        // would run the whole table into one line.
        if (row > 1) text += '\n';
        for (std::int32_t column = 1; column <= columns; ++column) {
            if (column > 1) text += '\t';
            text += platform::FormatFloat(kLineTablePattern, table.Get(column, row));
        }
    }
    return text;
}

std::vector<std::uint8_t> DropFileListImage(std::string_view fileName) {
    constexpr std::size_t kHeaderBytes = 20;
    // Zero filling supplies the header fields after the first and the two closing zero bytes; a
    // 5-byte name gives 27 bytes.
    std::vector<std::uint8_t> image(kHeaderBytes + fileName.size() + 2, 0);
    PutU32(image, 0, kHeaderBytes);
    std::copy(fileName.begin(), fileName.end(), image.begin() + kHeaderBytes);
    return image;
}
