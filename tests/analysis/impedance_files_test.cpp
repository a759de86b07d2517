/*
 * Checks how impedance points and fit results travel between memory and files, and the arithmetic
 * done on measured lines. The tests put exact bytes or literal text in front of the parser,
 * importer or loader, then compare the points, the model and the error text with fixed values. In
 * memory a point is real part, imaginary part, frequency, while a ZPlot row starts with the
 * frequency and carries the two parts in fields five and six. Several tests also pin down what a
 * failed call leaves behind, so a change in the order of parsing and storing can break them.
 */
#include "analysis/impedance_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "data/kxresultfiles_result.h"
#include "platform/errors.h"
#include "tests/analysis/equifit_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using equifit_test::EquifitTest;
using testing::StrEq;
using testing::ThrowsMessage;

// GoogleTest builds a new fixture for each test, so a model changed by one test, or a file written
// by it, does not reach the next. The model, fitter and options used below are inherited from
// EquifitTest.
class ImpedanceFilesTest : public EquifitTest {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto path = dir.Path() / name;
        WriteBytes(path, bytes);
        return path;
    }
    // The points of a result as text, so that "unchanged" compares every value exactly.
    static std::string Rows(const TZtLine& line) {
        std::string text;
        // Rows and columns both count from 1. Column 1 is the real part, 2 the imaginary part and
        // 3 the frequency, so the frequency is compared too.
        for (std::int32_t k = 1; k <= line.Count(); ++k)
            for (std::int32_t c = 1; c <= 3; ++c)
                text += std::to_string(static_cast<double>(line.Get(c, k))) + ";";
        return text;
    }

    TempDir dir;
};

TEST_F(ImpedanceFilesTest, ExportWritesTheZPlotLayoutByteForByte) {
    TZtLine line;
    // Append takes real, imaginary, frequency, so 0.5 here becomes the first field of its row in
    // the file. The second point's 12.345678 has eight digits and must come out as 1.234568E+01,
    // rounded to seven.
    line.Append(1000, -2.5, 0.5);
    line.Append(12.345678, 0, 2.5);
    const auto path = dir.Path() / "cell.z";
    ExportZPlot(path, line);
    // The date, time and path in the header are constant text: an exporter that wrote the current
    // time would fail this comparison. Line ends are CR LF throughout, including after the last
    // row.
    const std::string expected =
        "\"ZPlotW Data File: Version 2.6\"\r\n"
        "\"Modified Data\"\r\n"
        "\"Sweep Frequency: Control Voltage\"\r\n"
        "\"Date: 2-16-2005     Time: 15:39:3\r\n"
        "\"\"\r\n"
        "\"\"\r\n"
        "\"c:\\data\\lopende meting\\aiii192 7.z\"\r\n"
        "\"Frequency\"\r\n"
        "0,3,0,1,0,2\r\n"  // 0.5 and 2.5 round half to even
        "2\r\n"
        "\"  Freq(Hz)    Ampl     Bias   Time(Sec)   Z'(a)    Z''(b)    GD   Err   Range\"\r\n"
        "5.000000E-01, 3.0000E-02, 2.9270E-01, 2.680000E+00, 1.000000E+03, -2.500000E+00, "
        "0.0000E+00, 0, 5\r\n"
        "2.500000E+00, 3.0000E-02, 2.9270E-01, 2.680000E+00, 1.234568E+01, 0.000000E+00, "
        "0.0000E+00, 0, 5\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(ImpedanceFilesTest, AnEmptyLineExportsNoFile) {
    const auto path = dir.Path() / "empty.z";
    TZtLine empty;
    // The refusal must also leave no file behind, which the existence check after it confirms.
    EXPECT_THAT(
        [&] { ExportZPlot(path, empty); },
        ThrowsMessage<std::invalid_argument>(StrEq("nothing was written to " + path.string() +
                                                   ": there are no measured points to save")));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ImpedanceFilesTest, ReadsTheOutsideProgramsLayout) {
    // Text before the end marker is skipped even when it contains a comma. After it, blanks around
    // a field are dropped, an empty line is passed over and a tenth field is ignored. The first
    // row gives frequency 1000.5 from field one, and 11.5 and -2.25 from fields five and six.
    const ZPlotData data = ParseZPlotText(
        "\"ZPlot data\"\r\nsome comment, with a comma\r\nEND COMMENTS\r\n"
        " 1000.5 , 0.01, 0.2 , 3, 11.5 , -2.25 , 0, 0, 5\r\n"
        "\r\n"
        "10,0.01,0.2,3,12,-20,0,0,5,extra\r\n");
    ASSERT_FALSE(data.error);
    // Stops the test here if the count is wrong, because the checks below index into the vector.
    ASSERT_EQ(data.points.size(), 2u);
    EXPECT_EQ(data.points[0].frequency, 1000.5L);
    EXPECT_EQ(data.points[0].re, 11.5L);
    EXPECT_EQ(data.points[0].im, -2.25L);
    EXPECT_EQ(data.points[1].frequency, 10);
    EXPECT_EQ(data.points[1].im, -20);
}

