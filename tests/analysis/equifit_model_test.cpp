/*
 * Checks the model behind impedance fitting, without a window. A circuit reaches it from a
 * template, a drawing or typed text and becomes an equation with named parameters. Execute fits
 * these to the measured line over the chosen range, Simulate fills the model and error lines, and
 * Accept stores equation, values and drawing in the result given to SetData. The fixture supplies
 * the model and its fitter. The measured line can also be filled directly when no result is
 * needed.
 */
#include "analysis/equifit_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/impcpx_fit.h"
#include "tests/analysis/equifit_test_support.h"

namespace {

using equifit_test::EquifitTest;
using testing::ElementsAre;

std::vector<std::string> Names(const TimpFitdata& fit) {
    std::vector<std::string> names;
    // Strings counts from 0, whereas GetValue, SetValue and the stored "Fit.Par[1]" count the
    // parameters from 1.
    for (std::int32_t i = 0; i < fit.Count(); ++i) names.push_back(fit.Model.Strings(i));
    return names;
}

// The alias class gives these tests their own suite name, while the model and fitter members come
// from EquifitTest.
class ImpFittingModelTest : public EquifitTest {};

TEST_F(ImpFittingModelTest, StartsWithTheDefaultModelOverAHundredFrequencies) {
    const TZtLine& m = model->Measured();
    ASSERT_EQ(m.Count(), 100);
    // f_k = 0.01 exp(k / 5); R1 + R2 || C1 with R 100 ohm and C 1 uF.
    EXPECT_NEAR(static_cast<double>(m.Get(3, 1)), 0.0122140275816017, 1e-15);
    EXPECT_NEAR(static_cast<double>(m.Get(3, 100)), 4851651.954097903, 1e-6);
    // At the lowest frequency C1 hardly conducts and Z1 is R1 + R2 = 200. At the highest it shorts
    // R2 and leaves R1 = 100.
    EXPECT_NEAR(static_cast<double>(m.Get(1, 1)), 200.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(m.Get(1, 100)), 100.0, 1e-3);
    EXPECT_EQ(model->EquationText, "R1+R2*C1");
    EXPECT_EQ(model->CircuitCode, "R1(R2C1)");
    EXPECT_FALSE(model->FitData().Available);
    EXPECT_EQ(model->View, ImpView::ZPhi);
}

TEST_F(ImpFittingModelTest, TemplatesSetEquationCodeAndParameters) {
    struct Case {
        std::int32_t index;
        const char* equation;
        const char* code;
        std::vector<std::string> names;
    };
    // In the equation + means series and * parallel, while in the circuit code round brackets
    // enclose parallel and square brackets series parts. The names follow the parameter order of
    // the model, not that of the equation: template 1 reads C1*R1 but lists R1 first. A Q element
    // brings a second parameter N.
    const Case cases[] = {
        {0, "R1+C1", "R1C1", {"R1", "C1"}},
        {1, "C1*R1", "(C1R1)", {"R1", "C1"}},
        {2, "R1+Q1", "R1Q1", {"R1", "Q1", "N1"}},
        {3, "Q1*R1", "(Q1R1)", {"R1", "Q1", "N1"}},
        {4, "R1+R2*C1", "R1(R2C1)", {"R1", "R2", "C1"}},
        {5, "R1+R2*Q1", "R1(R2Q1)", {"R1", "R2", "Q1", "N1"}},
        {6, "R1+C1*(W1+R2)", "R1(C1[W1R2])", {"R1", "R2", "C1", "W1"}},
        {7, "R1+Q1*(W1+R2)", "R1(Q1[W1R2])", {"R1", "R2", "W1", "Q1", "N1"}},
        {8, "R1+L1", "R1L1", {"R1", "L1"}},
        {9, "R1*L1", "(R1L1)", {"R1", "L1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        model->ChooseTemplate(c.index);
        EXPECT_EQ(model->EquationText, c.equation);
        EXPECT_EQ(model->CircuitCode, c.code);
        EXPECT_EQ(model->FitData().Equation(), c.equation);
        EXPECT_EQ(Names(model->FitData()), c.names);
        // RebuildIndex comes before the lookups by name, here and wherever this file reads a
        // stored set.
        model->Set().RebuildIndex();
        EXPECT_EQ(model->Set().ParamByName("Equation").Working.Text, c.equation);
        EXPECT_EQ(model->Set().ParamByName("Fit.Par[1]").Working.Text, c.names.front());
    }
    // After Accept the cells show element names, while drawing only letters.
    EXPECT_EQ(model->CellCaption(1, 2), "R1");
    // The numbered names belong to an accepted circuit, so placing an element turns the captions
    // back to plain letters, even in cells that were not touched.
    model->Tool = sc_kind::kC;
    model->PlaceTool(0, 0);
    EXPECT_EQ(model->CellCaption(0, 0), "C");
    EXPECT_EQ(model->CellCaption(1, 2), "R");
}

TEST_F(ImpFittingModelTest, EditedCircuitCodePlacesNothingButStillAccepts) {
    model->ChooseTemplate(0);
    model->Tool = sc_kind::kL;
    model->PlaceTool(2, 2);
    // Index -1 chooses no template, so the circuit is taken from the drawing. The L in cell (2, 2)
    // continues the row of template 0 and adds + L1.
    model->ChooseTemplate(-1);
    EXPECT_EQ(model->EquationText, "R1+C1+L1");
}

TEST_F(ImpFittingModelTest, FitRangeFollowsTheFields) {
    equifit_test::FillLine(model->Measured(), equifit_test::ParallelRC(100, 1e-6), 1, 1e5, 10);
    struct Case {
        long double start;
        long double end;
        std::int32_t first;
        std::int32_t last;
    };
    // The fields hold floating-point numbers and are rounded before use, with halves going to the
    // even neighbour: 2.5 becomes 2 and 6.5 becomes 6. In the case 7..3 the start is pulled down
    // to the end, so a range never comes out empty or reversed.
    const Case cases[] = {
        {0, 0, 1, 10},     // 0 means the first and the last point
        {5, 20, 5, 10},    // an end beyond the data is the last point
        {7, 3, 3, 3},      // an end below the start uses the single point at the end
        {-2, -1, 1, 10},   // below 1 reads as 0
        {2.5, 6.5, 2, 6},  // rounded half to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        model->StartEdit = c.start;
        model->EndEdit = c.end;
        const ImpFittingModel::Range range = model->FitRange();
        EXPECT_EQ(range.start, c.first);
        EXPECT_EQ(range.end, c.last);
    }
}

TEST_F(ImpFittingModelTest, VisualRangeTakesThePointsInView) {
    equifit_test::FillLine(model->Measured(), equifit_test::ParallelRC(100, 1e-6), 1, 1e5, 10);
    model->VisualRange = true;
    // The callback is asked with point numbers counted from 1, like the rows of the measured line.
    model->PointInView = [](std::int32_t k) { return k >= 4 && k <= 6; };
    ImpFittingModel::Range range = model->FitRange();
    EXPECT_EQ(range.start, 4);
    EXPECT_EQ(range.end, 6);
    // The range found from the view is written back to the edit fields, replacing what they held.
    EXPECT_EQ(model->StartEdit, 4);
    EXPECT_EQ(model->EndEdit, 6);

    // None in view: start the last point, end the first, then start := end.
    model->PointInView = [](std::int32_t) { return false; };
    range = model->FitRange();
    EXPECT_EQ(range.start, 1);
    EXPECT_EQ(range.end, 1);
}

TEST_F(ImpFittingModelTest, SimulateFillsModelAndErrorsOverTheRange) {
    // A template starts with R 100 ohm and C 1 uF, the values used for the measured data below, so
    // the errors must vanish without any fit.
    model->ChooseTemplate(1);  // C1*R1 with R 100 ohm, C 1 uF
    equifit_test::FillLine(model->Measured(), equifit_test::ParallelRC(100, 1e-6), 10, 1e5, 8);
    model->StartEdit = 3;
    model->EndEdit = 5;
    model->Simulate();
    ASSERT_EQ(model->Simulated().Count(), 3);
    ASSERT_EQ(model->Errors().Count(), 3);
    for (std::int32_t r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        // Model and error lines hold just the range and count from 1, so their row 1 belongs to
        // measured point 3.
        const std::int32_t k = r + 2;
        EXPECT_EQ(model->Simulated().Get(3, r), model->Measured().Get(3, k));
        EXPECT_NEAR(double(model->Simulated().Get(1, r)), double(model->Measured().Get(1, k)),
                    1e-9);
        EXPECT_NEAR(double(model->Simulated().Get(2, r)), double(model->Measured().Get(2, k)),
                    1e-9);
        // The error line carries the frequency in column 1, unlike the measured and model lines,
        // which have it in column 3. Columns 2 and 3 hold the differences in magnitude and phase.
        EXPECT_EQ(model->Errors().Get(1, r), model->Measured().Get(3, k));
        EXPECT_NEAR(double(model->Errors().Get(2, r)), 0.0, 1e-12);
        EXPECT_NEAR(double(model->Errors().Get(3, r)), 0.0, 1e-9);
    }
}

TEST_F(ImpFittingModelTest, ExecuteFitsAndAcceptStoresInTheResult) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::RRC(50, 500, 2e-6), 1, 1e5);
    // SetData names the result that Accept later writes to, so it has to come before the fit.
    model->SetData(result);
    EXPECT_FALSE(model->Accept()) << "nothing is stored before a fit";
    EXPECT_EQ(result.AnalysisSet, nullptr);

    model->ChooseTemplate(4);
    // The fit has to travel from the template's default values to 50 ohm, 500 ohm and 2 uF, and
    // must reach them within 1e-4 of each value.
    EXPECT_TRUE(model->Execute());
    EXPECT_TRUE(model->FitData().Available);
    EXPECT_NEAR(model->FitData().Model.GetValueByName("R1"), 50, 50 * 1e-4);
    EXPECT_NEAR(model->FitData().Model.GetValueByName("R2"), 500, 500 * 1e-4);
    EXPECT_NEAR(model->FitData().Model.GetValueByName("C1"), 2e-6, 2e-6 * 1e-4);
    EXPECT_EQ(model->IterationText, std::to_string(model->FitData().Iterations));
    EXPECT_EQ(model->Simulated().Count(), result.Count());

    ASSERT_TRUE(model->Accept());
    // The result had no analysis set, so Accept creates one.
    ASSERT_NE(result.AnalysisSet, nullptr);
    Tanalysisparameters& stored = *result.AnalysisSet;
    stored.RebuildIndex();
    EXPECT_EQ(stored.ParamByName("Equation").Working.Text, "R1+R2*C1");
    EXPECT_NEAR(stored.ParamByName("Fit.Value[2]").Working.Value, 500, 500 * 1e-4);
    // The drawing of template 4: R (0, 2), R (1, 1), C (1, 3), wire (2, 2).
    EXPECT_EQ(stored.ParamByName("Circuit.Cell[11]").Working.IntValue, 1);
    EXPECT_EQ(stored.ParamByName("Circuit.Cell[7]").Working.IntValue, 1);
    EXPECT_EQ(stored.ParamByName("Circuit.Cell[17]").Working.IntValue, 2);
    EXPECT_EQ(stored.ParamByName("Circuit.Cell[13]").Working.IntValue, 9);
    EXPECT_EQ(result.Count(), 40) << "the data are not touched";
}

TEST_F(ImpFittingModelTest, SetDataShowsAStoredFitWithItsDrawing) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::ParallelRC(1000, 1e-7), 1, 1e5, 12);
    auto set = std::make_unique<Timpedanceanalysisparameters>();
    TimpFitdata fit;
    fit.SetEquation("R1+C1");
    fit.SetValue(1, 5);
    fit.SetValue(2, 2e-6);
    set->RebuildIndex();
    // Equation and values are stored separately from the drawing, so a complete stored fit needs
    // both WriteToSet and StoreCircuit.
    fit.WriteToSet(*set);
    Tece_grid drawing;
    drawing.SetCellKind(0, 2, sc_kind::kR);
    drawing.SetCellKind(1, 2, sc_kind::kC);
    drawing.StoreCircuit(*set);
    result.AnalysisSet = std::move(set);

    model->SetData(result);
    EXPECT_EQ(model->Result(), &result);
    EXPECT_EQ(model->Measured().Count(), 12);
    EXPECT_EQ(model->EquationText, "R1+C1");
    // The circuit code was not stored by the calls above as text; it follows from the two drawn
    // cells.
    EXPECT_EQ(model->CircuitCode, "R1C1");
    EXPECT_EQ(model->FitData().GetValue(1), 5);
    EXPECT_EQ(model->CellCaption(1, 2), "C1");
    // Loading a stored fit does not count as fitting, so Available stays false although the values
    // are in place.
    EXPECT_FALSE(model->FitData().Available);
    // SetData simulates on its own, over all 12 points.
    EXPECT_EQ(model->Simulated().Count(), 12);
}

