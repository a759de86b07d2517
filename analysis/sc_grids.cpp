/*
 * Holds a circuit drawing as a grid of cells and turns it into an equation, a circuit description
 * code, canvas strokes and a stored list of codes. For the equation, elements are numbered,
 * columns are cut into vertical blocks, blocks are chained to those on their left, and the joined
 * text is tidied. Drawing an element records its connection points, from which the wires to its
 * neighbours are drawn. Setting, clearing or loading cells changes only their kinds, so numbers
 * and equation stay as they were until computed again.
 */
#include "analysis/sc_grids.h"

#include <cmath>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

// The symbols' line lies this far below the cell's top edge.
constexpr std::int32_t kLineOffset = 25;

// A vertical run of occupied cells in one column, rows ascending. `joined` marks a block whose
// text a block to the right has taken over, so that MakeEquation leaves it out.
struct Block {
    std::vector<std::int32_t> rows;
    bool joined = false;
    std::string text;
};

void CheckPosition(std::int32_t column, std::int32_t row) {
    if (column < 0 || column >= kGridSize || row < 0 || row >= kGridSize)
        throw platform::RangeError("grid cell (" + platform::IntToStr(column) + ", " +
                                   platform::IntToStr(row) +
                                   ") is outside the 5 x 5 drawing (columns and rows 0..4)");
}

std::vector<Block> ColumnBlocks(const Tece_grid& grid, std::int32_t column) {
    // The last block stays open for more rows: a gap closes it only once it has some, and it is
    // dropped if still empty. Elements in rows 0, 1 and 3 give the blocks {0, 1} and {3}.
    std::vector<Block> blocks(1);
    for (std::int32_t row = 0; row < kGridSize; ++row) {
        if (grid.Cell(column, row).HasElement())
            blocks.back().rows.push_back(row);
        else if (!blocks.back().rows.empty())
            blocks.emplace_back();
    }
    if (blocks.back().rows.empty()) blocks.pop_back();
    for (Block& block : blocks) {
        for (std::int32_t row : block.rows) {
            if (!block.text.empty()) block.text += '*';
            block.text += grid.CellText(column, row);
        }
    }
    return blocks;
}

bool Within(std::int32_t row, const Block& block) {
    return block.rows.front() <= row && row <= block.rows.back();
}

void JoinToLeft(std::vector<Block>& right, std::vector<Block>& left) {
    if (right.size() < 2 || left.size() < 2) return;
    for (Block& k : right) {
        for (Block& l : left) {
            if (!Within(l.rows.front(), k) && !Within(l.rows.back(), k)) continue;
            l.joined = true;
            // The left text already holds whatever was chained to it, so a chain over three
            // columns nests, as in "(L1+(C1+R1))".
            k.text = "(" + k.text + "+" + l.text + ")";
        }
    }
}

// Searches from the start after each replacement, so that "+++" shrinks to "+". `with` must not
// contain `what`, or the loop would not end.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what))
        text.replace(p, what.size(), with);
}

// Character at 1-based position p, or NUL outside the text.
char At1(std::string_view text, std::size_t p) {
    return p >= 1 && p <= text.size() ? text[p - 1] : '\0';
}

// Positions are 1-based. Brackets go when they hold exactly two characters, as in "(R1)", or when
// they follow a '+' and close right before another ')' that is not the last character:
// "(R1+(R2*C1))*L1" becomes "(R1+R2*C1)*L1".
void RemoveRedundantBrackets(std::string& e) {
    for (std::size_t p = 1; p <= e.size(); ++p) {
        if (e[p - 1] != '(') continue;
        const std::size_t q = MatchCloseParen(p, e);
        if (q == 0) continue;
        const bool oneName = q == p + 3;
        const bool endsWithOuter =
            p > 1 && e[p - 2] == '+' && q + 1 < e.size() && At1(e, q + 1) == ')';
        if (!oneName && !endsWithOuter) continue;
        // The closing bracket goes first, since erasing the opening one would shift q.
        e.erase(q - 1, 1);
        e.erase(p - 1, 1);
        if (p > 2) p -= 2;
    }
}