TEST_F(ImpedanceFilesTest, WhereTheDataStart) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t points;
    };
    // The marker is matched in any letter case, and so is the column header. With neither present,
    // data start at the first line. In the first case "not data" would be a conversion error if
    // the column header had already started the data.
    const Case cases[] = {
        // A column header before "End Comments" does not start the data.
        {"header then end comments",
         "\"  Freq(Hz)    Ampl     Bias   Time(Sec)   Z'(a)    Z''(b)    GD   Err   Range\"\n"
         "not data\nEnd Comments\n1,2,3,4,5,6,7\n",
         1},
        {"header alone",
         "title\n\"  FREQ(HZ)    Ampl     Bias   Time(Sec)   Z'(a)    Z''(b)    GD   Err   "
         "Range\"\n"
         "1,2,3,4,5,6,7\n2,2,3,4,5,6,7\n",
         2},
        {"no marker", "1,2,3,4,5,6,7\n", 1},
        {"header only", "end comments\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZPlotData data = ParseZPlotText(c.text);
        EXPECT_FALSE(data.error);
        EXPECT_EQ(data.points.size(), c.points);
    }
}

TEST_F(ImpedanceFilesTest, TabLineOfSixFieldsKeepsItsLastDigit) {
    // The sixth field is the last one here, with no tab after it, so it must run to the end of the
    // line: cutting one character too many would give -6.2.
    const ZPlotData data = ParseZPlotText("End Comments\n100\t1\t2\t3\t4.5\t-6.25\n");
    ASSERT_FALSE(data.error);
    ASSERT_EQ(data.points.size(), 1u);
    EXPECT_EQ(data.points[0].im, -6.25L);
}

