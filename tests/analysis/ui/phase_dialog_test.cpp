#include "analysis/ui/phase_dialog.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "graph/z_strans.h"

namespace {

class PhaseDialog : public testing::Test {
protected:
    Taxisoutlook& Axes() { return graph.Graphattributes().maxisoutlook; }
    TZtGraph graph;
    Tphasedialog dialog;
};

TEST_F(PhaseDialog, TheTrackBarStartsAtTheGraphsAngleAndAppliesEveryMove) {
    Axes().TransOffset = 29.6L;
    Axes().Yaxis.transform = ttransform::_linear;
    dialog.SetGraph(graph);
    EXPECT_EQ(dialog.TrackBar()->value(), 30);
    EXPECT_EQ(Axes().TransOffset, 30);
    EXPECT_EQ(Axes().Yaxis.transform, ttransform::_phaseselective);

    dialog.TrackBar()->setValue(45);
    EXPECT_EQ(dialog.AngleLabel()->text(), "45");
    EXPECT_EQ(Axes().TransOffset, 45);
}

TEST(PhaseDialogStart, HalfDegreesRoundToEven) {
    struct Case {
        long double angle;
        int position;
    };
    for (const Case c : {Case{22.5L, 22}, Case{-22.5L, -22}, Case{23.5L, 24}, Case{0.5L, 0}}) {
        SCOPED_TRACE(static_cast<double>(c.angle));
        TZtGraph graph;
        Tphasedialog dialog;
        graph.Graphattributes().maxisoutlook.TransOffset = c.angle;
        dialog.SetGraph(graph);
        EXPECT_EQ(dialog.TrackBar()->value(), c.position);
    }
}

TEST_F(PhaseDialog, AnUnchangedAngleAppliesNothing) {
    Axes().Yaxis.transform = ttransform::_linear;
    dialog.SetGraph(graph);  // angle 0, the track bar's start
    EXPECT_EQ(Axes().Yaxis.transform, ttransform::_linear);
    EXPECT_EQ(dialog.AngleLabel()->text(), "0 degrees");
}

TEST_F(PhaseDialog, RmsSwitchesTheTransformAndAMoveUnticksIt) {
    dialog.SetGraph(graph);
    dialog.RmsBox()->click();
    EXPECT_EQ(Axes().Yaxis.transform, ttransform::_linear);
    dialog.RmsBox()->click();
    EXPECT_EQ(Axes().Yaxis.transform, ttransform::_phaseselective);
    dialog.RmsBox()->click();
    dialog.TrackBar()->setValue(-90);
    EXPECT_FALSE(dialog.RmsBox()->isChecked());
    EXPECT_EQ(Axes().Yaxis.transform, ttransform::_phaseselective);
    EXPECT_EQ(Axes().TransOffset, -90);
}

}  // namespace