// The order matters: removing wires leaves a "++" or "+)" for later steps, and brackets come last.
// "(R1+-0)" turns into "(R1+)", then "(R1)", then "R1".
void CleanUpEquation(std::string& e) {
    ReplaceAll(e, ")(", ")*(");
    for (std::size_t p = e.find('-'); p != std::string::npos; p = e.find('-')) {
        e.erase(p, 2);
        if (p < e.size() && e[p] == '+') e.erase(p, 1);
    }
    ReplaceAll(e, "++", "+");
    if (!e.empty() && e.front() == '+') e.erase(0, 1);
    if (!e.empty() && e.back() == '+') e.pop_back();
    // A column whose blocks were all joined leaves only its '*'. With R1 and R2 in column 0 and C1
    // and C2 in column 1, each pair in rows 0 and 2, "*(C1+R1)*(C2+R2)" loses both '*' here, and
    // the one between the groups is put back two steps below.
    ReplaceAll(e, "*(", "(");
    ReplaceAll(e, "+)", ")");
    ReplaceAll(e, ")(", ")*(");
    RemoveRedundantBrackets(e);
}

std::size_t MatchForward(std::size_t position, std::string_view text, char open, char close) {
    std::int32_t depth = 1;
    for (std::size_t p = position + 1; p <= text.size(); ++p) {
        const char c = text[p - 1];
        if (c == open) ++depth;
        if (c == close && --depth == 0) return p;
    }
    return 0;
}

}  // namespace

IGridCanvas::~IGridCanvas() = default;

Tece_grid::Tece_grid() {
    for (std::int32_t column = 0; column < kGridSize; ++column) {
        for (std::int32_t row = 0; row < kGridSize; ++row) {
            Tece_cell& cell = cells_[column * kGridSize + row];
            cell.column = column;
            cell.row = row;
        }
    }
}

// Only the kind is reset; element numbers and the connection points of the last drawing stay in
// the cells.
void Tece_grid::ClearCells() {
    for (Tece_cell& cell : cells_) cell.kind = sc_kind::kEmpty;
}

Tece_cell& Tece_grid::At(std::int32_t column, std::int32_t row) {
    CheckPosition(column, row);
    return cells_[column * kGridSize + row];
}

const Tece_cell& Tece_grid::Cell(std::int32_t column, std::int32_t row) const {
    CheckPosition(column, row);
    return cells_[column * kGridSize + row];
}

void Tece_grid::SetCellKind(std::int32_t column, std::int32_t row, std::uint8_t kind) {
    Tece_cell& cell = At(column, row);
    if (kind != sc_kind::kUnchanged) cell.kind = kind;
}

std::string Tece_grid::CellLetter(std::int32_t column, std::int32_t row) const {
    return std::string(KindLetter(Cell(column, row).kind));
}

std::int32_t Tece_grid::CellCode(std::int32_t column, std::int32_t row) const {
    return CodeFromKind(Cell(column, row).kind);
}

std::string Tece_grid::CellText(std::int32_t column, std::int32_t row) const {
    const Tece_cell& cell = Cell(column, row);
    if (!cell.HasElement()) return {};
    return CellLetter(column, row) + platform::IntToStr(cell.number);
}

void Tece_grid::NumberElements() {
    counters_.Clear();
    for (Tece_cell& cell : cells_) cell.number = counters_.Next(cell.kind);
}

void Tece_grid::MakeEquation() {
    NumberElements();
    std::array<std::vector<Block>, kGridSize> columns;
    for (std::int32_t i = 0; i < kGridSize; ++i) columns[i] = ColumnBlocks(*this, i);
    // Goes from left to right, so that a column's texts are complete before the next column takes
    // them over.
    for (std::int32_t i = 1; i < kGridSize; ++i) JoinToLeft(columns[i], columns[i - 1]);

    std::string e;
    for (const std::vector<Block>& blocks : columns) {
        // A single block is in series with the rest. R1 beside a column of R2 over C1 gives
        // "+R1++R2*C1+", which the clean-up turns into "R1+R2*C1".
        if (blocks.size() == 1) {
            e += "+" + blocks.front().text + "+";
            continue;
        }
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            // A joined block is already part of a text further right, but its '*' is still written
            // and left to the clean-up.
            if (!blocks[k].joined) e += blocks[k].text;
            if (k + 1 < blocks.size()) e += '*';
        }
    }
    if (!e.empty()) CleanUpEquation(e);
    equation_ = e;
}

