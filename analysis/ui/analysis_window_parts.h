#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "data/grid_copy.h"

class QTableWidget;
class QToolButton;
class Tpeaklist;
class QWidget;
class TZtContainer;
class TZtGraph;
class TZtLine;
namespace platform {
class IMessageSink;
}  // namespace platform

// What the analysis windows of the peak, edit, curve and level families share: the texts they
// take over from the main result graph, the red point markers their clicks place, and their
// result tables, whose row 0 holds the header as a string grid has it. GUI thread only.

// Title, the three axis labels and their units of `from` into `to`.
void CopyGraphTexts(TZtGraph& from, TZtGraph& to);

// Every graph of the window takes the title of the scan it works on: the main graph's title,
// which the window copied, names the channel's method rather than the scan analysed.
void TitleGraphsWithScan(QWidget& window, const std::string& scanTitle);

// The container gets appearance settings of its own: points only, drawn as red triangles.
void MakeMarkerContainer(TZtContainer& markers);

// Line k of the markers becomes the one point (x, y, y) of row `row` of the curve.
void PlaceMarker(TZtContainer& markers, std::int32_t k, const TZtLine& curve, std::int32_t row);

// Empties the three containers (a new container holds demo curves) and chains data -> lines
// -> arrows, so that the graph showing data draws all three.
void ChainContainers(TZtContainer& data, TZtContainer& lines, TZtContainer& arrows);

// The cells of a table widget, read for the clipboard copies.
class TableWidgetCells : public IGridCells {
public:
    explicit TableWidgetCells(const QTableWidget& table) : table_(table) {}
    std::int32_t ColumnCount() const override;
    std::int32_t RowCount() const override;
    void AppendCellText(std::string& out, std::int32_t column, std::int32_t row) const override;

private:
    const QTableWidget& table_;  // not owned
};

// Sets the text of a cell, creating its item when needed.
void SetCell(QTableWidget& table, int row, int column, const std::string& text);
std::string CellText(const QTableWidget& table, int row, int column);

// The filled part of the table (header row and the rows whose first cell is not empty) to the
// clipboard; nothing when it has none.
void CopyTableToClipboard(const QTableWidget& table);

// Runs a handler of a window; an error it raises is shown as an error message through the
// sink, or in a message box over `window` when there is none, so that no exception leaves a
// Qt slot. True when the handler finished.
bool RunGuarded(platform::IMessageSink* messages, QWidget* window,
                const std::function<void()>& handler);

// A read-only result table of two rows without Qt's own headers (row 0 is the header row).
QTableWidget* MakeResultTable(QWidget* parent, int columns, int columnWidth);

QToolButton* MakeToolButton(const char* caption, QWidget* parent);

// "Remove peak nr": deletes peak n when it lies in 1..count. True when one was deleted.
bool DeletePeakNumber(Tpeaklist& peaks, std::int32_t n);
