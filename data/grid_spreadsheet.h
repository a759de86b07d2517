#pragma once

#include <filesystem>

class IGridCells;

// "To Excell": the whole table (every row and column, empty cells included) as a flat
// OpenDocument spreadsheet (".fods", one XML file that spreadsheet programs open directly).
// A cell whose text is a number becomes a float cell that keeps the text as shown; any other
// text a string cell. Written in pieces, so a million rows need no image in memory. Throws
// platform::FileError "cannot write '<path>': <reason>"; the file is replaced only once whole.
void SaveGridAsFlatSpreadsheet(const std::filesystem::path& fileName, const IGridCells& cells);