void Tece_grid::DrawElement(std::int32_t column, std::int32_t row, IGridCanvas& canvas,
                            const CellRect& rect) {
    Tece_cell& cell = At(column, row);
    if (!cell.HasElement()) {
        if (ConnectionDrawing) DrawConnections(canvas);
        return;
    }
    const std::int32_t x0 = rect.left;
    const std::int32_t x1 = rect.right;
    const std::int32_t y = rect.top + kLineOffset;
    canvas.SetPenWidth(2);
    std::int32_t leftEnd = x0 + 23;
    std::int32_t rightStart = x0 + 69;
    switch (cell.kind) {
        case sc_kind::kR:
        case sc_kind::kT:
        case sc_kind::kO:
        case sc_kind::kG:
            canvas.Rectangle({x0 + 23, y + 10}, {x0 + 70, y - 10});
            break;
        case sc_kind::kC:
            canvas.Line({x0 + 40, y - 10}, {x0 + 40, y + 10});
            canvas.Line({x0 + 55, y - 10}, {x0 + 55, y + 10});
            leftEnd = x0 + 40;
            rightStart = x0 + 55;
            break;
        case sc_kind::kW: {
            const GridPoint zigzag[] = {{x0 + 23, y - 10},
                                        {x0 + 35, y + 10},
                                        {x0 + 47, y - 10},
                                        {x0 + 59, y + 10},
                                        {x0 + 70, y - 10}};
            canvas.Polyline(zigzag);
            // The lead ends where the first stroke, from x0 + 23 to x0 + 35, crosses the line
            // halfway, at x0 + 29.
            leftEnd = x0 + 29;
            rightStart = x0 + 65;
            break;
        }
        case sc_kind::kQ:
            for (const std::int32_t plate : {x0 + 40, x0 + 55}) {
                std::vector<GridPoint> points;
                for (std::int32_t k = 0; k <= 5; ++k)
                    points.push_back({plate + (k % 2 == 0 ? -3 : 3), y - 10 + 4 * k});
                canvas.Polyline(points);
            }
            leftEnd = x0 + 40;
            rightStart = x0 + 55;
            break;
        case sc_kind::kL: {
            std::vector<GridPoint> coil{{x0 + 23, y}};
            for (std::int32_t i = 24; i <= 70; ++i) {
                // Each hump is about 15 pixels wide (pi * 4.8), so the 46 pixels hold about three;
                // the absolute value keeps them above the line.
                const double lift = 10.0 * std::fabs(std::sin((i - 24) / 4.8));
                coil.push_back({x0 + i, y - static_cast<std::int32_t>(std::nearbyint(lift))});
            }
            canvas.Polyline(coil);
            break;
        }
        case sc_kind::kWire:
            // The background goes first, or it would wipe out the line and leads drawn after it.
            canvas.FillBackground(rect);
            canvas.Line({x0 + 22, y}, {x0 + 71, y});
            break;
        default:
            break;
    }
    canvas.Line({x0, y}, {leftEnd, y});
    canvas.Line({rightStart, y}, {x1, y});
    canvas.Rectangle({x0, y - 2}, {x0 + 2, y + 3});
    canvas.Rectangle({x1 - 2, y - 2}, {x1, y + 3});
    // The points lie one pixel outside the cell and must be set before DrawConnections below,
    // which draws from them.
    cell.left = {x0 - 1, y};
    cell.right = {x1 + 1, y};
    canvas.SetPenWidth(1);
    if (ConnectionDrawing) DrawConnections(canvas);
}

// A pair not drawn yet ends the whole method, not just that pair, so while cells are drawn one by
// one, a later call adds the wires that earlier ones left out.
void Tece_grid::DrawConnections(IGridCanvas& canvas) {
    const auto drawn = [](const Tece_cell& a, const Tece_cell& b) {
        // The left point of column 0 lies at x = -1, so only the right point and the line
        // height tell whether a cell was drawn.
        return a.right.x >= 1 && a.left.y >= 1 && b.right.x >= 1 && b.left.y >= 1;
    };
    canvas.SetPenWidth(2);
    for (std::int32_t i = 0; i < kGridSize; ++i) {
        for (std::int32_t j = 0; j + 1 < kGridSize; ++j) {
            const Tece_cell& a = Cell(i, j);
            const Tece_cell& b = Cell(i, j + 1);
            if (!a.HasElement() || !b.HasElement()) continue;
            if (!drawn(a, b)) return;
            canvas.Line(a.left, b.left);
            canvas.Line(a.right, b.right);
        }
    }
    // Neighbours down to the right here, up to the right in the last loop. The right point of one
    // cell meets the left point of the next, which puts them in series.
    for (std::int32_t i = 0; i + 1 < kGridSize; ++i) {
        for (std::int32_t j = 0; j + 1 < kGridSize; ++j) {
            const Tece_cell& a = Cell(i, j);
            const Tece_cell& b = Cell(i + 1, j + 1);
            if (!a.HasElement() || !b.HasElement()) continue;
            if (!drawn(a, b)) return;
            canvas.Line(a.right, b.left);
        }
    }
    for (std::int32_t i = 0; i + 1 < kGridSize; ++i) {
        for (std::int32_t j = 1; j < kGridSize; ++j) {
            const Tece_cell& a = Cell(i, j);
            const Tece_cell& b = Cell(i + 1, j - 1);
            if (!a.HasElement() || !b.HasElement()) continue;
            if (!drawn(a, b)) return;
            canvas.Line(a.right, b.left);
        }
    }
}

