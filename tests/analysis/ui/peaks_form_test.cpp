#include "analysis/ui/peaks_form.h"

#include <gmock/gmock.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "numerics/k_analysis.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/number_text.h"
#include "tests/analysis/line_test_support.h"
#include "tests/graph/column_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAre;
using Values = std::vector<long double>;

struct WithSetFactories {
    WithSetFactories() { InstallParameterSetFactories(ProgramParameterFramework()); }
};

class PeakSearchWindow : public testing::Test, private WithSetFactories {
protected:
    PeakSearchWindow() {
        TZtAattributes& main = mainGraph.Graphattributes();
        main.maxisoutlook.Xaxis.SetUnit("V");
        main.maxisoutlook.Yaxis.SetUnit("A");
    }
    void Open(std::unique_ptr<TZtLine> curve, long double interval = 1) {
        line = std::move(curve);
        window = std::make_unique<TPeakSearchForm>();
        window->SetData(mainGraph, *line, settings, peaks, interval);
    }
    std::string Cell(int row, int column) { return CellText(*window->PeakGrid(), row, column); }

    TZtGraph mainGraph;
    Tpeakanalysisparameters settings;
    Tpeaklist peaks;
    std::unique_ptr<TZtLine> line;
    std::unique_ptr<TPeakSearchForm> window;
};

