/*
 * Checks how a list of cyclic voltammetry scans is shown against potential or against time.
 * ShowCvView reads the source scans and one point interval per scan, fills a separate view list
 * and returns the axis labels and units. The source stays as it was, so the tests can switch one
 * view list back and forth and compare it with the source columns.
 */
#include "analysis/cv_time_view.h"

#include <gmock/gmock.h>

#include <vector>

#include "graph/z_data.h"
#include "platform/errors.h"
#include "tests/graph/column_test_support.h"

namespace {

using graph_test::Column;
using testing::ElementsAreArray;
using Values = std::vector<long double>;

// Scan s (1-based) of 100 rows: x potential 0.001 * p, y current s * p, z p + 1000 s.
void FillScans(Tztlinelist& scans, int count) {
    // The factor s in the current and the offset in the third column make the scans differ, so a
    // mix-up between scans shows: point 50 of scan 2 holds 0.05, 1e-4 and 2050.
    for (int s = 1; s <= count; ++s)
        for (int p = 1; p <= 100; ++p)
            scans.GetLine(s)->Append(0.001L * p, s * p * 1e-6L, p + 1000.0L * s);
}

// Time is the point number times the interval of its scan, so point 100 at 0.01 s reads 1.0 and an
// interval of 0 puts the whole scan at time 0.
TEST(CvTimeView, TimeViewsRestartEachScanAtOneInterval) {
    Tztlinelist source;
    FillScans(source, 2);
    // "E step" 1 mV at 0.1 V/s gives 10 ms between points; the second scan has no scan rate.
    const Values intervals = {0.01L, 0.0L};
    Tztlinelist view;

    const CvViewAxes current = ShowCvView(source, intervals, CvView::CurrentVsTime, view);
    EXPECT_EQ(current.xLabel, "time");
    EXPECT_EQ(current.xUnit, "s");
    EXPECT_EQ(current.yLabel, "Current");
    EXPECT_EQ(current.yUnit, "A");
    ASSERT_EQ(view.Count(), 2);
    const TZtLine& first = *view.GetLine(1);
    EXPECT_NEAR(static_cast<double>(first.Get(1, 1)), 0.01, 1e-15);
    EXPECT_NEAR(static_cast<double>(first.Get(1, 100)), 1.0, 1e-15);
    EXPECT_THAT(Column(first, 2), ElementsAreArray(Column(*source.GetLine(1), 2)));
    EXPECT_THAT(Column(first, 3), ElementsAreArray(Column(*source.GetLine(1), 3)));
    EXPECT_THAT(Column(*view.GetLine(2), 1), ElementsAreArray(Values(100, 0.0L)));

    const CvViewAxes potential = ShowCvView(source, intervals, CvView::PotentialVsTime, view);
    EXPECT_EQ(potential.yLabel, "Potential ");
    EXPECT_EQ(potential.yUnit, "V");
    EXPECT_THAT(Column(*view.GetLine(2), 2), ElementsAreArray(Column(*source.GetLine(2), 1)));
    EXPECT_NEAR(static_cast<double>(view.GetLine(1)->Get(1, 50)), 0.5, 1e-15);

    // Column 1 of the view held times until now, so the potentials can come back only from the
    // source.
    const CvViewAxes back = ShowCvView(source, intervals, CvView::CurrentVsPotential, view);
    EXPECT_EQ(back.xLabel, "Potential ");
    EXPECT_EQ(back.xUnit, "V");
    EXPECT_EQ(back.yLabel, "Current");
    EXPECT_THAT(Column(*view.GetLine(1), 1), ElementsAreArray(Column(*source.GetLine(1), 1)));
    EXPECT_THAT(Column(*view.GetLine(2), 2), ElementsAreArray(Column(*source.GetLine(2), 2)));
}

TEST(CvTimeView, MissingIntervalsLeaveTheViewAsItWas) {
    Tztlinelist source;
    FillScans(source, 3);
    Tztlinelist view;
    ShowCvView(source, Values{0.5L, 0.5L, 0.5L}, CvView::CurrentVsTime, view);
    const Values shown = Column(*view.GetLine(3), 1);
    // Three scans with two intervals must raise even for a view without a time axis, and before
    // any scan is written. Otherwise column 1 would already hold potentials.
    EXPECT_THROW(ShowCvView(source, Values{0.5L, 0.5L}, CvView::CurrentVsPotential, view),
                 platform::RangeError);
    EXPECT_THAT(Column(*view.GetLine(3), 1), ElementsAreArray(shown));
}

}  // namespace
