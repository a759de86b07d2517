#include "analysis/ui/manualpeak.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/z_man.h"
#include "graph/win2d.h"
#include "numerics/k_analysis.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/ui/window_test_support.h"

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
    window.PointPicked(1.9, 0);  // row 3 (x = 2)
    window.PointPicked(7.9, 0);  // row 9
    window.PointPicked(4.9, 0);  // row 6
    window.PointPicked(0.9, 0);  // arrow 1 again: row 2
    ASSERT_EQ(window.Arrows().LineCount(), 3);
    EXPECT_EQ(ArrowRow(1), 2);
    EXPECT_EQ(ArrowRow(2), 9);
    EXPECT_EQ(ArrowRow(3), 6);
}

TEST_F(ManualPeaksWindow, TwoArrowsMakeAPeakWithTheHighestPointBetweenThemAsTop) {
    window.PointPicked(7.9, 0);  // row 9, x = 8
    window.PointPicked(2.1, 0);  // row 3, x = 2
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
    window.PointPicked(3.9, 0);  // row 5, x = 4: the top
    window.PointPicked(8.1, 0);  // row 9
    window.PointPicked(1.9, 0);  // row 3
    window.AddButton()->click();
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_EQ(peaks.Peak(1).LeftX, 2);
    EXPECT_EQ(peaks.Peak(1).TopX, 4);
    EXPECT_EQ(peaks.Peak(1).RightX, 8);
}

TEST_F(ManualPeaksWindow, OneArrowOrAClickBeyondTheCurveAddsNothing) {
    window.PointPicked(20, 0);  // beyond the curve: no arrow
    EXPECT_EQ(window.Arrows().LineCount(), 0);
    window.PointPicked(1.9, 0);
    window.AddButton()->click();
    EXPECT_EQ(peaks.Count(), 0);
}

TEST_F(ManualPeaksWindow, RemoveNrAboveTheCountKeepsThePeaksAndRemoveAllEmptiesTheGrid) {
    for (int i = 0; i < 2; ++i) {
        window.PointPicked(1.9, 0);
        window.PointPicked(7.9, 0);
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
    window.PointPicked(2.9, 0);  // the back sweep's row nearest 2.9: x = 3
    window.PointPicked(0.9, 0);
    window.AddButton()->click();
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_EQ(peaks.Peak(1).TopX, 2);
    EXPECT_EQ(peaks.Peak(1).Height, -3);
}

// A sweep of 10 mV steps up to 0.6 V with a current peak of 40 mA at 0.3 V, clicked on the
// graph as a user does: the axis names the unit the values are drawn in, and each arrow sits
// on the point the click was aimed at, though the click lands a little beside it.
TEST(ManualPeaksGraph, ClicksPlaceArrowsOnTheNearestPointOfACurveDrawnInAmperes) {
    std::vector<long double> x;
    std::vector<long double> y;
    for (int p = 0; p <= 60; ++p) {
        x.push_back(0.01L * p);
        y.push_back(p == 30 ? 0.04L : 0.001L * (1 + (p > 25 && p < 35)));
    }
    auto line = MakeLine(x, y);
    Tpeaklist peaks;
    Tgetmanualpeaks window;
    window.SetData(*line, peaks);
    window.resize(900, 640);
    window.show();
    TZtGraph& graph = *window.Graph();
    graph.Refresh();
    EXPECT_EQ(graph.Graphattributes().mlegends.YaxisLabel, "Current /A");
    win2d& plot = graph.PlotWindow();
    // The 40 mA point is drawn at 0.04 on that axis.
    EXPECT_GE(plot.YAxis.Maximum, 0.04L);
    EXPECT_LT(plot.YAxis.Maximum, 0.1L);

    const long double aimed[] = {0.100L, 0.300L, 0.500L};
    for (const long double at : aimed)
        analysis_ui_test::Click(&graph, QPoint(plot.PixOfX(at + 0.003L), plot.PixOfY(0.02L)));
    ASSERT_EQ(window.Arrows().LineCount(), 3);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(static_cast<double>(window.Arrows().GetLine(k)->Get(1, 1)),
                    static_cast<double>(aimed[k - 1]), 1e-12);
    }
    window.AddButton()->click();
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_THAT(GridRow(*window.PeakGrid(), 1),
                testing::ElementsAre("1", "0.100", "0.300", "0.500"));
}

}  // namespace
