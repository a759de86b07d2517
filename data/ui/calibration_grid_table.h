#pragma once

class CalibrationGrid;
class QTableWidget;

// The thin bridge between a calibration grid's text model and the main window's table on the
// calibration page. Only the value cells pass; the captions in the table belong to the form.
// GUI thread only.
namespace calibration_grid_table {

// Sizes the table to the grid (keeping at least its caption row and column) and writes the
// text of every value cell.
void ShowInTable(const CalibrationGrid& grid, QTableWidget& table);

// Takes the text of every value cell back into the grid as an edit; a cell the table lacks
// reads as empty.
void ReadFromTable(const QTableWidget& table, CalibrationGrid& grid);

}  // namespace calibration_grid_table
