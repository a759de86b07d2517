/*
 * Checks the 5 x 5 circuit drawing from placed cells to text, stored codes and painted lines.
 * Cells set through GridOf become an equation such as "R1+R2*C1", and an equation string becomes a
 * circuit code such as "R1(R2C1)". The same cells also travel to a parameter set and back as
 * integer codes. Painting is checked through RecordingCanvas, which turns canvas calls into text
 * lines to compare. There the order of calls counts: DrawConnections links two cells after
 * DrawElement has drawn both.
 */
#include "analysis/sc_grids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameters/g_parametersets.h"
#include "platform/errors.h"
#include "tests/analysis/equifit_test_support.h"

namespace {

// Column comes before row, as in SetCellKind; both count from 0.
struct Placed {
    std::int32_t column;
    std::int32_t row;
    std::uint8_t kind;
};

Tece_grid GridOf(std::initializer_list<Placed> cells) {
    Tece_grid grid;
    for (const Placed& p : cells) grid.SetCellKind(p.column, p.row, p.kind);
    return grid;
}

using namespace sc_kind;

// Cells side by side join with "+", cells above one another in a column with "*". Numbers run per
// letter down column 0, then down column 1 and so on, so they need not follow the order in the
// equation: in "(R2+R1)*(L1+C1)" the branch is written from its right end.
TEST(CircuitGrid, DrawingsGiveTheirEquations) {
    struct Case {
        const char* name;
        // The list's backing array lives as long as `cases` because the aggregates are initialised
        // in place. Copying a Case into a longer-lived container would copy just the view and
        // leave it dangling.
        std::initializer_list<Placed> cells;
        const char* equation;
    };
    // In "R([RW]C)", column 0 gives R1 and column 1 gives C1 (row 1) and R2 (row 3). W1 follows R2
    // on row 3, so that branch is (W1+R2). The wires lengthen the upper branch and close the block
    // but add no term.
    const Case cases[] = {
        {"empty", {}, ""},
        {"RC", {{0, 2, kR}, {1, 2, kC}}, "R1+C1"},
        {"(RC)", {{1, 2, kR}, {1, 1, kC}}, "C1*R1"},
        {"RQ", {{0, 2, kR}, {1, 2, kQ}}, "R1+Q1"},
        {"R(RC)", {{0, 2, kR}, {1, 1, kR}, {1, 3, kC}, {2, 2, kWire}}, "R1+R2*C1"},
        {"R(RQ)", {{0, 2, kR}, {1, 1, kR}, {1, 3, kQ}, {2, 2, kWire}}, "R1+R2*Q1"},
        {"R([RW]C)",
         {{0, 2, kR}, {1, 1, kC}, {2, 1, kWire}, {1, 3, kR}, {2, 3, kW}, {3, 2, kWire}},
         "R1+C1*(W1+R2)"},
        {"R([RW]Q)",
         {{0, 2, kR}, {1, 1, kQ}, {2, 1, kWire}, {1, 3, kR}, {2, 3, kW}, {3, 2, kWire}},
         "R1+Q1*(W1+R2)"},
        {"(RL)", {{1, 2, kR}, {1, 3, kL}}, "R1*L1"},
        {"two branches", {{0, 0, kR}, {1, 0, kR}, {0, 2, kC}, {1, 2, kL}}, "(R2+R1)*(L1+C1)"},
        {"wire ends a branch", {{0, 0, kR}, {1, 0, kR}, {0, 2, kC}, {1, 2, kWire}}, "(R2+R1)*C1"},
        {"gap in one column", {{0, 0, kR}, {0, 2, kC}}, "R1*C1"},
        {"two blocks beside one", {{0, 0, kR}, {0, 2, kC}, {1, 1, kR}}, "R1*C1+R2"},
        // Neither end of the run on rows 0..2 lies on row 1, so only C1 joins (and the
        // drawing is no proper ladder).
        {"long run beside short",
         {{0, 0, kR}, {0, 1, kR}, {0, 2, kR}, {0, 4, kC}, {1, 1, kL}, {1, 4, kL}},
         "R1*R2*R3*L1(L2+C1)"},
        {"column-major names", {{1, 0, kC}, {0, 4, kC}}, "C1+C2"},
        {"T, O and G", {{0, 0, kT}, {1, 0, kO}, {2, 0, kG}}, "T1+O1+G1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tece_grid grid = GridOf(c.cells);
        grid.MakeEquation();
        EXPECT_EQ(grid.Equation(), c.equation);
    }
}

TEST(CircuitGrid, CellsNameLetterCodeAndNumber) {
    Tece_grid grid = GridOf({{1, 0, kC}, {0, 4, kC}, {2, 2, kWire}, {3, 3, kG}});
    // Numbering goes by position, not by order of placing: the cell at (1, 0) is placed first, yet
    // becomes C2 because column 0 is numbered before column 1.
    grid.NumberElements();
    EXPECT_EQ(grid.CellText(0, 4), "C1");
    EXPECT_EQ(grid.CellText(1, 0), "C2");
    // A wire takes no running number, so its text is its letter followed by 0.
    EXPECT_EQ(grid.CellText(2, 2), "-0");
    EXPECT_EQ(grid.CellText(4, 4), "");
    EXPECT_EQ(grid.CellLetter(2, 2), "-");
    EXPECT_EQ(grid.CellCode(2, 2), 9);
    EXPECT_EQ(grid.CellCode(3, 3), 8);
    EXPECT_EQ(grid.CellLetter(3, 3), "G");
}

TEST(CircuitGrid, PositionsOutsideTheGridRaise) {
    Tece_grid grid;
    // ThrowsMessage calls the lambda itself and compares the whole text. The four checks here
    // cover both ends of both axes: column 5, row -1, column -1 and row 5.
    EXPECT_THAT([&] { grid.SetCellKind(5, 0, kR); },
                testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
                    "grid cell (5, 0) is outside the 5 x 5 drawing (columns and rows 0..4)")));
    EXPECT_THROW(grid.CellText(0, -1), platform::RangeError);
    EXPECT_THROW(grid.CellCode(-1, 0), platform::RangeError);
    EXPECT_THROW(grid.CellLetter(0, 5), platform::RangeError);
}

