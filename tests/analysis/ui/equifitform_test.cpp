/*
 * Drives the circuit fitting window through its named controls, as a user would: a spectrum goes
 * in by SetData, a circuit is chosen, typed or drawn, Execute fits it, and accepting or cancelling
 * decides whether the result gets the values. The tests compare the labels and grids with the
 * form's model, and read refusals from the recording sink or the status line. The fit object, the
 * parameter framework and the choice lists are shared by the whole program, so the fixture resets
 * them after each test.
 */
#include "analysis/ui/equifitform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>
#include <cstddef>
#include <string>

#include "analysis/impcpx_fit.h"
#include "analysis/ui/sc_grid_widget.h"
#include "data/kxresultfiles_result.h"
#include "graph/ui/z_man.h"
#include "instrument/envoptionfile.h"
#include "parameters/ui/g_grid.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "tests/analysis/data/fit_reference.h"
#include "tests/analysis/equifit_test_support.h"
#include "tests/analysis/ui/window_test_support.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using analysis_ui_test::Click;

class EquifitFormTest : public testing::Test {
protected:
    // Shown, so that its controls are laid out and take clicks.
    EquifitFormTest() { form->show(); }
    // The form has to go first, while the shared objects it was built on still hold their
    // contents. The resets then keep one test's fit, sets and choices out of the next.
    ~EquifitFormTest() override {
        form.reset();
        ResetImpFit();
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
    }

    template <class T>
    T* Find(const char* name) const {
        // Gives null when no child has both this name and this type, so a caller that goes on to
        // use the pointer needs a name that exists.
        return form->findChild<T*>(name);
    }
    QWidget* Widget(const char* name) const { return Find<QWidget>(name); }
    std::string Text(const char* name) const {
        // A line edit is tried first and a label second; the name must belong to one of the two,
        // since the label is used without a check.
        if (auto* edit = Find<QLineEdit>(name)) return edit->text().toStdString();
        return Find<QLabel>(name)->text().toStdString();
    }
    void Tool(const char* name) { Find<QAction>(name)->trigger(); }
    // Cell (column, row) of the drawing grid.
    void ClickCell(int column, int row) {
        // The cell's corner plus 40 by 20 pixels, so that the click lands within the cell and not
        // on its border.
        Click(Widget("StringGrid2"), QPoint(column * CircuitGridWidget::kCellWidth + 40,
                                            row * CircuitGridWidget::kCellHeight + 20));
    }

    equifit_test::SetFactories factories;  // before the window makes its parameter sets
    platform::RecordingMessageSink messages;
    platform::VirtualClock clock;
    // Declared last because it needs the factories, the sink and the clock to exist, and is handed
    // the latter two. The final 0 is the service level, at which the calibrations menu stays
    // hidden.
    std::unique_ptr<TImpfittingform> form = std::make_unique<TImpfittingform>(messages, &clock, 0);
};

TEST_F(EquifitFormTest, OpensOnAResultWithOrWithoutAStoredFit) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Kelvo Equivalent  Circuit Evaluator");
    TD_result plain;
    equifit_test::FillLine(plain, equifit_test::ParallelRC(1000, 1e-7), 1, 1e5, 12);
    // This result has no analysis set, so the window falls back on a circuit of its own.
    form->SetData(plain);
    EXPECT_EQ(Text("equationedit"), "R1+R2*C1");
    EXPECT_EQ(form->Model().Measured().Count(), 12);

    TD_result fitted;
    equifit_test::FillLine(fitted, equifit_test::ParallelRC(1000, 1e-7), 1, 1e5, 12);
    fitted.AnalysisSet = std::make_unique<Timpedanceanalysisparameters>();
    TimpFitdata fit;
    fit.SetEquation("R1+L1");
    // The index is rebuilt before the set is used by the fit data, in the same order as before the
    // ParamByName lookups further down.
    fitted.AnalysisSet->RebuildIndex();
    fit.WriteToSet(*fitted.AnalysisSet);
    form->SetData(fitted);
    EXPECT_EQ(Text("equationedit"), "R1+L1");
    EXPECT_EQ(form->findChild<QComboBox*>("equationcombo")->currentText().toStdString(), "R1L1");
    EXPECT_TRUE(messages.Messages().empty());
}