// The data are replaced even though there is no stored fit to load.
TEST_F(ImpFittingModelTest, SetDataWithoutAnAnalysisSetKeepsTheDefaultModel) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::ParallelRC(1000, 1e-7), 1, 1e5, 12);
    model->SetData(result);
    EXPECT_EQ(model->Measured().Count(), 12);
    EXPECT_EQ(model->FitData().Equation(), "R1+R2*C1");
}

TEST_F(ImpFittingModelTest, AStoredFitThatDoesNotReadKeepsTheDefaultsAndSaysSo) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::ParallelRC(1000, 1e-7), 1, 1e5, 12);
    result.AnalysisSet = std::make_unique<Timpedanceanalysisparameters>();
    result.AnalysisSet->RebuildIndex();
    std::string tooLong = "R1";
    // The loop extends the equation to 33 resistors, which is more than the model takes when it
    // reads the set.
    for (int i = 2; i <= 33; ++i) tooLong += "+R" + std::to_string(i);
    result.AnalysisSet->ParamByName("Equation").Working.Text = tooLong;
    std::vector<std::string> problems;
    // The handler has to be in place before SetData, which reports the trouble through it instead
    // of raising. The measured data are taken over all the same.
    model->OnProblem = [&](std::string_view m) { problems.emplace_back(m); };

    model->SetData(result);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], testing::StartsWith("The result's stored fit cannot be read ("));
    EXPECT_EQ(model->FitData().Equation(), "R1+R2*C1");
    EXPECT_EQ(model->Measured().Count(), 12);
}

