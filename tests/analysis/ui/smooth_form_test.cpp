/*
 * Exercises the window that smooths, filters and edits a working copy of a curve. SetData supplies
 * the curve, the main graph with its axis labels, and the sampling interval; the level buttons,
 * fields and pages then act on the copy, and the caller's line takes the result on acceptance but
 * not on cancel. The smoothing level lives in one program-wide object that follows the same rule,
 * so the fixture resets it around each test.
 */
#include "analysis/ui/smooth_form.h"

#include <gmock/gmock.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/smooth_editor.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "numerics/smooth_unit.h"
#include "parameters/ui/tkedit.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/ui/window_test_support.h"
#include "tests/graph/column_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using Values = std::vector<long double>;

// 40 points of a zigzag, so that every smoothing pass changes the inner rows.
std::unique_ptr<TZtLine> Zigzag(std::size_t n = 40) {
    Values x, y, z;
    for (std::size_t i = 0; i < n; ++i) {
        x.push_back(static_cast<long double>(i));
        y.push_back(i % 2 ? 1.0L : -1.0L);
        // Z repeats 100, 101, 102, so smoothing changes it too and it cannot be mistaken for y,
        // which is 1 or -1.
        z.push_back(100.0L + static_cast<long double>(i % 3));
    }
    return MakeLine(x, y, z);
}

class EditDataWindow : public testing::Test {
protected:
    void SetUp() override {
        // The level is shared by the whole process; without the reset, a level accepted in one
        // test would be the starting level of the next.
        SmoothingLevel::Program().Reset();
        Tlegend& legend = mainGraph.Graphattributes().mlegends;
        // The labels must be set before SetData, because the z label decides whether the window
        // offers z for editing: "Potential" does, "time" does not.
        legend.YaxisLabel = "Current";
        legend.ZaxisLabel = "Potential";
        line = Zigzag();
        window.SetData(*line, mainGraph, 0.001L);
    }
    // TearDown also runs after a failed ASSERT in the test body, so the level is put back in that
    // case too.
    void TearDown() override { SmoothingLevel::Program().Reset(); }

    Values WorkingY() { return Column(window.Editor().WorkingCopy(), 2); }
    // The reference smoothed `passes` times at 5 points.
    Values Smoothed(int passes) {
        TZtLine copy;
        copy.Assign(*line);
        // Each pass works on the output of the one before; 1 is the level of the "5 points"
        // button.
        for (int i = 0; i < passes; ++i) SmoothY(copy, 1);
        return Column(copy, 2);
    }

    TZtGraph mainGraph;
    std::unique_ptr<TZtLine> line;
    // Declared last, so the window is destroyed before the line and the graph it was given.
    TSmoothForm window;
};

TEST_F(EditDataWindow, LevelChoiceStartsFromTheReferenceAndApplySmoothsOnceMore) {
    EXPECT_TRUE(window.Levels()->button(2)->isChecked());  // the program's level at start
    window.Levels()->button(1)->click();                   // "5 points"
    EXPECT_EQ(WorkingY(), Smoothed(1));
    EXPECT_EQ(SmoothingLevel::Program().Level(), 2);  // until the window is accepted
    // Apply smooths the working copy as it stands: one pass from the level choice and two from
    // these clicks make three.
    window.Button5Click();
    window.Button5Click();
    EXPECT_EQ(WorkingY(), Smoothed(3));
    // A click on the level already checked still counts: it drops the three passes and smooths the
    // reference once, so the result is one pass and not four.
    window.Levels()->button(1)->click();
    EXPECT_EQ(WorkingY(), Smoothed(1));
    window.Levels()->button(0)->click();  // "no smoothing"
    EXPECT_EQ(WorkingY(), Column(*line, 2));
}

TEST_F(EditDataWindow, UndoAfterADragAndASmoothingRestoresTheResultsValues) {
    window.Pages()->setCurrentIndex(2);
    window.MouseEditBox()->click();
    EXPECT_TRUE(window.DataGraph()->PointEditMode());
    window.Editor().WorkingCopy().Put(2, 10, 50);  // what a drag of point 10 does
    window.Levels()->button(3)->click();
    // One undo brings back the line's own values, although both a point edit and a smoothing came
    // before it.
    window.undoButtonClick();
    EXPECT_EQ(WorkingY(), Column(*line, 2));
    // Leaving the page has to end mouse editing, with the box and the graph's mode going off
    // together.
    window.Pages()->setCurrentIndex(0);
    EXPECT_FALSE(window.MouseEditBox()->isChecked());
    EXPECT_FALSE(window.DataGraph()->PointEditMode());
}