// In an equation "+" joins parts in series and "*" in parallel. The resistor in row 2 leads to
// column 1, where the capacitor in row 1 and the resistor in row 3 lie side by side, and the wire
// in column 2 closes the branch: R1+C1*R2.
TEST_F(EquifitFormTest, DrawingByClicksGivesTheEquation) {
    Tool("ToolButton1");  // R
    ClickCell(0, 2);
    Tool("ToolButton2");  // C
    ClickCell(1, 1);
    Tool("ToolButton1");
    ClickCell(1, 3);
    Tool("ToolButton16");  // wire
    ClickCell(2, 2);
    EXPECT_EQ(form->Model().CellCaption(1, 1), "C");
    // Button4 reads the equation from the drawing and numbers the elements. Until then a cell
    // carries only its letter, as the "C" above shows; afterwards the second resistor reads "R2".
    Click(Widget("Button4"));
    EXPECT_EQ(Text("equationedit"), "R1+C1*R2");
    EXPECT_EQ(form->Model().FitData().Equation(), "R1+C1*R2");
    EXPECT_EQ(form->Model().CellCaption(1, 3), "R2");
    auto* grid = Find<Tmulticolparametergrid>("fitParameterGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->rowCount(), 3);

    Tool("ToolButton19");  // del
    ClickCell(2, 2);
    EXPECT_FALSE(form->Model().Grid().Cell(2, 2).HasElement());
    // Unlike the del tool, which empties the clicked cell, this button also removes the resistor
    // at (0, 2) that nobody clicked.
    Click(Widget("Button5"));
    EXPECT_FALSE(form->Model().Grid().Cell(0, 2).HasElement());
}

TEST_F(EquifitFormTest, ExecuteRunsUntilStopAndOnlyStopStaysEnabled) {
    equifit_test::FillLine(form->Model().Measured(), equifit_test::RRC(50, 500, 2e-6), 1, 1e5);
    QWidget* execute = Widget("executeButton1");
    QWidget* stop = Widget("Button6");
    bool checked = false;
    // The click on Execute does not return before the fit has ended, so the controls can only be
    // looked at from inside the run. The clock calls this actor meanwhile; the flag lets it check
    // and press Stop once, and also proves afterwards that it was called.
    clock.AddActor([&] {
        if (checked) return;
        checked = true;
        EXPECT_FALSE(execute->isEnabled());
        EXPECT_FALSE(Widget("Simulatebutton1")->isEnabled());
        EXPECT_FALSE(Widget("StringGrid2")->isEnabled());
        EXPECT_FALSE(Find<QAction>("loaddata1")->isEnabled());
        EXPECT_TRUE(stop->isEnabled());
        Click(stop);
    });
    Click(execute);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(ImpFitObject().Stopped());
    EXPECT_EQ(Text("iterationLabel"), std::to_string(form->Model().FitData().Iterations));
    EXPECT_LE(form->Model().FitData().Iterations, 2) << "the fit ended at the step of the Stop";
    EXPECT_TRUE(execute->isEnabled());
    EXPECT_FALSE(Widget("ToolButton10")->isEnabled()) << "2D stays off in the |Z|,Phi view";
    // A stopped fit still leaves values that can be used, so it counts as available.
    EXPECT_TRUE(form->Model().FitData().Available);
}

TEST_F(EquifitFormTest, ExecuteFitsAndAcceptStoresInTheResult) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::RRC(50, 500, 2e-6), 1, 1e5);
    form->SetData(result);
    form->equationcomboChange(4);
    Click(Widget("executeButton1"));
    EXPECT_EQ(Text("iterationLabel"), std::to_string(form->Model().FitData().Iterations));
    EXPECT_EQ(Text("chisquareLabel"), form->Model().ChisquareText);
    Click(Widget("Button1"));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_NE(result.AnalysisSet, nullptr) << "a result without an analysis set gets one";
    result.AnalysisSet->RebuildIndex();
    // The second parameter is the 500 ohm resistor of the generating circuit; 0.05 allows a
    // relative error of 1e-4.
    EXPECT_NEAR(result.AnalysisSet->ParamByName("Fit.Value[2]").Working.Value, 500, 0.05);
}

