#include "analysis/ui/cv_time_form.h"

#include <gmock/gmock.h>

#include <QButtonGroup>
#include <QRadioButton>
#include <vector>

#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "platform/message_sink.h"
#include "tests/graph/column_test_support.h"

namespace {

using graph_test::Column;

TEST(CvTimeWindow, TimeViewsStartEachScanAtOneIntervalAndIvsEShowsThePotentialsAgain) {
    TZtdata source;
    source.Clear();
    // The current is scan * p, so the two scans differ and a view that mixed them up would fail.
    for (int scan = 1; scan <= 2; ++scan)
        for (int p = 1; p <= 100; ++p) source.GetLine(scan)->Append(p * 0.001L, scan * p, 0);
    TZtGraph mainGraph;
    mainGraph.Graphattributes().mlegends.XaxisLabel = "E";
    TCVtimeForm window;
    // "E step" 1 mV at "Scanrate" 0.1 V/s: 10 ms between points.
    window.SetData(mainGraph, source, 1, {0.01L, 0.01L}, nullptr);
    EXPECT_EQ(window.Graph()->Graphattributes().mlegends.XaxisLabel, "E");

    window.Views()->button(1)->click();  // "I vs time"
    for (int scan = 1; scan <= 2; ++scan) {
        const std::vector<long double> t = Column(*window.Shown().GetLine(scan), 1);
        ASSERT_EQ(t.size(), 100u);
        EXPECT_EQ(t.front(), 0.01L);
        // The comparison is exact: row number times interval gives this value, while adding 0.01 a
        // hundred times could differ in the last digits.
        EXPECT_EQ(t.back(), 100 * 0.01L);
        EXPECT_EQ(Column(*window.Shown().GetLine(scan), 2), Column(*source.GetLine(scan), 2));
    }
    // Held as a reference, so the checks after the later clicks read the attributes as they are
    // then.
    const TZtAattributes& shown = window.Graph()->Graphattributes();
    EXPECT_EQ(shown.mlegends.XaxisLabel, "time");
    EXPECT_EQ(shown.maxisoutlook.Xaxis.UnitText2, "s");

    window.Views()->button(2)->click();  // "E vs time"
    // The potentials, column 1 of the source, are now the vertical values in column 2.
    EXPECT_EQ(Column(*window.Shown().GetLine(1), 2), Column(*source.GetLine(1), 1));
    EXPECT_EQ(shown.mlegends.YaxisLabel, "Potential ");

    window.Views()->button(0)->click();  // "I vs E"
    EXPECT_EQ(Column(*window.Shown().GetLine(2), 1), Column(*source.GetLine(2), 1));
    // The window's own title stands here now, not the "E" first taken from the main graph.
    EXPECT_EQ(shown.mlegends.XaxisLabel, "Potential ");
}

// A scan the run adds while the window is open has no interval: the view says so and stays.
TEST(CvTimeWindow, AScanWithoutItsIntervalIsToldNotShown) {
    TZtdata source;
    source.Clear();
    source.GetLine(1)->Append(0.001L, 1, 0);
    TZtGraph mainGraph;
    TCVtimeForm window;
    platform::RecordingMessageSink messages;
    window.Messages = &messages;
    window.SetData(mainGraph, source, 0, {0.01L}, nullptr);
    // The window was given one interval, but it sees the source itself and so meets this second
    // scan when the view changes.
    source.GetLine(2)->Append(0.002L, 2, 0);
    window.Views()->button(1)->click();  // "I vs time"
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, platform::MessageKind::Error);
}

}  // namespace