TEST_F(ImpFittingModelTest, StopEndsTheFitAfterItsStep) {
    equifit_test::FillLine(model->Measured(), equifit_test::RRC(50, 500, 2e-6), 1, 1e5);
    int steps = 0;
    // Stop is called from inside the progress callback, while the fit is still running. The
    // current step is completed, so the callback runs once and Execute returns false.
    model->OnProgress = [&] {
        ++steps;
        EXPECT_TRUE(model->Running());
        model->Stop();
    };
    EXPECT_FALSE(model->Execute());
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(fitter.Stopped());
    EXPECT_FALSE(model->Running());
    // The iteration count is shown for a stopped fit too.
    EXPECT_EQ(model->IterationText, std::to_string(model->FitData().Iterations));
}

TEST_F(ImpFittingModelTest, StartValuesComeFromTheCircuitCode) {
    equifit_test::FillLine(model->Measured(), equifit_test::ParallelRC(1024, 2e-8), 100, 1e6);
    model->ChooseTemplate(1);
    // The estimate is read off the measured curve according to the circuit code, and needs to be
    // within just 1 %, as it merely gives the fit a start.
    ASSERT_TRUE(model->CalcStartValues());
    EXPECT_NEAR(model->FitData().Model.GetValueByName("R1"), 1024, 1024 * 0.01);
    EXPECT_NEAR(model->FitData().Model.GetValueByName("C1"), 2e-8, 2e-8 * 0.01);

    // Equation and code are set by hand here and take effect with Apply.
    model->EquationText = "R1+C1*(W1+R2)";
    model->CircuitCode = "R([RW]C)";  // no estimate for this code
    model->Apply();
    EXPECT_FALSE(model->CalcStartValues());
    // A failed estimate leaves the default of 100 in place, and nothing of the 1024 found for the
    // template before remains.
    EXPECT_EQ(model->FitData().Model.GetValueByName("R1"), 100);
}