// The second arc of this spectrum hides in the first: from the generating values the fit runs out
// of steps far from the optimum, with chi-square already under its limit. The status says that it
// did not converge, and a second Execute goes on from there to the optimum.
TEST_F(EquifitFormTest, AFitThatRunsOutOfStepsSaysSoAndExecuteGoesOn) {
    TD_result result;
    for (const fit_reference::Point& p : fit_reference::kPointsHiddenArc1)
        result.Append(p.re, p.im, p.f);
    form->SetData(result);
    auto* equation = Find<QLineEdit>("equationedit");
    // Selecting the old equation first makes the typed keys replace it instead of adding to it.
    equation->selectAll();
    grid_test::KeyClicks(equation, "R1+R2*C1+R3*C2");
    Click(Widget("eqappplyButton"));
    TimpFitdata& fit = form->Model().FitData();
    ASSERT_EQ(fit.Equation(), "R1+R2*C1+R3*C2");
    // Fit values are numbered from 1, the reference array from 0.
    for (int i = 1; i <= 5; ++i)
        fit.SetValue(i, static_cast<double>(fit_reference::kHiddenArcGenerating[i - 1]));
    // Carries the values just set over to the model's parameter set, so that the two agree when
    // Execute starts.
    form->Model().FitDataToSet();

    Click(Widget("executeButton1"));
    EXPECT_EQ(
        Text("statusLabel"),
        "unsuccessful_fit_not_converged: the fit stopped at its limit of 1000 steps before it "
        "converged (Execute again to go on from these values)");
    // The counter ends one past the limit of 1000 steps.
    EXPECT_EQ(Text("iterationLabel"), "1001");
    EXPECT_FALSE(fit.Success);

    // Nothing is reset between the two runs, so this one starts from the values where the first
    // stopped.
    Click(Widget("executeButton1"));
    EXPECT_EQ(Text("statusLabel"), "succesful_fit");
    EXPECT_TRUE(fit.Success);
    // scipy's optimum, known to about 1e-6 along the valley between the arcs.
    const auto& optimum = fit_reference::kHiddenArcs[0].optimum;
    for (int i = 1; i <= 5; ++i) {
        const long double expected = optimum[static_cast<std::size_t>(i - 1)];
        EXPECT_LT(std::fabs(fit.GetValue(i) / expected - 1), 1e-4L) << fit.Model.Strings(i - 1);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(EquifitFormTest, CancelStoresNothing) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::RRC(50, 500, 2e-6), 1, 1e5);
    form->SetData(result);
    Click(Widget("executeButton1"));
    Click(Widget("cancelButton"));
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // The fit did run, but its values reach the result only on accepting; the set that was absent
    // before is still absent.
    EXPECT_EQ(result.AnalysisSet, nullptr);
}

TEST_F(EquifitFormTest, StartValuesFillTheParameterGrid) {
    equifit_test::FillLine(form->Model().Measured(), equifit_test::ParallelRC(1024, 2e-8), 100,
                           1e6);
    form->equationcomboChange(1);
    Click(Widget("startvalueButton"));
    Tmethodparameters& set = form->Model().Set();
    set.RebuildIndex();
    // A start value is an estimate and no fit has run, so a deviation of 10 in 1024, about 1
    // percent, is accepted.
    EXPECT_NEAR(set.ParamByName("Fit.Value[1]").Working.Value, 1024, 10);
}

