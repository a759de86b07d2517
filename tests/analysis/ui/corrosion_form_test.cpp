/*
 * Drives the corrosion window over a computed polarisation line whose answers are known
 * beforehand, and reads them back from the result table, the marker fields and the option set kept
 * inside the result. SetData binds the window to a result and comes before the buttons are used.
 * The slope analysis then either places its markers itself or waits for two clicks on the graph.
 * Its figures go to the table and into the stored set, from which a second window on the same
 * result shows them again.
 */
#include "analysis/ui/corrosion_form.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <string>
#include <vector>

#include "data/data_library_state.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "parameters/ui/tkedit.h"
#include "tests/analysis/ui/window_test_support.h"

namespace {

using analysis_ui_test::ClipboardText;
using testing::ElementsAre;
using testing::IsEmpty;

// A straight polarisation line through zero current at 5 mV: I = (E - 0.005 V) / 100 ohm.
class CorrosionFormTest : public analysis_ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        std::vector<long double> e, i;
        // The potentials run from -0.20 V to 0.19 V in 10 mV steps, so zero current falls halfway
        // between the samples at 0.00 V and 0.01 V and the analysis has to find it between two
        // rows.
        for (int k = 0; k < 40; ++k) {
            e.push_back(-0.2L + 0.01L * k);
            i.push_back((e.back() - 0.005L) / 100.0L);
        }
        result_ = Result(e, i);
    }

    // The corrosion settings are a child set inside the result's option set. Each of the two sets
    // has its index rebuilt before a name is looked up in it. The reference points into result_
    // and must not outlive it.
    Tmethodparameters& Set() {
        result_->OptionSet.RebuildIndex();
        Tmethodparameters& set = *result_->OptionSet.ParamByName("Corrosion").ChildSet;
        set.RebuildIndex();
        return set;
    }
    double Stored(const std::string& key) { return Set().ParamByName(key).Working.Value; }

    // A cell without an item reads as an empty string, so an expected "" holds for a cell never
    // filled as well as for one that was emptied.
    std::string Cell(TCorrosionForm& form, int row, int column) {
        const QTableWidgetItem* item = form.ResultGrid()->item(row, column);
        return item == nullptr ? std::string() : item->text().toStdString();
    }

    // Members are built in this order and destroyed in reverse: form_ takes library_ in its
    // constructor and is given *result_ later, so it has to stay last.
    DataLibraryState library_;
    std::unique_ptr<TD_result> result_;
    TCorrosionForm form_{library_, messages};
};

TEST_F(CorrosionFormTest, AutomaticSlopeAnalysisFillsItsColumnAndReleasesTheButtons) {
    form_.SetData(*result_);
    EXPECT_EQ(Cell(form_, 0, 1), "Pol. Res.");
    EXPECT_EQ(Cell(form_, 7, 0), "C. Rate mm/y");
    form_.SlopeButton()->click();
    // (E - 0.005) / 100 is zero at E = 0.005 V, and its slope of 1/100 A per V gives the 100 ohm
    // of row 4.
    EXPECT_EQ(Cell(form_, 1, 1), "0.0050");
    EXPECT_EQ(Cell(form_, 4, 1), "100");
    EXPECT_EQ(Cell(form_, 5, 1), "");  // the slope analysis leaves ba and bc alone
    EXPECT_NEAR(Stored("Corrosion results.Slope_Rp"), 100.0, 1e-9);
    EXPECT_EQ(form_.StatusBar()->text(), "Slope Analysis");
    EXPECT_FALSE(form_.SlopeButton()->isChecked());
    EXPECT_TRUE(form_.ButtonPanel()->isEnabled());
    EXPECT_FALSE(form_.MarkerEdit(0)->text().isEmpty());
    EXPECT_FALSE(form_.MarkerEdit(3)->text().isEmpty());
    EXPECT_EQ(form_.FittedLines().GetLine(1)->Count(), 2);
    EXPECT_THAT(messages.Messages(), IsEmpty());

    library_.SetInches(true);
    // The unit in the row title is checked after another analysis, which runs with the library
    // already switched to inches.
    form_.SlopeAnalysisExecute();
    EXPECT_EQ(Cell(form_, 7, 0), "C. Rate mpy");
}