TEST_F(ImpedanceFilesTest, FieldsThatAreNoNumbersNameThemselves) {
    struct Case {
        const char* line;
        const char* message;
    };
    // A comma row needs a separator after its sixth field, so six values with five commas report
    // an empty field, although six tab-separated values are accepted. Fields two to four never
    // reach a point, yet they must still be numbers.
    const Case cases[] = {
        {"1,2,3,4,5,6", "'' is not a valid floating point value"},  // five commas
        {"1,x,3,4,5,6,7", "'x' is not a valid floating point value"},
        {"1,2,3e,4,5,6,7", "'3e' is not a valid floating point value"},
        {"1,2,3,,5,6,7", "'' is not a valid floating point value"},
        {"1\t2\t3\t4\t5\tz", "'z' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The good row in front shows that the parser keeps what it read before the bad row and
        // reports the failure in the error member instead of throwing.
        const ZPlotData data = ParseZPlotText(std::string("1,1,1,1,1,1,1\n") + c.line + "\n");
        EXPECT_EQ(data.points.size(), 1u);
        ASSERT_TRUE(data.error);
        EXPECT_EQ(*data.error, c.message);
    }
}

TEST_F(ImpedanceFilesTest, ImportReplacesTheResultsFirstPointsAndKeepsTheLaterOnes) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::ParallelRC(100, 1e-6), 1, 1e4, 5);
    for (std::int32_t k = 1; k <= 5; ++k) result.OscLines.GetLine(k)->Append(k, 0, 0);
    // Holds rows 4 and 5 before the import, which is why the index is k - 4. The three-row file
    // must not touch them.
    long double later[2][3];
    for (std::int32_t k = 4; k <= 5; ++k)
        for (std::int32_t c = 1; c <= 3; ++c) later[k - 4][c - 1] = result.Get(c, k);
    // The model works on this very object: the import below is checked by reading result again.
    model->SetData(result);
    const auto path = Write("three.z",
                            "End Comments\r\n1,0,0,0,10,-1,0,0,5\r\n2,0,0,0,20,-2,0,0,5\r\n"
                            "3,0,0,0,30,-3,0,0,5\r\n");
    EXPECT_EQ(ImportZPlot(path, *model), 3);
    ASSERT_EQ(result.Count(), 5);
    EXPECT_EQ(result.OscLines.Count(), 5);
    EXPECT_EQ(result.Get(1, 3), 30);
    EXPECT_EQ(result.Get(2, 3), -3);
    EXPECT_EQ(result.Get(3, 3), 3);
    for (std::int32_t k = 4; k <= 5; ++k)
        for (std::int32_t c = 1; c <= 3; ++c) EXPECT_EQ(result.Get(c, k), later[k - 4][c - 1]);
    // The two lines differ on purpose after a short import: Measured has just the three rows from
    // the file, while the result still has five.
    EXPECT_EQ(model->Measured().Count(), 3);

    // A longer file makes the result grow.
    std::string longer = "End Comments\r\n";
    for (int k = 1; k <= 7; ++k) longer += std::to_string(k) + ",0,0,0,1,-1,0,0,5\r\n";
    EXPECT_EQ(ImportZPlot(Write("seven.z", longer), *model), 7);
    EXPECT_EQ(result.Count(), 7);
    EXPECT_EQ(result.Get(3, 7), 7);
}

TEST_F(ImpedanceFilesTest, AFileWithoutPointsOrWithABadLineLeavesTheResult) {
    TD_result result;
    equifit_test::FillLine(result, equifit_test::ParallelRC(100, 1e-6), 1, 1e4, 5);
    model->SetData(result);
    const std::string before = Rows(result);

    // No points is not an error: the import returns 0 and leaves both the result and the measured
    // line with their five rows.
    EXPECT_EQ(ImportZPlot(Write("empty.z", "End Comments\r\n\r\n"), *model), 0);
    EXPECT_EQ(Rows(result), before);
    EXPECT_EQ(model->Measured().Count(), 5);

    // The fifth field of the second row ends in the letter O, not a zero, so the first row parses
    // and the second fails.
    const auto bad =
        Write("bad.z", "End Comments\r\n1,0,0,0,10,-1,0,0,5\r\n2,0,0,0,2O,-2,0,0,5\r\n");
    EXPECT_THAT(
        [&] { ImportZPlot(bad, *model); },
        ThrowsMessage<platform::ConvertError>(StrEq("'2O' is not a valid floating point value")));
    EXPECT_EQ(Rows(result), before);
    ASSERT_EQ(model->Measured().Count(), 1) << "the points read before the bad line stay";
    EXPECT_EQ(model->Measured().Get(1, 1), 10);
}

