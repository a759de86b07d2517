/*
 * Turns a grid rectangle or a line table into export text and puts it on the clipboard as plain
 * text, decoded from UTF-8. The grid overload without a clipboard argument uses the application's
 * own.
 */
#include "data/ui/grid_copy_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <string>

namespace {

void PutText(QClipboard& clipboard, const std::string& text) {
    clipboard.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

void CopyGridToClipboard(const IGridCells& cells, const GridRect& rect) {
    CopyGridToClipboard(cells, rect, *QGuiApplication::clipboard());
}

void CopyGridToClipboard(const IGridCells& cells, const GridRect& rect, QClipboard& clipboard) {
    PutText(clipboard, GridExportText(cells, rect));
}

void CopyLineToClipboard(const TZtextendedList& table, std::int32_t columns) {
    PutText(*QGuiApplication::clipboard(), LineTableText(table, columns));
}
