/*
 * Writes a whole table as one XML spreadsheet file. SaveGridAsFlatSpreadsheet puts kHead, a row
 * element per table row and kTail through one output buffer, and AppendCell picks the form of each
 * cell from its text. The file takes its final place at Commit, after Finish has passed on the
 * last text.
 */
#include "data/grid_spreadsheet.h"

#include <string>
#include <string_view>

#include "data/grid_copy.h"
#include "platform/atomic_file_writer.h"
#include "platform/number_text.h"
#include "platform/output_buffer.h"

namespace {

// Leaves the table element open for the rows; kTail closes the same elements in reverse order.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
    "<office:body><office:spreadsheet><table:table table:name=\"Data\">\n";
constexpr std::string_view kTail =
    "</table:table></office:spreadsheet></office:body>"
    "</office:document>\n";

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        // Each input character is looked at once, so the ampersand of an inserted entity is not
        // escaped again.
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

void AppendCell(std::string& out, std::string_view text) {
    long double value = 0;
    if (text.empty()) {
        // An empty cell still takes its place, or the cells after it would move left.
        out += "<table:table-cell/>";
    } else if (platform::TryStrToFloat(text, value)) {
        out += "<table:table-cell office:value-type=\"float\" office:value=\"";
        // The attribute holds the parsed number; the paragraph keeps the digits as the table shows
        // them.
        out += platform::FloatToStr(value);
        out += "\"><text:p>";
        out += text;
        out += "</text:p></table:table-cell>";
    } else {
        out += "<table:table-cell office:value-type=\"string\"><text:p>";
        AppendEscaped(out, text);
        out += "</text:p></table:table-cell>";
    }
}

}  // namespace

void SaveGridAsFlatSpreadsheet(const std::filesystem::path& fileName, const IGridCells& cells) {
    platform::AtomicFileWriter file(fileName);
    platform::OutputBuffer out(file);
    out.Text() += kHead;
    std::string text;
    for (std::int32_t row = 0; row < cells.RowCount(); ++row) {
        out.Text() += "<table:table-row>";
        for (std::int32_t column = 0; column < cells.ColumnCount(); ++column) {
            // AppendCellText appends, so the reused string must be emptied before each cell.
            text.clear();
            cells.AppendCellText(text, column, row);
            AppendCell(out.Text(), text);
        }
        out.Text() += "</table:table-row>\n";
        out.Spill();
    }
    out.Text() += kTail;
    out.Finish();
    file.Commit();
}
