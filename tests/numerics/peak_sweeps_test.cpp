#include "numerics/peak_sweeps.h"

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/z_data.h"
#include "tests/analysis/line_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Values = std::vector<long double>;
using Rows = std::vector<std::int32_t>;

TEST(ReorderCV, PutsTheRisingSweepFirstAndMapsEveryRowBack) {
    struct Case {
        const char* name;
        Values x;
        Rows rows;  // source row of each working row
        std::int32_t first;
        std::int32_t second;
    };
    const Case cases[] = {
        {"rising first", {0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5, 0}, {8, 9, 1, 2, 3, 4, 5, 6, 7}, 3, 7},
        {"falling first",
         {0, -0.5, -1, -0.5, 0, 0.5, 1, 0.5, 0},
         {4, 5, 6, 7, 8, 9, 1, 2, 3},
         3,
         7},
        {"single rising sweep", {1, 2, 3, 4}, {1, 2, 3, 4}, 4, 4},
        {"single falling sweep reversed", {4, 3, 2, 1}, {4, 3, 2, 1}, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values y;
        for (std::size_t i = 0; i < c.x.size(); ++i) y.push_back(100 + static_cast<long double>(i));
        auto source = MakeLine(c.x, y);
        TZtLine target;
        SweepTurns turns;
        const Rows rows = ReorderCV(*source, target, turns);
        EXPECT_THAT(rows, ElementsAreArray(c.rows));
        EXPECT_EQ(turns.First, c.first);
        EXPECT_EQ(turns.Second, c.second);
        ASSERT_EQ(target.Count(), static_cast<std::int32_t>(c.x.size()));
        for (std::int32_t r = 1; r <= target.Count(); ++r) {
            EXPECT_EQ(target.Get(1, r), source->Get(1, rows[r - 1]));
            EXPECT_EQ(target.Get(2, r), source->Get(2, rows[r - 1]));
        }
    }
}

TEST(ReorderCV, WritesChangedYBesideItsOwnX) {
    // A single falling sweep is worked on reversed; after a change every y returns to the row
    // of its own x.
    auto source = MakeLine({4, 3, 2, 1}, {40, 30, 20, 10});
    TZtLine working;
    SweepTurns turns;
    const Rows rows = ReorderCV(*source, working, turns);
    for (std::int32_t r = 1; r <= working.Count(); ++r) working.Put(2, r, working.Get(1, r) * 1000);
    WriteBackY(working, *source, rows);
    EXPECT_THAT(Column(*source, 1), ElementsAre(4, 3, 2, 1));
    EXPECT_THAT(Column(*source, 2), ElementsAre(4000, 3000, 2000, 1000));
}

TEST(SplitSweeps, ShowsTheRisingSweepFirst) {
    // Falling first: rows a+1..b, then b+1..n and 1..a.
    auto source = MakeLine({0, -0.5, -1, -0.5, 0, 0.5, 1, 0.5, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    TZtLine target;
    const SweepTurns turns = SplitSweeps(*source, target);
    EXPECT_EQ(turns.First, 3);
    EXPECT_EQ(turns.Second, 7);
    EXPECT_THAT(Column(target, 2), ElementsAre(4, 5, 6, 7, 8, 9, 1, 2, 3));

    // Too short to split: the target is not touched.
    auto single = MakeLine({1}, {1});
    target.Clear();
    target.Append(5, 5, 5);
    SplitSweeps(*single, target);
    EXPECT_EQ(target.Count(), 1);
}

// Where the rising sweep of the working curve ends, and which of its rows holds the scan's
// first point when the scan's end was wrapped round before it.
TEST(RisingSweepEnd, EndsAtTheVertexWhereverItLiesAndFindsTheScansStart) {
    struct Case {
        const char* name;
        Values x;
        std::int32_t end;
        std::int32_t start;  // 1: nothing wrapped round
    };
    const Case cases[] = {
        // 0 -> 0.3 -> -0.1 -> 0, whose end steps back a little from its start: the working
        // curve is -0.05, 0.0001, 0 .. 0.3, 0.2 .. -0.1; the vertex lies past the middle row.
        {"returns to its start",
         {0, 0.1L, 0.2L, 0.3L, 0.2L, 0.1L, 0, -0.1L, -0.05L, 0.0001L},
         6,
         3},
        {"vertex before the middle", {0, 1, 0.8L, 0.6L, 0.4L, 0.2L, 0}, 2, 1},
        // -1, 0, 1 rising, then 0.5 and the start 0, -1, -2 falling.
        {"falling first", {0, -1, -2, -1, 0, 1, 0.5L}, 3, 5},
        {"single rising sweep", {0, 1, 2}, 3, 1},
        {"single falling sweep", {2, 1, 0}, 3, 1},
        {"one row", {5}, 1, 1},
        {"no rows", {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // y numbers the source rows, so that a working row tells where it came from.
        Values rowNumbers;
        for (std::size_t r = 1; r <= c.x.size(); ++r) rowNumbers.push_back(r);
        auto source = MakeLine(c.x, rowNumbers);
        TZtLine working;
        SweepTurns turns;
        ReorderCV(*source, working, turns);
        const std::int32_t end = RisingSweepEnd(turns, source->Count());
        EXPECT_EQ(end, c.end);
        // Rising up to the end, falling after it.
        for (std::int32_t r = end + 1; r < working.Count(); ++r)
            EXPECT_LT(working.Get(1, r + 1), working.Get(1, r)) << "row " << r;
        const std::int32_t start = ScanStartRow(turns, source->Count());
        EXPECT_EQ(start, c.start);
        if (start > 1) {
            EXPECT_EQ(working.Get(2, start), 1);
            EXPECT_EQ(working.Get(2, start - 1), source->Count());
        }
    }
}

}  // namespace
