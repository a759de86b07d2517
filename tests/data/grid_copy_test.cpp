/*
 * Checks the ways a grid leaves the program: as clipboard text, as a text file, as a table of
 * numbers and as a drop-file image. TextCells stands in for a real grid through IGridCells, so
 * each case can spell out its cells as rows of strings. GridRect gives the left column, top row,
 * right column and bottom row, counted from 0 with both ends included.
 */
#include "data/grid_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/z_lists.h"
#include "platform/errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// A table of texts, rows of columns; missing cells are empty.
class TextCells : public IGridCells {
public:
    TextCells(std::int32_t columns, std::vector<std::vector<std::string>> rows)
        : columns_(columns), rows_(std::move(rows)) {}
    std::int32_t ColumnCount() const override { return columns_; }
    std::int32_t RowCount() const override { return static_cast<std::int32_t>(rows_.size()); }
    void AppendCellText(std::string& out, std::int32_t column, std::int32_t row) const override {
        // The row must lie within RowCount, as it is not checked; a column past the end of a short
        // row appends nothing.
        const auto& cells = rows_[static_cast<std::size_t>(row)];
        if (static_cast<std::size_t>(column) < cells.size())
            out += cells[static_cast<std::size_t>(column)];
    }

private:
    std::int32_t columns_;
    std::vector<std::vector<std::string>> rows_;
};

TEST(GridCopy, ExportTextSeparatesCellsAndRowsAndFilesEndEveryLine) {
    const TextCells cells(2, {{"a", "b"}, {"c", "d"}});
    const GridRect all{0, 0, 1, 1};
    EXPECT_EQ(GridExportText(cells, all), "a\tb\rc\td");
    // One column over two rows: the clipboard text separates rows with a bare CR and puts nothing
    // after the last.
    EXPECT_EQ(GridExportText(cells, GridRect{1, 0, 1, 1}), "b\rd");

    TempDir dir;
    SaveGridToFile(dir / "grid.txt", cells, all);
    EXPECT_EQ(ReadBytes(dir / "grid.txt"), "a\tb\r\nc\td\r\n");
}

TEST(GridCopy, UsedAreaEndsAtTheLastHeaderAndTheLastFirstCell) {
    struct Case {
        const char* name;
        TextCells cells;
        std::optional<GridRect> area;
    };
    // In the first case the headers end at column 1 and the first column at row 2. The 9 under an
    // empty header and the 5 in a row with no first cell therefore fall outside, which gives 0, 0,
    // 1, 2.
    const Case cases[] = {
        {"trailing empty headers and rows",
         TextCells(4, {{"E", "I", "", ""}, {"1", "2", "9"}, {"3", "4"}, {"", "5"}, {}}),
         GridRect{0, 0, 1, 2}},
        {"no header", TextCells(2, {{"", ""}, {"1", "2"}}), std::nullopt},
        {"nothing in the first column", TextCells(2, {{"", "I"}, {"", "2"}}), std::nullopt},
        {"no cells", TextCells(0, {}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UsedArea(c.cells), c.area);
    }
}

TEST(GridCopy, FailedSaveNamesTheFile) {
    TempDir dir;
    const TextCells cells(1, {{"a"}});
    EXPECT_THAT([&] { SaveGridToFile(dir / "missing" / "grid.txt", cells, GridRect{}); },
                testing::ThrowsMessage<platform::FileError>(testing::HasSubstr(
                    "cannot write '" + (dir / "missing" / "grid.txt").string())));
}

TEST(GridCopy, LineTableWritesEveryRowInExponentForm) {
    // Put takes column, row and value, counted from 1. The second argument of LineTableText limits
    // the columns, so the 7 in column 3 is left out, and 12345 shows that a tie rounds up to
    // 1.235E+04.
    TZtextendedList table(3, 0);
    table.Put(1, 1, 1.5L);
    table.Put(2, 1, -0.00025L);
    table.Put(3, 1, 7);
    table.Put(1, 2, 0);
    table.Put(2, 2, 12345);
    EXPECT_EQ(LineTableText(table, 2), "1.500E+00\t-2.500E-04\n0.000E+00\t1.235E+04");
    EXPECT_EQ(LineTableText(TZtextendedList(3, 0), 3), "");
}

TEST(GridCopy, DropFileListImageHasTheHeaderTheNameAndTwoZeros) {
    // The name list starts right after the header, at 4 + 8 + 4 + 4 = 20 bytes. The first closing
    // zero ends the name, the second ends the list.
    const std::vector<std::uint8_t> expected = {20,  0,   0,   0,  // offset of the name list
                                                0,   0,   0,   0,   0,   0, 0, 0,  // drop point
                                                0,   0,   0,   0,  // non-client flag
                                                0,   0,   0,   0,  // wide characters
                                                'a', '.', 'k', 'd', 'f', 0, 0};
    EXPECT_EQ(DropFileListImage("a.kdf"), expected);
}

}  // namespace
