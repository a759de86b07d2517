#include "analysis/ui/manualpeak.h"

#include <gmock/gmock.h>

#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ui/analysis_window_parts.h"
#include "numerics/k_analysis.h"
#include "tests/analysis/line_test_support.h"

namespace {

using analysis_test::MakeLine;

std::vector<std::string> GridRow(const QTableWidget& grid, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < grid.columnCount(); ++c) cells.push_back(CellText(grid, row, c));
    return cells;
}

// A rising sweep x = 0..10 with a peak of 5 at x = 5 on a baseline of 1.
class ManualPeaksWindow : public testing::Test {
protected:
    void SetUp() override {
        line = MakeLine({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 1, 1, 2, 3, 5, 3, 2, 1, 1, 1});
        window.SetData(*line, peaks);
    }
    std::int32_t ArrowRow(std::int32_t k) {
        const TZtLine& arrow = *window.Arrows().GetLine(k);
        for (std::int32_t r = 1; r <= window.Curve().Count(); ++r)
            if (window.Curve().Get(1, r) == arrow.Get(1, 1)) return r;
        return 0;
    }

    std::unique_ptr<TZtLine> line;
    Tpeaklist peaks;
    Tgetmanualpeaks window;
};

TEST_F(ManualPeaksWindow, FourthClickMovesTheFirstArrowAndKeepsTheOthers) {
    window.PointPicked(1.5, 0);  // row 3 (x = 2)
    window.PointPicked(7.5, 0);  // row 9
    window.PointPicked(4.5, 0);  // row 6
    window.PointPicked(0.5, 0);  // arrow 1 again: row 2
    ASSERT_EQ(window.Arrows().LineCount(), 3);
    EXPECT_EQ(ArrowRow(1), 2);
    EXPECT_EQ(ArrowRow(2), 9);
    EXPECT_EQ(ArrowRow(3), 6);
}

TEST_F(ManualPeaksWindow, TwoArrowsMakeAPeakWithTheHighestPointBetweenThemAsTop) {
    window.PointPicked(7.5, 0);  // row 9, x = 8
    window.PointPicked(1.5, 0);  // row 3, x = 2
    window.AddButton()->click();
    ASSERT_EQ(peaks.Count(), 1);
    const Tpeak& peak = peaks.Peak(1);
    EXPECT_EQ(peak.TopX, 5);
    EXPECT_EQ(peak.Height, 4);  // the chord lies at 1
    EXPECT_EQ(peak.Label, "unknown");
    EXPECT_EQ(window.Arrows().LineCount(), 0);
    EXPECT_THAT(GridRow(*window.PeakGrid(), 0),
                testing::ElementsAre("peaknr", "left", "top", "right"));
    EXPECT_THAT(GridRow(*window.PeakGrid(), 1),
                testing::ElementsAre("1", "2.000", "5.000", "8.000"));
    EXPECT_EQ(window.PeakGrid()->rowCount(), 3);
}

TEST_F(ManualPeaksWindow, ThreeArrowsInAnyOrderTakeTheMiddleAsTop) {
    window.PointPicked(3.5, 0);  // row 5, x = 4: the top
    window.PointPicked(7.5, 0);  // row 9
    window.PointPicked(1.5, 0);  // row 3
    window.AddButton()->click();
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_EQ(peaks.Peak(1).LeftX, 2);
    EXPECT_EQ(peaks.Peak(1).TopX, 4);
    EXPECT_EQ(peaks.Peak(1).RightX, 8);
}

TEST_F(ManualPeaksWindow, OneArrowOrAClickBeyondTheCurveAddsNothing) {
    window.PointPicked(20, 0);  // no row lies beyond: no arrow
    EXPECT_EQ(window.Arrows().LineCount(), 0);
    window.PointPicked(1.5, 0);
    window.AddButton()->click();
    EXPECT_EQ(peaks.Count(), 0);
}

TEST_F(ManualPeaksWindow, RemoveNrAboveTheCountKeepsThePeaksAndRemoveAllEmptiesTheGrid) {
    for (int i = 0; i < 2; ++i) {
        window.PointPicked(1.5, 0);
        window.PointPicked(7.5, 0);
        window.AddButton()->click();
    }
    ASSERT_EQ(peaks.Count(), 2);
    window.NumberBox()->setValue(3);
    window.RemoveNrButton()->click();
    EXPECT_EQ(peaks.Count(), 2);
    window.NumberBox()->setValue(1);
    window.RemoveNrButton()->click();
    EXPECT_EQ(peaks.Count(), 1);

    window.RemoveAllButton()->click();
    EXPECT_EQ(peaks.Count(), 0);
    ASSERT_EQ(window.PeakGrid()->rowCount(), 2);
    EXPECT_THAT(GridRow(*window.PeakGrid(), 1), testing::Each(""));
    EXPECT_EQ(window.Markers().LineCount(), 0);
}

TEST_F(ManualPeaksWindow, ReverseScanSearchesTheSecondHalfAndTakesTheLowestPoint) {
    // Out from 0 to 4 and back; the back sweep dips to -3 at x = 2.
    line = MakeLine({0, 1, 2, 3, 4, 3, 2, 1, 0}, {0, 0, 1, 0, 0, 0, -3, 0, 0});
    window.SetData(*line, peaks);
    window.ReverseBox()->setChecked(true);
    window.PointPicked(3.5, 0);  // the first row of the back sweep below 3.5
    window.PointPicked(0.5, 0);
    window.AddButton()->click();
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_EQ(peaks.Peak(1).TopX, 2);
    EXPECT_EQ(peaks.Peak(1).Height, -3);
}

}  // namespace