TEST(CircuitGrid, StoredCodesMapToKinds) {
    struct Case {
        std::int32_t code;
        std::uint8_t kind;
    };
    // 10 stands for "leave the cell as it is"; the codes just outside the range, 11 and -1, read
    // as empty instead of raising.
    const Case cases[] = {{0, kEmpty},      {1, kR},      {2, kC},     {3, kW}, {4, kQ},
                          {5, kL},          {6, kT},      {7, kO},     {8, kG}, {9, kWire},
                          {10, kUnchanged}, {11, kEmpty}, {-1, kEmpty}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(KindFromCode(c.code), c.kind);
    }
}

// GoogleTest allows one fixture class per suite name, so tests that need this fixture cannot join
// the plain CircuitGrid suite.
class CircuitGridSet : public equifit_test::EquifitTest {};

TEST_F(CircuitGridSet, CircuitListRoundTripsAndCodeTenKeepsTheCell) {
    Timpedanceanalysisparameters set;
    Tece_grid drawn = GridOf({{0, 0, kR}, {4, 0, kC}, {0, 1, kWire}, {2, 4, kG}});
    drawn.StoreCircuit(set);
    set.RebuildIndex();
    // Cell k is column (k - 1) mod 5, row (k - 1) div 5: cells 1..5 are the top row.
    EXPECT_EQ(set.ParamByName("Circuit.Cell[1]").Working.IntValue, 1);
    EXPECT_EQ(set.ParamByName("Circuit.Cell[5]").Working.IntValue, 2);
    EXPECT_EQ(set.ParamByName("Circuit.Cell[6]").Working.IntValue, 9);
    // Cell 23 is column 22 mod 5 = 2, row 22 div 5 = 4, where kG was placed. The list runs row by
    // row, unlike the element numbers, which run column by column.
    EXPECT_EQ(set.ParamByName("Circuit.Cell[23]").Working.IntValue, 8);

    set.ParamByName("Circuit.Cell[25]").Working.IntValue = 10;
    // `drawn` is empty at (4, 4), so the kL placed here survives loading just because cell 25
    // holds code 10.
    Tece_grid loaded = GridOf({{4, 4, kL}});
    loaded.LoadCircuit(set);
    for (std::int32_t c = 0; c < kGridSize; ++c) {
        for (std::int32_t r = 0; r < kGridSize; ++r) {
            if (c != 4 || r != 4) {
                EXPECT_EQ(loaded.CellCode(c, r), drawn.CellCode(c, r));
            }
        }
    }
    EXPECT_EQ(loaded.Cell(4, 4).kind, kL);
}