TEST_F(ImpedanceFilesTest, ExportAndImportAgreeToSevenDigits) {
    TZtLine line;
    equifit_test::FillLine(line, equifit_test::RRC(12.3456789, 987.654321, 3.3e-6), 0.1, 1e6, 25);
    const auto path = dir.Path() / "round.z";
    ExportZPlot(path, line);
    ImportZPlot(path, *model);
    ASSERT_EQ(model->Measured().Count(), 25);
    for (std::int32_t k = 1; k <= 25; ++k) {
        SCOPED_TRACE(k);
        for (std::int32_t c = 1; c <= 3; ++c) {
            const double expected = static_cast<double>(line.Get(c, k));
            // The file keeps six decimals after a leading digit from 1 to 9. Rounding is off by at
            // most half a unit of the last decimal, 5e-7, relative to a leading part of at least
            // 1, hence this bound.
            EXPECT_NEAR(static_cast<double>(model->Measured().Get(c, k)), expected,
                        std::abs(expected) * 5e-7);  // 7 significant digits
        }
    }
}

TEST_F(ImpedanceFilesTest, FitResultsRoundTrip) {
    model->ChooseTemplate(6);
    // The value is set on the fit data directly, so FitDataToSet follows before the save. A
    // distinctive 321.5 shows that the parameter value, not just the circuit, survives the file.
    model->FitData().Model.SetValueByName("W1", 321.5);
    model->FitDataToSet();
    const auto path = dir.Path() / "fit.kfr";
    SaveFitResult(path, *model);

    // A second model with no template chosen, so the equation, code and drawing checked below have
    // to come from the file.
    ImpFittingModel other(fitter, options, nullptr);
    LoadFitResult(path, other);
    EXPECT_EQ(other.FitData().Equation(), "R1+C1*(W1+R2)");
    EXPECT_EQ(other.FitData().Model.GetValueByName("W1"), 321.5);
    // Loading restores the parameters but does not mark a fit as available.
    EXPECT_FALSE(other.FitData().Available);
    EXPECT_EQ(other.EquationText, "R1+C1*(W1+R2)");
    EXPECT_EQ(other.CircuitCode, "R1(C1[W1R2])");
    for (std::int32_t c = 0; c < kGridSize; ++c)
        for (std::int32_t r = 0; r < kGridSize; ++r)
            EXPECT_EQ(other.Grid().CellCode(c, r), model->Grid().CellCode(c, r));
}

TEST_F(ImpedanceFilesTest, ABadFitResultChangesNothing) {
    model->ChooseTemplate(0);
    const auto path = Write("bad.kfr", "this is no\r\nfit result\r\n");
    // Only the start of the message is fixed; what follows the path is left open.
    EXPECT_THAT([&] { LoadFitResult(path, *model); },
                ThrowsMessage<std::runtime_error>(
                    testing::StartsWith("cannot load the fit result " + path.string() + ": ")));
    EXPECT_EQ(model->FitData().Equation(), "R1+C1");
    EXPECT_EQ(model->EquationText, "R1+C1");
    EXPECT_EQ(model->Grid().CellCode(1, 2), 2);
    // The stored set is checked besides the fit data and the equation text, since a load that
    // stopped halfway could have changed just one of them.
    model->Set().RebuildIndex();
    EXPECT_EQ(model->Set().ParamByName("Equation").Working.Text, "R1+C1");
}