// Markers clicked on the graph: the panel stays locked until the last one, in any order.
TEST_F(CorrosionFormTest, HandMarkersComeFromGraphClicks) {
    form_.SetData(*result_);
    form_.AutoCheckBox()->click();
    // The window is never shown in this test, so isVisible() would be false whatever the hint's
    // state; isVisibleTo() asks whether it would appear along with the form.
    EXPECT_TRUE(form_.Hint(0)->isVisibleTo(&form_));
    form_.SlopeAnalysisExecute();
    EXPECT_FALSE(form_.ButtonPanel()->isEnabled());
    EXPECT_TRUE(form_.SlopeButton()->isChecked());
    EXPECT_EQ(form_.StatusBar()->text(),
              "Click on graph to define 2 potentials around zero current");
    ASSERT_TRUE(form_.Graph()->OnMousePosition);
    // The higher potential is clicked first on purpose. Both clicks lie midway between two
    // samples: 0.055 V ends up at 0.060 and -0.055 V at -0.050, and the lower one fills field 0
    // although it came second.
    form_.Graph()->OnMousePosition(0.055L, 0.0L);
    EXPECT_FALSE(form_.ButtonPanel()->isEnabled());
    form_.Graph()->OnMousePosition(-0.055L, 0.0L);
    EXPECT_TRUE(form_.ButtonPanel()->isEnabled());
    EXPECT_EQ(Cell(form_, 4, 1), "100");
    EXPECT_EQ(form_.MarkerEdit(0)->text(), "-0.050");
    EXPECT_EQ(form_.MarkerEdit(3)->text(), "0.060");
}

TEST_F(CorrosionFormTest, ClearResultsEmptiesTheTableAndReopeningShowsTheStoredFigures) {
    form_.SetData(*result_);
    form_.SlopeAnalysisExecute();
    // Emptying the table leaves its headings in place and does not touch the figures stored in the
    // result, which is why the reopened window below still shows 100.
    form_.Button5Click();
    EXPECT_EQ(Cell(form_, 4, 1), "");
    EXPECT_EQ(Cell(form_, 0, 1), "Pol. Res.");
    form_.Button1Click();
    // The 33 characters are the heading row with its closing CR: 10 for the first tab and title,
    // 11 for each of the other two, and 1 for the CR.
    EXPECT_EQ(ClipboardText().substr(0, 33), "\tPol. Res.\tTafel data\tModel data\r");

    TCorrosionForm reopened(library_, messages);
    reopened.SetData(*result_);
    EXPECT_EQ(Cell(reopened, 4, 1), "100");
}

TEST_F(CorrosionFormTest, ExitStoresTheConstantsUnlessAFieldIsBad) {
    form_.SetData(*result_);
    const double area = Stored("Area");
    // The area is valid and the density is not. Storing is all or nothing, so the good area must
    // not reach the set either.
    form_.AreaEdit()->setText("2.5");
    form_.DensityEdit()->setText("heavy");
    form_.Button2Click();
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{
                    platform::MessageKind::Error,
                    "Density must be a numerical value between -2.0 and 10000000.0 (correct the "
                    "field and try again)"}));
    EXPECT_EQ(Stored("Area"), area);
    form_.SlopeAnalysisExecute();  // refused alike
    EXPECT_EQ(Cell(form_, 4, 1), "");
    EXPECT_FALSE(form_.SlopeButton()->isChecked());

    // Only the bad field is corrected; the 2.5 typed earlier is still in its field and is stored
    // now.
    form_.DensityEdit()->setText("7.8");
    form_.Button2Click();
    EXPECT_NEAR(Stored("Area"), 2.5, 1e-9);
    EXPECT_NEAR(Stored("Density"), 7.8, 1e-9);
}

TEST_F(CorrosionFormTest, ViewsChangeTransformProjectionUnitsAndMarkerSymbol) {
    form_.SetData(*result_);
    // The reference is taken once and read after every change of view, so it must keep naming the
    // graph's live attributes.
    TZtAattributes& graph = form_.Graph()->Graphattributes();
    form_.LogButton()->click();
    EXPECT_EQ(graph.maxisoutlook.Yaxis.transform, ttransform::_log10);
    EXPECT_EQ(graph.mlegends.YaxisLabel, "Log(Current /A)");
    form_.SlopeAnalysisExecute();  // back to the linear view first
    EXPECT_TRUE(form_.LinearButton()->isChecked());
    EXPECT_EQ(graph.maxisoutlook.Yaxis.transform, ttransform::_linear);

    // Swapping the axes moves the unit "A" from the vertical to the horizontal axis, and swapping
    // back returns it.
    form_.EIButton()->click();
    EXPECT_EQ(graph.mlegends.projection, 4);
    EXPECT_EQ(graph.maxisoutlook.Xaxis.UnitText, "A");
    EXPECT_EQ(form_.MarkerData().OwnOutlook()->symbolstyle, 14);
    EXPECT_EQ(graph.mlegends.XaxisLabel, "Potential ");  // titles stay
    form_.IEButton()->click();
    EXPECT_EQ(graph.mlegends.projection, 0);
    EXPECT_EQ(graph.maxisoutlook.Yaxis.UnitText, "A");
}

}  // namespace