TEST_F(EditDataWindow, AcceptingZChangesOnlyZAndCancelChangesNothing) {
    // Copies are taken first, because accepting writes into the line itself.
    const Values y = Column(*line, 2);
    const Values z = Column(*line, 3);
    EXPECT_FALSE(window.ObjectPanel()->isHidden());
    EXPECT_EQ(window.Objects()->button(1)->text(), "Potential");
    window.Objects()->button(1)->click();
    EXPECT_EQ(window.DataGraph()->Graphattributes().mlegends.YaxisLabel, "Potential");
    window.Levels()->button(2)->click();
    window.Button1Click();
    EXPECT_EQ(Column(*line, 2), y);
    EXPECT_NE(Column(*line, 3), z);

    // A fresh curve and window are used, as the first curve was changed by the acceptance above.
    auto other = Zigzag();
    const Values before = Column(*other, 2);
    TSmoothForm cancelled;
    cancelled.SetData(*other, mainGraph, 0.001L);
    cancelled.Levels()->button(3)->click();
    cancelled.reject();
    EXPECT_EQ(Column(*other, 2), before);
}

TEST_F(EditDataWindow, FilterFieldsFollowTheNyquistFrequency) {
    // The Nyquist frequency is 1 / (2 x interval): 1 / 0.002 = 500 Hz here and 1 / 0.05 = 20 Hz
    // for the second window.
    auto thousand = Zigzag(1000);
    TSmoothForm window500;
    window500.SetData(*thousand, mainGraph, 0.001L);  // fN = 500 Hz
    EXPECT_EQ(window500.LowPassCutOff()->text(), "50");
    EXPECT_EQ(window500.BandCutOff()->text(), "50");
    EXPECT_EQ(window500.BandWidth()->text(), "0.5");
    // 0.001 s has no exact binary form, so the limits come out within rounding of 0.5 and 500.
    EXPECT_NEAR(window500.LowPassCutOff()->min_value, 0.5L, 1e-15L);
    // 500 is 1000 times 0.5, so its tolerance is 1000 times wider as well.
    EXPECT_NEAR(window500.LowPassCutOff()->max_value, 500, 1e-12L);

    TSmoothForm window20;
    // A starting cut-off of 50 would lie above 20 Hz, so the field opens with a smaller value.
    window20.SetData(*thousand, mainGraph, 0.025L);  // fN = 20 Hz
    EXPECT_EQ(window20.LowPassCutOff()->text(), "9.99");
}

TEST_F(EditDataWindow, ZChoiceIsOfferedOnlyForASecondCurrentOrAPotential) {
    mainGraph.Graphattributes().mlegends.ZaxisLabel = "time";
    TSmoothForm plain;
    plain.SetData(*line, mainGraph, 1);
    EXPECT_TRUE(plain.ObjectPanel()->isHidden());
}

TEST_F(EditDataWindow, TheSpectrumShowsOnlyOnTheFourierPage) {
    window.Pages()->setCurrentIndex(1);
    EXPECT_EQ(window.SpectrumPanel()->height(), 214);
    window.Pages()->setCurrentIndex(0);
    EXPECT_EQ(window.SpectrumPanel()->height(), 0);
}

TEST_F(EditDataWindow, ABadCutOffShowsTheFieldsMessageAndFiltersNothing) {
    // Smoothing first makes the copy differ from the line, so a fall back to the reference would
    // show up as well as a filtering.
    window.Levels()->button(1)->click();
    const Values before = WorkingY();
    window.LowPassCutOff()->setText("abc");
    window.Button4Click();
    EXPECT_TRUE(window.LowPassCutOff()->MessagePending());
    EXPECT_THAT(window.LowPassCutOff()->Message(),
                testing::StartsWith("must be a numerical value between"));
    EXPECT_EQ(WorkingY(), before);
}

// "Smooth all data" smooths at the level of the last accepted "Edit data" session: a level tried
// and cancelled leaves it, an accepted one sets it.
TEST_F(EditDataWindow, OnlyAnAcceptedLevelBecomesTheLevelOfSmoothAllData) {
    const auto clickButton = [](QAbstractButton* button) {
        // A failed ASSERT leaves just this lambda: the click on a null button is skipped, the test
        // is marked as failed and its body goes on.
        ASSERT_NE(button, nullptr);
        // Near the left edge: a radio button takes clicks on its circle and text only.
        analysis_ui_test::Click(button, QPoint(6, button->height() / 2));
    };
    // The return type is spelled out because a QPushButton pointer and nullptr would not deduce to
    // one type. No match gives null, which clickButton reports.
    const auto pushButton = [&](TSmoothForm& form, const char* text) -> QAbstractButton* {
        for (QPushButton* button : form.findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    };
    window.show();
    clickButton(window.Levels()->button(1));  // "5 points"
    ASSERT_TRUE(window.Levels()->button(1)->isChecked());
    clickButton(pushButton(window, "Cancel and close"));
    EXPECT_EQ(SmoothingLevel::Program().Level(), 2);

    TSmoothForm accepted;
    accepted.SetData(*line, mainGraph, 0.001L);
    accepted.show();
    // The new window opens at level 2, so the cancelled choice of level 1 left no trace.
    EXPECT_TRUE(accepted.Levels()->button(2)->isChecked());
    clickButton(accepted.Levels()->button(3));  // "25 points"
    clickButton(pushButton(accepted, "Accept and close"));
    EXPECT_EQ(SmoothingLevel::Program().Level(), 3);
}

}  // namespace