// A drawing has 25 cells. A hand-edited file with another row count in its "Circuit" list
// would load, and then be saved with the count reset to 25 but every row kept, a file the
// program refuses: it is refused at once instead, and the window keeps what it had.
TEST_F(ImpedanceFilesTest, AFitResultWithOtherThanTwentyFiveCircuitRowsIsRefused) {
    model->ChooseTemplate(6);
    const auto saved = dir.Path() / "fit.kfr";
    SaveFitResult(saved, *model);
    const std::string text = ReadBytes(saved);
    const std::string lastCell = "Circuit.Cell[25]=";
    // Offset just past the line of cell 25; the 2 steps over its CR LF. Extra rows go in here, and
    // the row to remove ends here.
    const std::size_t afterCells = text.find("\r\n", text.find(lastCell)) + 2;
    ASSERT_NE(text.find("Circuit=25\r\n"), std::string::npos);
    // Switches to a circuit other than the saved one, so a load that got through would show as a
    // changed equation.
    model->ChooseTemplate(0);

    struct Case {
        const char* name;
        std::int32_t rows;
    };
    for (const Case c : {Case{"one row short", 24}, Case{"two rows over", 27}}) {
        SCOPED_TRACE(c.name);
        std::string edited = text.substr(0, afterCells);
        for (std::int32_t k = 26; k <= c.rows; ++k)
            edited += "Circuit.Cell[" + std::to_string(k) + "]=0\r\n";
        // For 24 rows the loop above adds nothing and the line of cell 25 is cut. For 27 rows the
        // loop adds cells 26 and 27.
        if (c.rows < 25) edited.erase(edited.find(lastCell), afterCells - edited.find(lastCell));
        edited += text.substr(afterCells);
        // The 10 is the length of "Circuit=25". The count is made to agree with the rows, so the
        // file is consistent in itself and only the rule of 25 cells can refuse it.
        edited.replace(edited.find("Circuit=25"), 10, "Circuit=" + std::to_string(c.rows));
        const auto path = Write(std::string(c.name) + ".kfr", edited);

        EXPECT_THAT([&] { LoadFitResult(path, *model); },
                    ThrowsMessage<std::runtime_error>(
                        StrEq("cannot load the fit result " + path.string() +
                              ": its \"Circuit\" list has " + std::to_string(c.rows) +
                              " rows, not the 25 cells of a drawing (choose a file saved as a fit "
                              "result)")));
        EXPECT_EQ(model->FitData().Equation(), "R1+C1");
        EXPECT_EQ(model->EquationText, "R1+C1");
    }
}

TEST_F(ImpedanceFilesTest, MeasuredLineOperations) {
    TZtLine measured;
    measured.Append(3, 4, 1);
    measured.Append(2, 0, 2);
    TZtLine simulated;
    simulated.Append(1, 1, 1);
    simulated.Append(1, 0, 2);

    TZtLine swapped;
    // Assign copies the points, so measured keeps its values for the cases that follow.
    swapped.Assign(measured);
    SwapZForY(swapped);
    // Both parts are divided by the squared magnitude, 3*3 + 4*4 = 25, giving 0.12 and 0.16. The
    // second part keeps its sign and the frequency stays as it was.
    EXPECT_NEAR(double(swapped.Get(1, 1)), 0.12, 1e-15);
    EXPECT_NEAR(double(swapped.Get(2, 1)), 0.16, 1e-15);
    EXPECT_EQ(swapped.Get(3, 1), 1);

    TZtLine series;
    series.Assign(measured);
    SubtractSeries(series, simulated);
    // Plain subtraction by parts: 3 - 1 = 2 and 4 - 1 = 3 in the first row, 2 - 1 = 1 in the
    // second.
    EXPECT_EQ(series.Get(1, 1), 2);
    EXPECT_EQ(series.Get(2, 1), 3);
    EXPECT_EQ(series.Get(1, 2), 1);

    // 2 ohm is 1 ohm in parallel with -2 ohm: 1/2 - 1/1 = -1/2.
    TZtLine parallel;
    parallel.Assign(measured);
    SubtractParallel(parallel, simulated);
    EXPECT_NEAR(double(parallel.Get(1, 2)), -2, 1e-15);
    EXPECT_NEAR(double(parallel.Get(2, 2)), 0, 1e-15);

    // Rows pair by number: a missing simulated row stops with the rows before it changed.
    TZtLine shortSimulated;
    shortSimulated.Append(1, 1, 1);
    TZtLine partial;
    partial.Assign(measured);
    EXPECT_THROW(SubtractSeries(partial, shortSimulated), std::exception);
    EXPECT_EQ(partial.Get(1, 1), 2);
    // Still the original 2; a subtraction would have made it 1.
    EXPECT_EQ(partial.Get(1, 2), 2);
}

}  // namespace
