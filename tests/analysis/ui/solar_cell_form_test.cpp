/*
 * Runs the solar cell window on a reference silicon curve and checks what it shows, stores and
 * reports. SetData takes a result whose option set holds a "Solarcell" group; the window fills its
 * fields from that group, and Calculate writes the figures back into it, where Stored reads them.
 * Complaints about a field go to the message sink passed at construction. The virtual clock lets a
 * test look at the window in the middle of a fit.
 */
#include "analysis/ui/solar_cell_form.h"

#include <gmock/gmock.h>

#include <QPushButton>
#include <string>

#include "graph/ui/radio_group.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "parameters/ui/tkedit.h"
#include "platform/clock.h"
#include "tests/analysis/data/solarcell_reference.h"
#include "tests/analysis/ui/window_test_support.h"

namespace {

using analysis_ui_test::MemoLines;
using testing::Each;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

class SolarCellFormTest : public analysis_ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const solarcell_reference::Curve& silicon = solarcell_reference::kCurves[0];
        result_ = Result(silicon.e, silicon.i);
        // An area of 2 keeps current and current density apart: an Isc of 0.03 gives a Jsc of 0.03
        // / 2 = 0.015.
        Group().ParamByName("Area").Working.Value = 2.0;
        Group().ParamByName("Incident light").Working.Value = 1000.0;
    }

    Tmethodparameters& Group() {
        // The outer index is rebuilt before the group is looked up, and the group's own before the
        // caller looks up a member. result_ must be set by then, and the returned reference lives
        // no longer than it does.
        result_->OptionSet.RebuildIndex();
        Tmethodparameters& group = *result_->OptionSet.ParamByName("Solarcell").ChildSet;
        group.RebuildIndex();
        return group;
    }
    // Reads from the result and not from the window, so a check on it proves that a figure was
    // really stored.
    double Stored(const char* key) { return Group().ParamByName(key).Working.Value; }

    platform::VirtualClock clock_;
    std::unique_ptr<TD_result> result_;
    // Declared last, since it is constructed with the clock; it is also destroyed before the clock
    // and the result.
    TSolarCellForm form_{clock_, messages};
};

TEST_F(SolarCellFormTest, SetDataShowsTheCurveAndTheStoredConstants) {
    form_.SetData(*result_, 0);
    EXPECT_EQ(form_.CellArea()->text(), "2.0");
    EXPECT_EQ(form_.LightIntensity()->text(), "1000.0");
    EXPECT_EQ(form_.Data().GetLine(1)->Count(), result_->Count());
    const TZtAattributes& graph = form_.Graph()->Graphattributes();
    EXPECT_EQ(graph.mlegends.TitleLabel, "Solar Cell Modelling");
    EXPECT_EQ(graph.mlegends.ZaxisLabel, "Power");
    EXPECT_EQ(graph.mlegends.Graphstyle1, 3);
}

// The direct evaluation stores only the figures it finds and the report leaves out the model
// lines; the basic model fits while its controls are locked.
TEST_F(SolarCellFormTest, CalculateStoresByModelAndLocksTheControlsWhileItFits) {
    const solarcell_reference::Curve& silicon = solarcell_reference::kCurves[0];
    form_.SetData(*result_, 0);
    // Kept for comparison, as the direct evaluation finds no AA and has to leave the stored value
    // alone.
    const double aa = Stored("AA");
    // Index 2 is the direct evaluation; index 0, used further down, is the basic model.
    form_.ModelChoice()->SetItemIndex(2);
    form_.CalcButton()->click();
    EXPECT_NEAR(Stored("Isc"), 0.03, 1e-9);
    EXPECT_NEAR(Stored("Jsc"), 0.015, 1e-9);
    EXPECT_EQ(Stored("AA"), aa);
    const auto direct = MemoLines(*form_.Report());
    // Two lines fewer than the 9 of the basic model's report.
    EXPECT_THAT(direct, SizeIs(7));
    EXPECT_THAT(direct.front(), StartsWith("Isc = "));

    // Starts true and is combined at each pump, so a single unlocked moment turns it false for
    // good. It would also stay true if the actor never ran, which is why pumps is checked as well.
    bool lockedWhileFitting = true;
    int pumps = 0;
    clock_.AddActor([&] {
        ++pumps;
        lockedWhileFitting = lockedWhileFitting && !form_.CalcButton()->isEnabled() &&
                             !form_.CloseButton()->isEnabled() &&
                             !form_.ModelChoice()->isEnabled() && !form_.CellArea()->isEnabled();
    });
    form_.ModelChoice()->SetItemIndex(0);
    form_.calcButtonClick();
    EXPECT_GT(pumps, 0);
    EXPECT_TRUE(lockedWhileFitting);
    EXPECT_TRUE(form_.CalcButton()->isEnabled());
    // Dividing by the reference makes the tolerance relative: 0.1 percent of Eoc.
    EXPECT_NEAR(Stored("Eoc") / silicon.eoc, 1.0, 1e-3);
    EXPECT_EQ(Stored("Rs"), 0.0);  // no "include Rs, Rp" calculation yet
    EXPECT_THAT(MemoLines(*form_.Report()), SizeIs(9));
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The group's defaults are no figures of this cell: the report shows values once Calculate
// stored some, and then also in the next window on the same result.
TEST_F(SolarCellFormTest, TheReportShowsFiguresOnceCalculated) {
    form_.SetData(*result_, 0);
    EXPECT_THAT(MemoLines(*form_.Report()), Each(EndsWith(" =")));
    analysis_ui_test::Click(form_.CalcButton());
    const auto calculated = MemoLines(*form_.Report());
    EXPECT_THAT(calculated, SizeIs(9));
    EXPECT_THAT(calculated, Each(testing::Not(EndsWith(" ="))));

    // A new window has calculated nothing itself, so an equal report must come from the figures
    // stored in the result.
    TSolarCellForm again{clock_, messages};
    again.SetData(*result_, 0);
    EXPECT_EQ(MemoLines(*again.Report()), calculated);
}

TEST_F(SolarCellFormTest, ABadFieldIsNamedAndNothingIsStored) {
    form_.SetData(*result_, 0);
    // Figures and report are noted before the bad input, so that both can be shown to survive it.
    const double isc = Stored("Isc");
    const auto report = MemoLines(*form_.Report());
    const struct {
        TKedit* field;
        const char* text;
        const char* message;
    } cases[] = {
        {form_.CellArea(), "two",
         "Cell area must be a numerical value between -2.0 and 100000.0 (correct the field and "
         "try again)"},
        {form_.LightIntensity(), "200000",
         "Light intensity must be a numerical value between -2.0 and 100000.0 (correct the "
         "field and try again)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The sink collects messages, and the check below wants exactly one, so those of the
        // previous case must go.
        messages.Clear();
        const QString good = c.field->text();
        c.field->setText(QString::fromLatin1(c.text));
        form_.calcButtonClick();
        EXPECT_THAT(messages.Messages(),
                    ElementsAre(platform::Message{platform::MessageKind::Error, c.message}));
        EXPECT_EQ(Stored("Isc"), isc);
        EXPECT_EQ(MemoLines(*form_.Report()), report);
        // Without this the first case's bad area would still stand in its field when the light
        // intensity is tried.
        c.field->setText(good);
    }
}

}  // namespace
