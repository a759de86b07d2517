/*
 * Exercises the curve fit window on short lines whose fits and statistics can be worked out by
 * hand. SetData gives the window a line, and the window works on its own curve, reached through
 * Model(), so projecting, transforming or subtracting a fit leaves the line given to it unchanged.
 * Clicks on the graph choose the rows that a fit uses. Subtracting needs a fit made before it, and
 * restoring brings the original values back.
 */
#include "analysis/ui/curve_fit_form.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>
#include <vector>

#include "analysis/curve_analysis.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "platform/message_sink.h"
#include "tests/analysis/line_test_support.h"
#include "tests/graph/column_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAre;

class CurveWindow : public testing::Test {
protected:
    void SetUp() override {
        // y = x^2 at x = 1..6, z the row.
        line = MakeLine({1, 2, 3, 4, 5, 6}, {1, 4, 9, 16, 25, 36}, {1, 2, 3, 4, 5, 6});
        // The 0.5 is the time between rows, which the time projection multiplies by the row
        // number: row 1 is at 0.5 and row 6 at 3.
        window.SetData(mainGraph, *line, 0.5L, 0);
    }
    QStringList Items() {
        QStringList texts;
        for (QAbstractButton* button : window.Projections()->buttons()) texts << button->text();
        return texts;
    }

    // The window is declared last so that it is destroyed before the graph and the line it was
    // given.
    TZtGraph mainGraph;
    std::unique_ptr<TZtLine> line;
    TcurveFitform window;
};

TEST_F(CurveWindow, PotentialSweepItemsAndTheTimeProjection) {
    EXPECT_EQ(Items(),
              (QStringList{"Current vs Potential", "time vs Potential", "Current vs time"}));
    window.Projections()->button(2)->click();
    EXPECT_THAT(Column(window.Model().Curve(), 1), ElementsAre(0.5, 1, 1.5, 2, 2.5, 3));
    EXPECT_EQ(window.HorizontalBox()->title(), "Horizontal [time]");
    EXPECT_EQ(window.VerticalBox()->title(), "Vertical [Current]");
    EXPECT_EQ(window.Graph()->Graphattributes().mlegends.XaxisLabel, "time");
}

TEST_F(CurveWindow, ClicksSetTheRangeShowItsEndsAndFitIt) {
    // The first click moves the end of the range and the next one its start. A single click
    // already fits: the start is then still row 1.
    window.RangeClicked(2.5, 0);  // end at row 3
    EXPECT_EQ(window.StartEdit()->text(), "1.000");
    EXPECT_EQ(window.EndEdit()->text(), "3.000");
    EXPECT_EQ(window.Arrows().LineCount(), 2);
    // Order 1 through (1, 1), (2, 4), (3, 9): 4 x - 10/3.
    EXPECT_THAT(window.FitMemo()->toPlainText().toStdString(),
                testing::StartsWith("A[0] = -3.333E+00\nA[1] = 4.000E+00\nCor.Coef. = "));
    // The fitted line is drawn over all six rows, although only three of them were fitted.
    EXPECT_EQ(window.FitLines().GetLine(1)->Count(), 6);

    window.RangeClicked(0, 0);  // the start: a click left of the curve takes row 1
    window.OrderBox()->setCurrentIndex(5);
    window.Button2Click();
    // Three rows allow three terms whatever the order.
    EXPECT_EQ(window.FitMemo()->toPlainText().count("A["), 3);

    // Giving up the range empties both fields and removes the two arrows.
    window.RangeBox()->click();
    EXPECT_EQ(window.StartEdit()->text(), "");
    EXPECT_EQ(window.Arrows().LineCount(), 0);
}

TEST_F(CurveWindow, SubtractFitThenRestore) {
    window.Button2Click();  // order 1 over all rows
    // The fit of x^2 over the six rows is 7 x - 28/3, so the first row becomes 1 - 7 + 9.333 =
    // 3.333. The fitted line is taken off the graph together with the subtraction.
    window.Button3Click();
    const std::vector<long double> residual = Column(window.Model().Curve(), 2);
    EXPECT_NE(residual, Column(*line, 2));
    EXPECT_EQ(window.FitLines().LineCount(), 0);
    window.Button1Click();
    EXPECT_EQ(Column(window.Model().Curve(), 2), Column(*line, 2));
}

TEST_F(CurveWindow, StatisticsOfTheRange) {
    auto straight = MakeLine({1, 2, 3}, {2, 4, 6});
    TcurveFitform other;
    other.SetData(mainGraph, *straight, 1, 0);
    // The spread divides by n - 1: for x it is sqrt((1 + 0 + 1) / 2) = 1, where dividing by n
    // would give 0.816. The percentages relate it to the mean, 1 / 2 and 2 / 4, both 50.
    other.Button4Click();
    EXPECT_EQ(other.StatisticsMemo()->toPlainText().toStdString(),
              "Xmean = 2.000E+00\nYmean = 4.000E+00\nSx = 1.000E+00\nSy = 2.000E+00\n"
              "Sx% = 5.000E+01\nSy% = 5.000E+01");
}

TEST(CurveWindowStatistics, ANumericFailureIsReportedNotThrownOutOfTheButton) {
    // A time record of 100 minutes drawn against exp(t): the spread of x overflows.
    auto record = MakeLine({0, 1000, 2000, 3000, 4000, 5000, 6000},
                           {1e-6L, 2e-6L, 3e-6L, 4e-6L, 5e-6L, 6e-6L, 7e-6L});
    TZtGraph mainGraph;
    TcurveFitform window;
    platform::RecordingMessageSink messages;
    window.Messages = &messages;
    window.SetData(mainGraph, *record, 1, 2);
    // exp(6000) is about 1e2606, which an 80-bit long double still holds; its square, needed for
    // the spread, is beyond the limit of about 1e4932.
    window.HorizontalTransform()->setCurrentIndex(3);  // exp()
    window.Button1Click();
    // Messages from the steps before are dropped, so the one counted below comes from the
    // statistics.
    messages.Clear();
    EXPECT_NO_THROW(window.Button4Click());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Floating point overflow");
}

}  // namespace