// Series parts are written one after another, a parallel group goes in parentheses, and a series
// branch inside such a group goes in square brackets: "C1*(W1+R2)" gives "(C1[W1R2])".
TEST(CircuitGrid, EquationsGiveCircuitCodes) {
    struct Case {
        const char* equation;
        const char* cdc;
    };
    const Case cases[] = {
        {"R1", "R1"},
        {"R1+C1", "R1C1"},
        {"R1+R2*C1", "R1(R2C1)"},
        {"C1*R1", "(C1R1)"},
        {"(R2+R1)*(L1+C1)", "([R2R1][L1C1])"},
        {"R1+C1*(W1+R2)", "R1(C1[W1R2])"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        EXPECT_EQ(EquationToCDC(c.equation), c.cdc);
    }
}

// Positions count from 1 and the start is the bracket to be matched. In "(a(b)c)d" the inner pair,
// 3 and 5, is skipped on the way from 1 to 7. 0 is no position, so it reports a missing partner.
TEST(CircuitGrid, BracketMatchesCountNesting) {
    EXPECT_EQ(MatchCloseParen(1, "(a(b)c)d"), 7u);
    EXPECT_EQ(MatchCloseParen(3, "(a(b)c)d"), 5u);
    EXPECT_EQ(MatchCloseParen(1, "(ab"), 0u);
    EXPECT_EQ(MatchCloseBracket(1, "[[x]]"), 5u);
    EXPECT_EQ(MatchOpenBracketBack(5, "[[x]]"), 1u);
    EXPECT_EQ(MatchOpenBracketBack(4, "[[x]]"), 2u);
}

// Records what the grid paints, one text line per call.
class RecordingCanvas : public IGridCanvas {
public:
    // Grows until a test clears it; tests clear it between draws so that an expected list covers
    // one draw.
    std::vector<std::string> calls;
    void SetPenWidth(std::int32_t width) override { calls.push_back("pen " + S(width)); }
    void Line(GridPoint a, GridPoint b) override { calls.push_back("line" + P(a) + P(b)); }
    void Rectangle(GridPoint a, GridPoint b) override { calls.push_back("rect" + P(a) + P(b)); }
    // Keeps the point count and the two end points. The span must not be empty, since front() and
    // back() need an element.
    void Polyline(std::span<const GridPoint> points) override {
        calls.push_back("poly " + S(static_cast<int>(points.size())) + P(points.front()) +
                        P(points.back()));
    }
    void FillBackground(const CellRect& r) override {
        calls.push_back("fill" + P({r.left, r.top}) + P({r.right, r.bottom}));
    }

private:
    static std::string S(int v) { return std::to_string(v); }
    // The leading space lets points be appended directly to a call's name or to one another.
    static std::string P(GridPoint p) { return " " + S(p.x) + "," + S(p.y); }
};

TEST(CircuitGrid, SymbolsAndLeadsSitWhereTheLayoutSays) {
    Tece_grid grid = GridOf({{0, 0, kR}, {0, 1, kL}, {1, 0, kWire}});
    RecordingCanvas canvas;
    grid.ConnectionDrawing = false;
    grid.DrawElement(0, 0, canvas, {0, 0, 86, 41});
    // ElementsAre fixes the order and allows no further calls. The box corners lie 10 above and 10
    // below y = 25, the height of the leads, and the pen goes back to 1 at the end.
    EXPECT_THAT(canvas.calls, testing::ElementsAre("pen 2", "rect 23,35 70,15", "line 0,25 23,25",
                                                   "line 69,25 86,25", "rect 0,23 2,28",
                                                   "rect 84,23 86,28", "pen 1"));
    canvas.calls.clear();
    grid.DrawElement(1, 0, canvas, {87, 0, 173, 41});
    EXPECT_THAT(canvas.calls, testing::Contains("fill 87,0 173,41"));
    EXPECT_THAT(canvas.calls, testing::Contains("line 109,25 158,25"));
    // The coil: its start point and the 47 points of i = 24..70, ending 10 |sin(46/4.8)| up.
    canvas.calls.clear();
    grid.DrawElement(0, 1, canvas, {0, 42, 86, 83});
    // The coil's axis is 42 + 25 = 67. The last point lies 10 |sin(9.583)| = 1.58 above it,
    // rounded to 2, and y grows downwards, hence 65.
    EXPECT_THAT(canvas.calls, testing::Contains("poly 48 23,67 70,65"));

    // The bus bars between the two stacked cells join both ends; the diagonal runs up from
    // the coil to the wire.
    canvas.calls.clear();
    grid.DrawConnections(canvas);
    EXPECT_THAT(canvas.calls, testing::ElementsAre("pen 2", "line -1,25 -1,67", "line 87,25 87,67",
                                                   "line 87,67 86,25"));
}

TEST(CircuitGrid, ConnectionsWaitUntilBothCellsAreDrawn) {
    Tece_grid grid = GridOf({{0, 0, kR}, {1, 1, kC}});
    RecordingCanvas canvas;
    grid.ConnectionDrawing = false;
    grid.DrawElement(0, 0, canvas, {0, 0, 86, 41});
    canvas.calls.clear();
    grid.DrawConnections(canvas);
    // The kC cell has not been drawn yet, so the link is left out, while the pen is set all the
    // same.
    EXPECT_THAT(canvas.calls, testing::ElementsAre("pen 2"));
    grid.DrawElement(1, 1, canvas, {87, 42, 173, 83});
    canvas.calls.clear();
    grid.DrawConnections(canvas);
    EXPECT_THAT(canvas.calls, testing::ElementsAre("pen 2", "line 87,25 86,67"));
}

}  // namespace