void Tece_grid::StoreCircuit(Tmethodparameters& set) const {
    set.RebuildIndex();
    set.ParamByName("Circuit").Working.Rows = kGridSize * kGridSize;
    set.RebuildIndex();
    for (std::int32_t k = 1; k <= kGridSize * kGridSize; ++k) {
        const std::string path = "Circuit.Cell[" + platform::IntToStr(k) + "]";
        if (set.IndexOfName(path) < 0) continue;
        // Codes are stored row by row, while cells_ is column-major: k = 2 is column 1, row 0, and
        // k = 7 is column 1, row 1.
        set.ParamByName(path).Working.IntValue = CellCode((k - 1) % kGridSize, (k - 1) / kGridSize);
    }
}

void Tece_grid::LoadCircuit(Tmethodparameters& set) {
    set.RebuildIndex();
    for (std::int32_t k = 1; k <= kGridSize * kGridSize; ++k) {
        const std::string path = "Circuit.Cell[" + platform::IntToStr(k) + "]";
        if (set.IndexOfName(path) < 0) continue;
        SetCellKind((k - 1) % kGridSize, (k - 1) / kGridSize,
                    KindFromCode(set.ParamByName(path).Working.IntValue));
    }
}

// Square brackets mark series groups and round ones parallel groups. Each '*' gets round brackets
// around its term, found by walking both ways to the nearest '+' and stepping over bracketed
// groups; then the operators are dropped.
std::string EquationToCDC(std::string_view equation) {
    std::string s(equation);
    ReplaceChar(s, '(', '[');
    ReplaceChar(s, ')', ']');
    if (s.size() < 3) return s;
    for (std::size_t p = 3; p < s.size(); ++p) {
        if (s[p - 1] != '*') continue;
        std::size_t b = p;
        do {
            --b;
            // Jumping over the whole group keeps a '+' inside it from ending the term. With no
            // partner b becomes 1, which keeps the index in range.
            if (s[b - 1] == ']') b = std::max<std::size_t>(MatchOpenBracketBack(b, s), 1);
        } while (b > 1 && s[b - 1] != '+');
        std::size_t f = p;
        do {
            ++f;
            if (s[f - 1] == '[') {
                const std::size_t close = MatchCloseBracket(f, s);
                f = close == 0 ? s.size() : close;
            }
        } while (f < s.size() && s[f - 1] != '+');
        // In "R1+R2*C1", p = 6 leads to b = 3, the '+', and f = 8, the end. '(' goes in at index
        // 3, the text is then 9 long, and f == size - 1 means that ')' is appended.
        s.insert(b == 1 ? 0 : b, 1, '(');
        if (f == s.size() - 1)
            s.push_back(')');
        else
            s.insert(f, 1, ')');
        // The '(' has moved this '*' one place to the right; without the step it would be found
        // again and wrapped without end.
        ++p;
    }
    std::erase(s, '+');
    std::erase(s, '*');
    return s;
}

std::size_t MatchCloseParen(std::size_t position, std::string_view text) {
    return MatchForward(position, text, '(', ')');
}

std::size_t MatchCloseBracket(std::size_t position, std::string_view text) {
    return MatchForward(position, text, '[', ']');
}

std::size_t MatchOpenBracketBack(std::size_t position, std::string_view text) {
    std::int32_t depth = 1;
    for (std::size_t p = position - 1; p >= 1; --p) {
        const char c = text[p - 1];
        if (c == ']') ++depth;
        if (c == '[' && --depth == 0) return p;
    }
    return 0;
}

void ReplaceChar(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
}
