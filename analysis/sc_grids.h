#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "analysis/sc_blocks.h"

class Tmethodparameters;

// The circuit drawing: a 5 x 5 grid of cells, each holding one element or a piece of wire. It
// is read as a ladder: columns in series from left to right, the vertical runs ("blocks") of a
// column in parallel, and a block chained in series to the blocks of the column to its left
// whose first or last row lies within its rows.

inline constexpr std::int32_t kGridSize = 5;

struct GridPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A cell's rectangle on the canvas in pixels; right and bottom are the last pixels inside.
struct CellRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Where the drawing grid paints: the window implements it with its painter; tests record.
class IGridCanvas {
public:
    virtual ~IGridCanvas();
    virtual void SetPenWidth(std::int32_t width) = 0;
    virtual void Line(GridPoint from, GridPoint to) = 0;
    // The outline of the rectangle between two corners.
    virtual void Rectangle(GridPoint a, GridPoint b) = 0;
    virtual void Polyline(std::span<const GridPoint> points) = 0;
    // Fills the rectangle with the background, erasing the cell's text.
    virtual void FillBackground(const CellRect& rect) = 0;
};

// One grid position. Connection points are 0 until the cell's symbol is drawn.
struct Tece_cell {
    std::uint8_t kind = sc_kind::kEmpty;
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t number = 0;  // per-kind element number; 0 for empty cells and wires
    GridPoint left;
    GridPoint right;

    bool HasElement() const { return kind != sc_kind::kEmpty; }
};

// The drawing grid's model, owned by the equivalent-circuit window. Columns and rows are
// 0..4; any other value throws platform::RangeError. GUI thread only.
class Tece_grid {
public:
    Tece_grid();

    // While off, DrawElement does not draw the connecting wires (the window turns it off while
    // it repaints every cell).
    bool ConnectionDrawing = true;

    void ClearCells();
    // sc_kind::kUnchanged leaves the cell as it is.
    void SetCellKind(std::int32_t column, std::int32_t row, std::uint8_t kind);
    const Tece_cell& Cell(std::int32_t column, std::int32_t row) const;
    std::string CellLetter(std::int32_t column, std::int32_t row) const;
    std::int32_t CellCode(std::int32_t column, std::int32_t row) const;
    // Letter and element number ("R1"; a wire gives "-0"); empty for an empty cell.
    std::string CellText(std::int32_t column, std::int32_t row) const;

    // Numbers the elements per kind, column by column, top to bottom.
    void NumberElements();
    // Numbers the elements and stores the drawing's equation ("R1+R2*C1"); never throws. A
    // drawing that is no proper ladder gives stray operators, which the circuit language then
    // rejects.
    void MakeEquation();
    const std::string& Equation() const { return equation_; }

    // The cell's symbol and leads, recording its connection points; then, with
    // ConnectionDrawing on, DrawConnections.
    void DrawElement(std::int32_t column, std::int32_t row, IGridCanvas& canvas,
                     const CellRect& rect);
    // The wires between occupied neighbours: bus bars between vertical neighbours, diagonals
    // between diagonal ones. Stops at the first pair whose connection points are not set yet.
    void DrawConnections(IGridCanvas& canvas);

    // The "Circuit" list of an impedance-analysis set: cell k (1..25) is the code of column
    // (k - 1) mod 5, row (k - 1) div 5.
    void StoreCircuit(Tmethodparameters& set) const;
    // Sets every cell from its stored code without clearing first (code 10 keeps the cell).
    void LoadCircuit(Tmethodparameters& set);

private:
    Tece_cell& At(std::int32_t column, std::int32_t row);

    std::array<Tece_cell, kGridSize * kGridSize> cells_;  // column-major
    ElementCounters counters_;
    std::string equation_;
};

// The circuit description code of an equation: "R1+R2*C1" gives "R1(R2C1)", "(R2+R1)*(L1+C1)"
// gives "([R2R1][L1C1])". Expects balanced brackets.
std::string EquationToCDC(std::string_view equation);

// Positions are 1-based. Each counts nesting from 1 at `position` and returns the position
// where it reaches 0; 0 when the text ends first.
std::size_t MatchCloseParen(std::size_t position, std::string_view text);
std::size_t MatchCloseBracket(std::size_t position, std::string_view text);
// Scans backwards from the "]" at position to the "[" that opens it.
std::size_t MatchOpenBracketBack(std::size_t position, std::string_view text);

void ReplaceChar(std::string& text, char from, char to);