// Apply raises but keeps the unreadable text as the equation, so a later Simulate meets the same
// error. Callers must be ready for the exception at both places.
TEST_F(ImpFittingModelTest, ABadEquationRaisesWhenSimulatedAndTheModelStays) {
    model->EquationText = "R1+*C1";
    EXPECT_THROW(model->Apply(), EparserError);
    EXPECT_EQ(model->FitData().Equation(), "R1+*C1");
    EXPECT_THROW(model->Simulate(), EparserError);
}

TEST_F(ImpFittingModelTest, DataTablesAndTheirCopyText) {
    TZtLine& m = model->Measured();
    // The default model has already filled the line with 100 points, which must go first. Append
    // takes Z1, Z2 and frequency, whereas the tables show the frequency first.
    m.SetCount(0);
    m.Append(3, -4, 10);
    m.Append(1, 0, 1000);
    const auto z = model->Table(ImpTable::Z1Z2);
    ASSERT_EQ(z.size(), 3u);
    EXPECT_THAT(z[0], ElementsAre("index", "Freq /Hz", " Z1 /ohm", " Z2 /ohm"));
    EXPECT_THAT(z[1], ElementsAre("1", "1.000000E+01", "3.000000E+00", "-4.000000E+00"));
    const auto polar = model->Table(ImpTable::PhiZ);
    EXPECT_THAT(polar[0], ElementsAre("index", "Freq /Hz", "|Z| /ohm", "phase /degrees"));
    // For 3 - 4j the magnitude is 5 and the phase atan2(-4, 3) = -53.1301 degrees.
    EXPECT_THAT(polar[1], ElementsAre("1", "1.000000E+01", "5.000000E+00", "-5.313010E+01"));
    EXPECT_THAT(polar[2], ElementsAre("2", "1.000000E+03", "1.000000E+00", "0.000000E+00"));
    EXPECT_THAT(model->Table(ImpTable::PhiZModel)[0],
                ElementsAre("index", "Freq /Hz", "|Z|-model /ohm", "phase-model /degrees"));
    EXPECT_THAT(model->Table(ImpTable::Z1Z2Model)[0],
                ElementsAre("index", "Freq /Hz", " Z1-model /ohm", " Z2-model /ohm"));
    // Cells are joined by tabs and rows by a carriage return, with none after the last row. An
    // empty cell still gets its tab, so the columns stay aligned when pasted.
    EXPECT_EQ(GridCopyText({{"a", "b"}, {"1", ""}}), "a\tb\r1\t");
    EXPECT_EQ(GridCopyText({}), "");
}

