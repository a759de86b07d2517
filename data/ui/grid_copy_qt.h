#pragma once

#include <cstdint>

#include "data/grid_copy.h"

class QClipboard;
class TZtextendedList;

// The clipboard side of the table export: the export text (data/grid_copy.h) as plain text.
// Every window that copies a table goes through these. GUI thread only.

// The rectangle of cells as export text.
void CopyGridToClipboard(const IGridCells& cells, const GridRect& rect);
void CopyGridToClipboard(const IGridCells& cells, const GridRect& rect, QClipboard& clipboard);

// Rows 1..Count of table, columns 1..columns, as LineTableText.
void CopyLineToClipboard(const TZtextendedList& table, std::int32_t columns);