TEST_F(EquifitFormTest, ViewsSetTheGraphsAxes) {
    TZtGraph* graph = form->Graph();
    EXPECT_EQ(graph->Graphattributes().mlegends.YaxisLabel, "10log|Z| /ohm");
    EXPECT_FALSE(Widget("ToolButton10")->isEnabled());
    Click(Widget("z1z2button"));
    // A reference, not a copy: the checks after the click on the error view read the new
    // attributes through it.
    const TZtAattributes& a = graph->Graphattributes();
    EXPECT_EQ(a.mlegends.XaxisLabel, "Z'");
    EXPECT_EQ(a.mlegends.YaxisLabel, "-Z''");
    EXPECT_EQ(a.maxisoutlook.Yaxis.transform, ttransform::_Z2c);
    EXPECT_EQ(a.mlegends.Graphstyle1, 0);
    EXPECT_TRUE(a.mlegends.XYequalscale);
    EXPECT_TRUE(Widget("ToolButton10")->isEnabled());
    // Changing the view also changes which container the graph draws: the measured data here, the
    // errors below.
    EXPECT_EQ(graph->DataContainer(), &form->Model().MeasuredContainer());
    Click(Widget("errorbutton"));
    EXPECT_EQ(a.mlegends.Graphstyle1, 3);
    EXPECT_FALSE(a.mlegends.XYequalscale);
    EXPECT_EQ(graph->DataContainer(), &form->Model().ErrorContainer());
    EXPECT_EQ(form->Model().Errors().Count(), 100) << "the error view simulates first";
}

TEST_F(EquifitFormTest, DataPageAndCopyData) {
    TZtLine& m = form->Model().Measured();
    m.SetCount(0);
    // Points are appended as real part, imaginary part, frequency, while the grid shows the
    // frequency first: 3, -4, 10 becomes 10, 3, -4 after the index.
    m.Append(3, -4, 10);
    Click(Widget("ToolButton18"));
    QTableWidget* grid = form->DataGrid();
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->item(0, 2)->text().toStdString(), " Z1 /ohm");
    EXPECT_EQ(grid->item(1, 3)->text().toStdString(), "-4.000000E+00");
    EXPECT_EQ(grid->columnWidth(0), 40);
    Click(Widget("ToolButton20"));
    // Cells are parted by tabs and rows by a single carriage return, with none after the last row.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "index\tFreq /Hz\t Z1 /ohm\t Z2 /ohm\r1\t1.000000E+01\t3.000000E+00\t-4.000000E+00");
}

// A fit range typed as a non-number or beyond the row numbers used to be dropped silently:
// the fit, and a calibration storing its constants, ran over the range shown before.
TEST_F(EquifitFormTest, ABadFitRangeIsNamedAndNothingRuns) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::SeriesRL(1024, 0.01852), 100, 1e6);
    form->SetData(result);
    form->equationcomboChange(8);
    TEnvoptionfile record;
    // Hands the calibration a record of the test's own, whose block can then be compared byte by
    // byte with the copy taken before the runs.
    form->CalibrationTarget = [&] { return &record; };
    const auto block = record.CalibrationBlock();
    const std::vector<std::uint8_t> blockBefore(block.begin(), block.end());
    const struct {
        const char* field;
        const char* text;
        const char* message;
    } cases[] = {
        {"startindexedit", "first",
         "Fit range start must be a numerical value between 0 and 2147483647 (correct the field "
         "and try again)"},
        {"endindexedit", "3000000000",
         "Fit range end must be a numerical value between 0 and 2147483647 (correct the field "
         "and try again)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* field = Find<QLineEdit>(c.field);
        ASSERT_NE(field, nullptr);
        field->setText(c.text);
        // The fit and the calibration both depend on the range, so each must refuse it, return
        // false and give exactly one message. Clearing the sink before each run keeps the counts
        // apart.
        for (const std::function<bool()>& run : std::initializer_list<std::function<bool()>>{
                 [&] { return form->executeButton1Click(); },
                 [&] { return form->RunCalibration(CalibrationHandler::Xgain); }}) {
            messages.Clear();
            EXPECT_FALSE(run());
            EXPECT_THAT(messages.Messages(), testing::ElementsAre(platform::Message{
                                                 platform::MessageKind::Error, c.message}));
        }
        Click(Widget("startvalueButton"));
        Click(Widget("Simulatebutton1"));
        // One message is left from the calibration, the last run of the loop, and the start value
        // and simulate buttons add one each.
        EXPECT_EQ(messages.Messages().size(), 3u);
        EXPECT_FALSE(form->Model().FitData().Available) << "no fit ran";
        EXPECT_EQ(Text(c.field), c.text) << "the field keeps the text for the user to correct";
        const auto now = record.CalibrationBlock();
        EXPECT_TRUE(std::equal(blockBefore.begin(), blockBefore.end(), now.begin()));
        // Makes this field valid again, so that the next case fails on its own field alone and the
        // run after the loop can succeed.
        field->setText("0");
    }
    Click(Widget("cancelButton"));
    EXPECT_EQ(result.AnalysisSet, nullptr);
    EXPECT_EQ(result.Count(), 40);

    // Corrected, the same fields let the fit run.
    messages.Clear();
    EXPECT_TRUE(form->executeButton1Click());
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_TRUE(form->Model().FitData().Available);
}

