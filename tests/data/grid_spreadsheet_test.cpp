/*
 * Saves a fixed grid of two by two cells as a flat spreadsheet and looks for the exact row markup
 * in the written XML. The four cells cover a text, an empty cell, a number and characters that XML
 * must escape.
 */
#include "data/grid_spreadsheet.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "data/grid_copy.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

class TwoByTwo : public IGridCells {
public:
    std::int32_t ColumnCount() const override { return 2; }
    std::int32_t RowCount() const override { return 2; }
    void AppendCellText(std::string& out, std::int32_t column, std::int32_t row) const override {
        static constexpr std::array<const char*, 4> kCells = {"E /V", "", "1.500E-03", "a<b&c"};
        // The texts are stored row by row: row 1, column 0 is index 2, the number.
        out += kCells[static_cast<std::size_t>(row * 2 + column)];
    }
};

TEST(GridSpreadsheet, NumbersBecomeFloatCellsThatKeepTheirText) {
    TempDir dir;
    SaveGridAsFlatSpreadsheet(dir / "sheet.fods", TwoByTwo());
    const std::string xml = ReadBytes(dir / "sheet.fods");
    // The float cell carries the value twice: 0.0015 for calculating and the grid's own 1.500E-03
    // for display.
    const std::string rows =
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>E /V</text:p>"
        "</table:table-cell><table:table-cell/></table:table-row>\n"
        "<table:table-row><table:table-cell office:value-type=\"float\" "
        "office:value=\"0.0015\"><text:p>1.500E-03</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>a&lt;b&amp;c</text:p>"
        "</table:table-cell></table:table-row>\n";
    EXPECT_NE(xml.find("<table:table table:name=\"Data\">\n" + rows + "</table:table>"),
              std::string::npos)
        << xml;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

}  // namespace
