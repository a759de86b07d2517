/*
 * Checks that the phase dialog and the graph bound to it stay in step. SetGraph takes the starting
 * angle from the graph's TransOffset and puts the track bar on a whole degree. When the bar's
 * value changes, the angle goes back to the axes and the y axis becomes phase-selective, while the
 * rms box switches between that transform and the linear one.
 */
#include "analysis/ui/phase_dialog.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <utility>

#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "graph/z_strans.h"

namespace {

class PhaseDialog : public testing::Test {
protected:
    Taxisoutlook& Axes() { return graph.Graphattributes().maxisoutlook; }
    TZtGraph graph;
    // Declared after the graph, so it is destroyed first and does not outlive the graph it was
    // bound to.
    Tphasedialog dialog;
};

TEST_F(PhaseDialog, TheTrackBarStartsAtTheGraphsAngleAndAppliesEveryMove) {
    Axes().TransOffset = 29.6L;
    Axes().Yaxis.transform = ttransform::_linear;
    dialog.SetGraph(graph);
    EXPECT_EQ(dialog.TrackBar()->value(), 30);
    // Opening already writes back: the bar moves from 0 to 30, and that change stores the rounded
    // angle.
    EXPECT_EQ(Axes().TransOffset, 30);
    EXPECT_EQ(Axes().Yaxis.transform, ttransform::_phaseselective);

    dialog.TrackBar()->setValue(45);
    EXPECT_EQ(dialog.AngleLabel()->text(), "45 degrees");
    EXPECT_EQ(Axes().TransOffset, 45);
}

TEST(PhaseDialogStart, HalfDegreesRoundToEven) {
    struct Case {
        long double angle;
        int position;
    };
    // Rounding halves away from zero would give 23, -23 and 1 for 22.5, -22.5 and 0.5. 23.5 gives
    // 24 under both rules.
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
    // Linear serves as a probe, since applying an angle would turn it into phase-selective.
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
    // The second click unticked the box, so it is ticked again here to give the move a tick to
    // remove.
    dialog.RmsBox()->click();
    dialog.TrackBar()->setValue(-90);
    EXPECT_FALSE(dialog.RmsBox()->isChecked());
    EXPECT_EQ(Axes().Yaxis.transform, ttransform::_phaseselective);
    EXPECT_EQ(Axes().TransOffset, -90);
}

// The label names the angle in degrees whenever it shows one: on opening at the graph's angle
// and after each move by the keys.
TEST_F(PhaseDialog, TheLabelReadsTheAngleInDegreesAfterOpeningAndEveryMove) {
    Axes().TransOffset = 60;
    dialog.SetGraph(graph);
    EXPECT_EQ(dialog.AngleLabel()->text(), "60 degrees");
    dialog.show();
    // Each key starts where the last one left the bar: 60 + 20 = 80, 80 - 10 = 70, 70 - 20 = 50.
    for (const auto& [key, label] :
         {std::pair{Qt::Key_Right, "80 degrees"}, std::pair{Qt::Key_PageDown, "70 degrees"},
          std::pair{Qt::Key_Left, "50 degrees"}}) {
        SCOPED_TRACE(label);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        // sendEvent delivers before it returns and does not take ownership, so events on the stack
        // will do and the label can be read right after.
        QApplication::sendEvent(dialog.TrackBar(), &press);
        QApplication::sendEvent(dialog.TrackBar(), &release);
        EXPECT_EQ(dialog.AngleLabel()->text(), label);
    }
    EXPECT_EQ(Axes().TransOffset, 50);
}

}  // namespace