TEST_F(ImpFittingModelTest, ViewsSetAxesAndStyle) {
    struct Case {
        ImpView view;
        const char* x;
        const char* y;
        const char* z;
        ttransform yTransform;
        std::int32_t style;
        bool planar;
    };
    // The two planar views plot one part of a complex number against the other, so they need equal
    // scales on both axes to keep the shape of the arcs. The views over frequency do without this
    // and use graph style 3.
    const Case cases[] = {
        {ImpView::ZPhi, "10log(frequency) /Hz", "10log|Z| /ohm", "-phase /degrees",
         ttransform::_logZ, 3, false},
        {ImpView::RsCs, "10log(frequency) /Hz", "Rs /ohm", "Cs /F", ttransform::_Rs, 3, false},
        {ImpView::Z1Z2, "Z'", "-Z''", "10log(frequency) /Hz", ttransform::_Z2c, 0, true},
        {ImpView::Y1Y2, "Y'", "-Y''", "10log(frequency) /Hz", ttransform::_Y2c, 0, true},
        {ImpView::Errors, "10log(frequency) /Hz", "10log|Ztheor|-10log|Zmeas| /ohm",
         "phi_theor-phi_meas /degrees", ttransform::_linear, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + std::string(" ") + c.y);
        const ImpViewSetup s = ViewSetup(c.view);
        EXPECT_EQ(s.graph.x.title, c.x);
        EXPECT_EQ(s.graph.y.title, c.y);
        EXPECT_EQ(s.graph.z.title, c.z);
        EXPECT_EQ(s.graph.y.transform, c.yTransform);
        EXPECT_EQ(s.graphStyle, c.style);
        EXPECT_EQ(s.xyEqualScale, c.planar);
        EXPECT_EQ(s.styleButtonsOn, c.planar);
        EXPECT_EQ(s.errorContainer, c.view == ImpView::Errors);
    }
    // The errors view shares its x title with the other frequency views but uses another
    // transform, which goes with the frequency being in column 1 of the error line and in column 3
    // of the measured one.
    EXPECT_EQ(ViewSetup(ImpView::Errors).graph.x.transform, ttransform::_log10);
    EXPECT_EQ(ViewSetup(ImpView::ZPhi).graph.x.transform, ttransform::_logfreq);
}

}  // namespace
