/*
 * Gives analysis windows their shared pieces: texts copied between graphs, one-point markers on a
 * curve, chained containers, result tables with clipboard copy, and a guard that turns exceptions
 * into messages. Table copying runs through TableWidgetCells, which presents a QTableWidget as the
 * grid that UsedArea and CopyGridToClipboard read. A marker container is given its look by
 * MakeMarkerContainer, and PlaceMarker then sets the point of one of its lines. Rows of curves and
 * peak numbers count from 1, table cells from 0 as in Qt.
 */
#include "analysis/ui/analysis_window_parts.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QToolButton>
#include <QWidget>

#include "data/ui/grid_copy_qt.h"
#include "graph/ui/form_helpers.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "numerics/k_analysis.h"
#include "platform/message_sink.h"

namespace {

// Red in the graph library's colour words (blue, green, red from the high byte down).
constexpr std::uint32_t kMarkerColour = 255;
constexpr std::int32_t kTriangle = 3;
constexpr std::int32_t kMarkerSize = 6;

}  // namespace

// Only titles, axis labels and both unit texts of each axis are copied; transforms, styles and
// data of the target stay, and it is not refreshed here.
void CopyGraphTexts(TZtGraph& from, TZtGraph& to) {
    TZtAattributes& source = from.Graphattributes();
    TZtAattributes& target = to.Graphattributes();
    target.mlegends.TitleLabel = source.mlegends.TitleLabel;
    target.mlegends.XaxisLabel = source.mlegends.XaxisLabel;
    target.mlegends.YaxisLabel = source.mlegends.YaxisLabel;
    target.mlegends.ZaxisLabel = source.mlegends.ZaxisLabel;
    target.maxisoutlook.Xaxis.UnitText = source.maxisoutlook.Xaxis.UnitText;
    target.maxisoutlook.Xaxis.UnitText2 = source.maxisoutlook.Xaxis.UnitText2;
    target.maxisoutlook.Yaxis.UnitText = source.maxisoutlook.Yaxis.UnitText;
    target.maxisoutlook.Yaxis.UnitText2 = source.maxisoutlook.Yaxis.UnitText2;
    target.maxisoutlook.Zaxis.UnitText = source.maxisoutlook.Zaxis.UnitText;
    target.maxisoutlook.Zaxis.UnitText2 = source.maxisoutlook.Zaxis.UnitText2;
}

// findChildren searches the whole widget tree below the window, so graphs nested in panels or tabs
// get the title too.
void TitleGraphsWithScan(QWidget& window, const std::string& scanTitle) {
    for (TZtGraph* graph : window.findChildren<TZtGraph*>()) {
        graph->Graphattributes().mlegends.TitleLabel = scanTitle;
        graph->Refresh();
    }
}

void MakeMarkerContainer(TZtContainer& markers) {
    // Switched on before the look is fetched, because the pointer from OwnOutlook is used without
    // a null check.
    markers.SetOwnOutlook(true);
    Tdataoutlook& look = *markers.OwnOutlook();
    look.linestyle = 0;
    look.linecolor = kMarkerColour;
    look.symbolstyle = kTriangle;
    look.symbolsize = kMarkerSize;
    look.symbolcolor = kMarkerColour;
}

// A row outside the curve leaves the marker where it was: with 10 rows, 0 and 11 both return
// early. Otherwise the line is emptied first, so it holds a single point.
void PlaceMarker(TZtContainer& markers, std::int32_t k, const TZtLine& curve, std::int32_t row) {
    if (row < 1 || row > curve.Count()) return;
    markers.SelectLine(k);
    TZtLine& line = *markers.GetLine(k);
    // Both values are read before the clear, so they survive even if curve is the marker's own
    // line.
    const long double x = curve.Get(1, row);
    const long double y = curve.Get(2, row);
    line.Clear();
    line.Append(x, y, y);
}

// The order is data, then lines, then arrows, each the slave of the one before; all three are
// emptied first, so no old curves enter the chain.
void ChainContainers(TZtContainer& data, TZtContainer& lines, TZtContainer& arrows) {
    data.Clear();
    lines.Clear();
    arrows.Clear();
    data.SetSlaveContainer(&lines);
    lines.SetSlaveContainer(&arrows);
}

std::int32_t TableWidgetCells::ColumnCount() const { return table_.columnCount(); }
std::int32_t TableWidgetCells::RowCount() const { return table_.rowCount(); }

void TableWidgetCells::AppendCellText(std::string& out, std::int32_t column,
                                      std::int32_t row) const {
    // The grid interface names the column first, CellText the row first, hence the swap.
    out += CellText(table_, row, column);
}

// A QTableWidget cell has no item until one is set. An existing item is reused, which keeps its
// font, colours and alignment.
void SetCell(QTableWidget& table, int row, int column, const std::string& text) {
    QTableWidgetItem* item = table.item(row, column);
    if (!item) {
        item = new QTableWidgetItem();  // the table owns its items
        table.setItem(row, column, item);
    }
    item->setText(ToQString(text));
}

std::string CellText(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* item = table.item(row, column);
    // A cell without an item reads as empty text, just like one whose text is blank.
    return item ? item->text().toStdString() : std::string();
}

void CopyTableToClipboard(const QTableWidget& table) {
    const TableWidgetCells cells(table);
    // Without a used area the clipboard keeps its content.
    if (const auto area = UsedArea(cells)) CopyGridToClipboard(cells, *area);
}

// Returns whether the handler ran to its end; what it changed before throwing is not undone.
// Exceptions not derived from std::exception pass through. With null messages the window must not
// be null, as its title heads the message box.
bool RunGuarded(platform::IMessageSink* messages, QWidget* window,
                const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        if (messages)
            messages->ShowMessage(platform::MessageKind::Error, e.what());
        else
            QMessageBox::critical(window, window->windowTitle(), ToQString(e.what()));
        return false;
    }
}

QTableWidget* MakeResultTable(QWidget* parent, int columns, int columnWidth) {
    auto* table = new QTableWidget(2, columns, parent);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // The vertical header sets the row height even while hidden.
    table->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < columns; ++c) table->setColumnWidth(c, columnWidth);
    return table;
}

QToolButton* MakeToolButton(const char* caption, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(caption));
    return button;
}

bool DeletePeakNumber(Tpeaklist& peaks, std::int32_t n) {
    // With three peaks, 0 and 4 are refused and the list stays as it is.
    if (n < 1 || n > peaks.Count()) return false;
    peaks.Delete(n);
    return true;
}