TEST_F(PeakSearchWindow, WorkingCurveShowsTheRisingSweepFirst) {
    Open(MakeLine({0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_THAT(Column(window->Curve(), 1), ElementsAre(-0.5, 0, 0, 0.5, 1, 0.5, 0, -0.5, -1));
    EXPECT_THAT(Column(window->Curve(), 2), ElementsAre(8, 9, 1, 2, 3, 4, 5, 6, 7));
    EXPECT_THAT((std::vector<std::string>{Cell(0, 0), Cell(0, 1), Cell(0, 4), Cell(0, 5)}),
                ElementsAre("index", "position/V", "area/V*A", "charge/C"));
}

TEST_F(PeakSearchWindow, ThreeMarkersAreLeftTopRightAndAFourthMovesTheFirst) {
    // A flat line at 1 with a peak of 4 at x = 5; 1 mV steps taken every 10 ms.
    Values x, y;
    for (int i = 0; i <= 10; ++i) {
        x.push_back(i * 0.001L);
        y.push_back(i == 5 ? 4 : 1);
    }
    Open(MakeLine(x, y), 0.01L);
    window->MarkerClicked(0.0005L, 0);  // row 2
    window->MarkerClicked(0.0045L, 0);  // row 6, the top
    window->MarkerClicked(0.0095L, 0);  // row 10: the search stops before the last row
    window->MarkerClicked(0.0015L, 0);  // marker 1 moves to row 3
    EXPECT_EQ(window->Arrows().GetLine(1)->Get(1, 1), x[2]);
    EXPECT_EQ(window->Arrows().GetLine(2)->Get(1, 1), x[5]);
    EXPECT_EQ(window->Arrows().GetLine(3)->Get(1, 1), x[9]);
    window->ToolButton5Click();
    ASSERT_EQ(peaks.Count(), 1);
    const Tpeak& peak = peaks.Peak(1);
    EXPECT_EQ(peak.LeftX, x[2]);
    EXPECT_EQ(peak.TopX, x[5]);
    EXPECT_EQ(peak.RightX, x[9]);
    EXPECT_EQ(peak.BaseY, 1);
    EXPECT_EQ(peak.Height, 3);
    EXPECT_EQ(window->Arrows().LineCount(), 0);
    // The marked peak is stored at once; removing peaks leaves the stored rows until the next
    // search or marked peak.
    settings.RebuildIndex();
    EXPECT_EQ(settings.ParamByName("Peakresults").Working.Rows, 1);
    // Charge = area x interval / x step: 10 x the area for 1 mV every 10 ms.
    const long double area = platform::StrToFloat(Cell(1, 4));
    EXPECT_NEAR(platform::StrToFloat(Cell(1, 5)), 10 * area, 1e-7L * std::fabs(area));
    window->ToolButton1Click();
    EXPECT_EQ(peaks.Count(), 0);
    EXPECT_EQ(settings.ParamByName("Peakresults").Working.Rows, 1);
}

// The values keep all their digits, and the columns are wide enough to show them whole: a
// view cuts a text that with its margins is wider than its column.
TEST_F(PeakSearchWindow, PeakValuesShowWholeInTheirColumns) {
    Values x, y;
    for (int i = 0; i <= 10; ++i) {
        x.push_back(i * 0.001L);
        y.push_back(i == 5 ? -1.9276706e-5L : 0);
    }
    Open(MakeLine(x, y), 0.01L);
    // Rows 2, 6 and 10: left, top and right.
    for (const long double at : {0.0005L, 0.0045L, 0.0095L}) window->MarkerClicked(at, 0);
    window->ToolButton5Click();
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_EQ(Cell(1, 2), "-1.9276706E-05");

    QTableWidget& table = *window->PeakGrid();
    const int margins = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (int row : {0, 1}) {
        for (int column = 0; column < 6; ++column) {
            const QString text = QString::fromStdString(Cell(row, column));
            SCOPED_TRACE(text.toStdString());
            EXPECT_LE(table.fontMetrics().horizontalAdvance(text) + margins,
                      table.columnWidth(column));
        }
    }
}

TEST_F(PeakSearchWindow, TwoReverseMarkersTakeTheLowestPointAndANegativeHeight) {
    Open(MakeLine({0, 1, 2, 3, 4, 3, 2, 1, 0}, {0, 0, 0, 0, 0, 0, -2, 0, 0}));
    window->ReverseBox()->click();
    window->MarkerClicked(3.5, 0);  // row 6: the first row of the back sweep below 3.5
    window->MarkerClicked(0.5, 0);  // row 9
    window->ToolButton5Click();
    ASSERT_EQ(peaks.Count(), 1);
    EXPECT_EQ(peaks.Peak(1).TopY, -2);
    EXPECT_LT(peaks.Peak(1).Height, 0);
}

TEST_F(PeakSearchWindow, ForwardSubtractionLeavesTheReverseSweepAndUndoRestoresIt) {
    const Values x = {0, 1, 2, 3, 4, 3, 2, 1, 0, -1};
    const Values y = {5, 5, 6, 5, 5, 7, 7, 7, 7, 7};
    Open(MakeLine(x, y));
    const Values shown = Column(window->Curve(), 2);
    peaks.AddPeak(1);
    window->Pages()->setCurrentIndex(1);
    window->MarkerClicked(0.5, 0);
    window->MarkerClicked(3.5, 0);
    EXPECT_GT(window->Baseline().Count(), 0);  // "automatic calculate" is ticked
    window->Button9Click();
    const Values after = Column(window->Curve(), 2);
    const int n = static_cast<int>(after.size());
    for (int r = n / 2; r < n; ++r) EXPECT_EQ(after[r], shown[r]) << "row " << r + 1;
    EXPECT_NE(after, shown);
    EXPECT_EQ(peaks.Count(), 0);
    EXPECT_TRUE(window->CurveChanged());

    window->Button10Click();
    EXPECT_EQ(Column(window->Curve(), 2), shown);
    EXPECT_EQ(peaks.Count(), 0);
    window.reset();
    EXPECT_EQ(Column(*line, 2), y);
}

TEST_F(PeakSearchWindow, ClosingAfterASubtractionOnAFallingSweepKeepsEachYBesideItsX) {
    // A falling sweep with y = 10 x but for the point at x = 1.
    Open(MakeLine({5, 4, 3, 2, 1}, {50, 40, 30, 20, 11}));
    EXPECT_THAT(Column(window->Curve(), 1), ElementsAre(1, 2, 3, 4, 5));
    window->Pages()->setCurrentIndex(1);
    window->BaselineTypes()->button(2)->click();
    EXPECT_FALSE(window->MarkedBaselineBox()->isEnabled());
    window->BaselineTypes()->button(0)->click();
    window->MarkerClicked(1.5, 0);  // row 2, x = 2, y = 20
    window->MarkerClicked(3.5, 0);  // row 4, x = 4, y = 40
    window->Button9Click();
    window.reset();
    // Baseline y = 10 x: the result keeps its x and loses 10 x at each row.
    EXPECT_THAT(Column(*line, 1), ElementsAre(5, 4, 3, 2, 1));
    const Values expected = {0, 0, 0, 0, 1};
    const Values y = Column(*line, 2);
    ASSERT_EQ(y.size(), expected.size());
    // The baseline comes out of a least-squares fit: exact up to rounding.
    for (std::size_t r = 0; r < y.size(); ++r) EXPECT_NEAR(y[r], expected[r], 1e-12L) << r;
}

TEST_F(PeakSearchWindow, ShowingAPageClearsTheMarkersAndThePeakPageTheBaseline) {
    Open(MakeLine({0, 1, 2, 3, 4, 5}, {0, 1, 3, 1, 0, 0}));
    window->Pages()->setCurrentIndex(1);
    window->MarkerClicked(0.5, 0);
    window->MarkerClicked(3.5, 0);
    ASSERT_GT(window->Baseline().Count(), 0);
    window->Pages()->setCurrentIndex(0);
    EXPECT_EQ(window->Arrows().LineCount(), 0);
    EXPECT_EQ(window->Baseline().Count(), 0);
}

}  // namespace