TEST_F(EquifitFormTest, AFailedFitSaysWhyAndTheResultStaysAsItWas) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::RRC(50, 500, 2e-6), 1, 1e5);
    form->SetData(result);
    // Thirteen free parameters, one more than the fitter takes.
    std::string equation = "R1";
    // Adds R2 to R13 to the R1 above, thirteen resistors in series.
    for (int k = 2; k <= 13; ++k) equation += "+R" + std::to_string(k);
    Find<QLineEdit>("equationedit")->setText(QString::fromStdString(equation));
    Click(Widget("eqappplyButton"));
    // Drops what applying the equation may have reported, so that the check below concerns the fit
    // alone.
    messages.Clear();
    EXPECT_FALSE(form->executeButton1Click());
    // The window's status line says why, without a box in the user's way.
    EXPECT_EQ(Text("statusLabel"),
              "the circuit has 13 parameters, more than the 12 a fit can adjust (use a circuit "
              "with fewer elements)");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    Click(Widget("cancelButton"));
    EXPECT_EQ(result.AnalysisSet, nullptr);
}

TEST_F(EquifitFormTest, CalibrationsMenuOnlyAtTheServiceLevel) {
    EXPECT_FALSE(form->findChild<QMenu*>("Calibrations1")->menuAction()->isVisible());
    // A second window at level 2, beside the fixture's at level 0, shows that the level given at
    // construction decides.
    TImpfittingform service(messages, &clock, 2);
    EXPECT_TRUE(service.findChild<QMenu*>("Calibrations1")->menuAction()->isVisible());
}

TEST_F(EquifitFormTest, BadFilesSayWhatWentWrongAndChangeNothing) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::ParallelRC(100, 1e-6), 1, 1e4, 5);
    form->SetData(result);
    form->equationcomboChange(0);
    TempDir dir;
    const auto z = dir.Path() / "bad.z";
    // The first data row is valid and the second has an "x" for a number. A loader that filled the
    // result while reading would leave it changed, so the five old points prove that a failure
    // takes nothing over.
    WriteBytes(z, "End Comments\r\n1,0,0,0,10,-1,0,0,5\r\n2,0,x,0,20,-2,0,0,5\r\n");
    const auto kfr = dir.Path() / "bad.kfr";
    WriteBytes(kfr, "no fit\r\n");
    std::filesystem::path next;
    // Stands in for the file dialog. It captures the path by reference, so each assignment to it
    // must come before the action that asks for a file.
    form->AskFile = [&](TImpfittingform::FileKind, bool) { return std::optional(next); };

    next = z;
    Find<QAction>("loaddata1")->trigger();
    next = kfr;
    Find<QAction>("loadfitresult1")->trigger();
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].text,
              "cannot load " + z.string() +
                  ": 'x' is not a valid floating point value (the result was not changed)");
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves the reason after it open.
    EXPECT_EQ(messages.Messages()[1].text.rfind("cannot load the fit result " + kfr.string(), 0),
              0u);
    EXPECT_EQ(result.Count(), 5);
    // The first point lies at 1 Hz, hence the angular frequency of 2 pi; its real part is still
    // the one filled in above.
    EXPECT_EQ(result.Get(1, 1), equifit_test::ParallelRC(100, 1e-6)(2 * M_PI).real());
    EXPECT_EQ(Text("equationedit"), "R1+C1");
    EXPECT_EQ(form->Model().FitData().Equation(), "R1+C1");
}

}  // namespace
