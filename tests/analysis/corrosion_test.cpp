#include "analysis/corrosion.h"

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "tests/analysis/data/corrosion_reference.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/relative_test_support.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

using analysis_test::MakeLine;
using platform::Message;
using platform::MessageKind;

const Message kFailure{MessageKind::Error, kCorrosionFailureText};

// A result's option set whose "Corrosion" switch carries the analysis set, and the analysis
// bound to it.
class CorrosionTest : public parameter_test::ProgramStateTest {
protected:
    void SetUp() override {
        InstallParameterSetFactories(ProgramParameterFramework());
        options_ = std::make_unique<Toptionresults>();
        options_->RebuildIndex();
        Set().RebuildIndex();
    }

    Tmethodparameter& Switch() { return options_->ParamByName("Corrosion"); }
    Tmethodparameters& Set() { return *Switch().ChildSet; }
    Tmethodparameter& Result(const char* key) {
        return Set().ParamByName(std::string("Corrosion results.") + key);
    }
    double Stored(const char* key) { return Result(key).Working.Value; }

    void Bind(const TZtLine& curve) { analysis_.SetData(curve, &Switch(), nullptr); }

    std::vector<int> MarkerRows() {
        std::vector<int> rows;
        for (int k = 1; k <= analysis_.MarkersRequired(); ++k)
            rows.push_back(analysis_.MarkerRow(k));
        return rows;
    }

    std::unique_ptr<Toptionresults> options_;
    platform::RecordingMessageSink sink_;
    CorrosionAnalysis analysis_{sink_};
};

std::unique_ptr<TZtLine> Curve(const corrosion_reference::Curve& c) { return MakeLine(c.e, c.i); }

// Straight line I = (E - e0) / r over rows E = start + step * k; changes sign at e0.
std::unique_ptr<TZtLine> Ramp(int n, long double start, long double step, long double e0) {
    std::vector<long double> e, i;
    for (int k = 0; k < n; ++k) {
        e.push_back(start + step * k);
        i.push_back((e.back() - e0) / 100.0L);
    }
    return MakeLine(e, i);
}

TEST(CorrosionRate, WorkedRowInMillimetresAndMilsPerYear) {
    CorrosionConstants constants;  // 27.92 g, 7.9 g/cm^3, 12.566 cm^2
    // 3272 * 1e-6 * 27.92 / (7.9 * 12.566) worked by hand, given to 5 digits.
    KELVO_EXPECT_RELATIVE(CorrosionRate(1e-6L, constants, false), 9.2025e-4L, 5e-5L);
    KELVO_EXPECT_RELATIVE(CorrosionRate(1e-6L, constants, true), 3.6230e-2L, 5e-5L);
    constants.area = 0;
    EXPECT_THROW(CorrosionRate(1e-6L, constants, false), DivisionByZeroError);
}

TEST_F(CorrosionTest, SlopeAndTafelEqualPolyfitOverTheMarkerRows) {
    for (const corrosion_reference::Curve& c : corrosion_reference::kCurves) {
        SCOPED_TRACE(c.name);
        const auto curve = Curve(c);
        Bind(*curve);
        analysis_.Constants.ba = c.truth.ba;
        analysis_.Constants.bc = c.truth.bc;

        analysis_.StartAnalysis(CorrosionMode::Slope, true, false);
        EXPECT_THAT(MarkerRows(), testing::ElementsAreArray(c.slopeRows));
        // polyfit works in double: its lines agree with ours to about 1e-12.
        KELVO_EXPECT_RELATIVE(Stored("Slope_Ecorr"), c.slopeEcorr, 1e-9L);
        KELVO_EXPECT_RELATIVE(Stored("Slope_Rp"), c.slopeRp, 1e-9L);
        EXPECT_EQ(analysis_.ResultTable()[2][1],
                  platform::FloatToStrF(c.slopeIcorr, platform::FloatFormat::General, 4, 2));

        analysis_.StartAnalysis(CorrosionMode::Tafel, true, false);
        EXPECT_THAT(MarkerRows(), testing::ElementsAreArray(c.tafelRows));
        KELVO_EXPECT_RELATIVE(Stored("Tafel_Ecorr"), c.tafel.ecorr, 1e-9L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_Icorr"), c.tafel.icorr, 1e-8L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_ba"), c.tafel.ba, 1e-9L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_bc"), c.tafel.bc, 1e-9L);
        // Falling scans measure the anodic branch first; its slope is still ba. Straight lines
        // over a Butler-Volmer curve come within a few per cent of the true slopes.
        KELVO_EXPECT_RELATIVE(Stored("Tafel_ba"), c.truth.ba, 0.05L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_bc"), c.truth.bc, 0.05L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_Rp"), c.tafel.rp, 1e-8L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_Idcorr"), c.tafel.icorr / analysis_.Constants.area,
                              1e-8L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_crate"),
                              CorrosionRate(c.tafel.icorr, analysis_.Constants, false), 1e-8L);
        EXPECT_EQ(analysis_.StatusText(), "Tafel Analysis");
    }
    EXPECT_TRUE(sink_.Messages().empty());
}

// Noise-free curves give back their generating values; noisy ones the least-squares optimum
// of scipy. Falling scans are part of the set: read from the wrong branch they gave a wrong
// Ecorr and Icorr without an error.
TEST_F(CorrosionTest, ModelFitRecoversTheCurvesLinearAndLogarithmic) {
    for (const bool logarithmic : {false, true}) {
        for (const corrosion_reference::Curve& c : corrosion_reference::kCurves) {
            SCOPED_TRACE(std::string(c.name) + (logarithmic ? " log" : " linear"));
            const auto curve = Curve(c);
            Bind(*curve);
            analysis_.LogarithmicFitChecked = logarithmic;
            analysis_.StartAnalysis(CorrosionMode::Model, true, false);
            ASSERT_TRUE(sink_.Messages().empty());
            EXPECT_THAT(MarkerRows(), testing::ElementsAreArray(c.modelRows));
            const corrosion_reference::Figures& expected =
                c.noisy ? (logarithmic ? c.modelLog : c.modelLinear) : c.truth;
            // Noise-free: the fit must reach the generating values; noisy: two optimisers on
            // the same sum of squares agree to a few digits less.
            const long double tolerance = c.noisy ? 1e-4L : 1e-6L;
            KELVO_EXPECT_RELATIVE(Stored("Model_Ecorr"), expected.ecorr, tolerance);
            KELVO_EXPECT_RELATIVE(Stored("Model_Icorr"), expected.icorr, tolerance);
            KELVO_EXPECT_RELATIVE(Stored("Model_ba"), expected.ba, tolerance);
            KELVO_EXPECT_RELATIVE(Stored("Model_bc"), expected.bc, tolerance);
            KELVO_EXPECT_RELATIVE(Stored("Model_Rp"), expected.rp, tolerance);
            EXPECT_EQ(analysis_.StatusText(), "Numerical Analysis with corrosion model");
        }
    }
}

TEST_F(CorrosionTest, AutomaticMarkersFollowTheZeroCrossing) {
    struct Case {
        const char* name;
        CorrosionMode mode;
        long double e0;  // where the current changes sign
        std::vector<int> rows;
    };
    // 40 rows from -0.2 V in 10 mV steps: row k lies at -0.2 + 0.01 (k - 1).
    const Case cases[] = {
        {"crossing mid-curve", CorrosionMode::Slope, 0.0049L, {14, 30}},
        {"crossing within 8 rows of the start", CorrosionMode::Slope, -0.1551L, {1, 14}},
        {"crossing within 8 rows of the end", CorrosionMode::Slope, 0.1449L, {28, 40}},
        {"no sign change: i = n", CorrosionMode::Slope, 1.0L, {32, 40}},
        {"no sign change, Tafel", CorrosionMode::Tafel, 1.0L, {10, 26, 40, 40}},
        {"Tafel", CorrosionMode::Tafel, 0.0049L, {5, 14, 28, 35}},
        {"model", CorrosionMode::Model, 0.0049L, {5, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto curve = Ramp(40, -0.2L, 0.01L, c.e0);
        Bind(*curve);
        analysis_.StartAnalysis(c.mode, true, false);
        EXPECT_EQ(MarkerRows(), c.rows);
    }
}

TEST_F(CorrosionTest, TafelMarkerBeforeTheFirstRowReadsTheListsFloor) {
    // The crossing is row 3, so marker 1 goes to row 3 div 4 = 0, which reads as 1e-12.
    const auto curve = Ramp(40, -0.2L, 0.01L, -0.1851L);
    Bind(*curve);
    analysis_.StartAnalysis(CorrosionMode::Tafel, true, false);
    EXPECT_EQ(MarkerRows(), (std::vector<int>{0, 2, 15, 30}));
    EXPECT_EQ(analysis_.Markers().Items(1)->Get(1, 1), 1e-12L);
    EXPECT_EQ(analysis_.Markers().Items(1)->Get(2, 1), 1e-12L);
    EXPECT_EQ(analysis_.MarkerTexts()[0], "0.000");
}

TEST_F(CorrosionTest, HandPlacedMarkersAreSortedByRowAndStartAnewAfterAFullSet) {
    const auto curve = Ramp(40, 0.2L, -0.01L, 0.0049L);  // a falling scan
    Bind(*curve);
    analysis_.StartAnalysis(CorrosionMode::Tafel, false, false);
    EXPECT_EQ(analysis_.StatusText(),
              "Click on graph to define 4 potentials that define both Tafel branches");
    EXPECT_TRUE(analysis_.AwaitingMarkers());
    // First row beyond the click in the scan direction (E falls): -0.105 gives row 32.
    for (const long double click : {-0.105L, 0.155L, 0.045L}) {
        analysis_.GraphPointPicked(click, 0, false, false);
    }
    EXPECT_EQ(analysis_.MarkersPlaced(), 3);
    EXPECT_EQ(analysis_.MarkerRow(1), 6);
    EXPECT_EQ(analysis_.MarkerRow(2), 17);
    EXPECT_EQ(analysis_.MarkerRow(3), 32);
    EXPECT_EQ(analysis_.MarkerTexts()[0], "0.150");
    EXPECT_EQ(analysis_.MarkerTexts()[1], "0.040");
    EXPECT_EQ(analysis_.MarkerTexts()[2], "-0.110");

    // Beyond the last point nothing is placed; "E vs i" takes the potential from y.
    analysis_.GraphPointPicked(-5.0L, 0, false, false);
    EXPECT_EQ(analysis_.MarkersPlaced(), 3);
    analysis_.GraphPointPicked(99.0L, -0.155L, true, false);
    EXPECT_EQ(analysis_.MarkersPlaced(), 4);
    EXPECT_FALSE(analysis_.AwaitingMarkers());
    EXPECT_EQ(analysis_.MarkerRow(4), 37);

    // Markers placed by hand after a full set start a new one; Analyse ended the placing.
    analysis_.GraphPointPicked(0.0L, 0, false, false);
    EXPECT_EQ(analysis_.MarkersPlaced(), 4);
    analysis_.StartAnalysis(CorrosionMode::Slope, false, false);
    analysis_.GraphPointPicked(0.035L, 0, false, false);
    analysis_.GraphPointPicked(0.095L, 0, false, false);
    EXPECT_EQ(MarkerRows(), (std::vector<int>{12, 18}));
    EXPECT_EQ(analysis_.MarkerTexts()[0], "0.090");
    EXPECT_EQ(analysis_.MarkerTexts()[3], "0.030");
}

TEST_F(CorrosionTest, NumericFailuresKeepTableAndStoredFigures) {
    struct Case {
        const char* name;
        CorrosionMode mode;
        std::vector<long double> i;
        Message message;
    };
    // 24 rows from -0.12 V in 10 mV steps; automatic markers around the crossing.
    std::vector<long double> flat(24, 0.0L);
    flat[0] = -1e-6L;  // the crossing search needs no sign change; the slope rows are flat
    std::vector<long double> parallel, zeroInRange, anodicOnly;
    for (int k = 0; k < 24; ++k) {
        // Two branches of the same slope in log10|I|.
        const long double e = -0.12L + 0.01L * k;
        parallel.push_back(k < 12 ? -std::pow(10.0L, 5.0L * e - 6.0L)
                                  : std::pow(10.0L, 5.0L * e - 5.0L));
        zeroInRange.push_back(k == 4 ? 0.0L : (k < 12 ? -1e-6L : 1e-6L));
        // Two straight branches of different slopes that meet far outside the curve.
        anodicOnly.push_back(std::pow(10.0L, (k < 12 ? 2.0L : 9.0L) * e - 6.0L));
    }
    const Message noCrossing{
        MessageKind::Error,
        "The current does not change sign on this curve, so it has no corrosion potential for "
        "the Tafel lines to meet at: measure a potential range on both sides of the open-circuit "
        "potential"};
    const Case cases[] = {
        {"zero slope", CorrosionMode::Slope, flat, kFailure},
        {"parallel Tafel lines", CorrosionMode::Tafel, parallel, kFailure},
        {"zero current in a Tafel range", CorrosionMode::Tafel, zeroInRange, kFailure},
        {"zero current under the logarithmic model", CorrosionMode::Model, zeroInRange, kFailure},
        {"current without a sign change", CorrosionMode::Tafel, anodicOnly, noCrossing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long double> e;
        for (int k = 0; k < 24; ++k) e.push_back(-0.12L + 0.01L * k);
        const auto curve = MakeLine(e, c.i);
        Bind(*curve);
        Set().ParamByName("Corrosion results").Working.Flag = true;
        for (const char* key : {"Slope_Ecorr", "Slope_Rp", "Tafel_Ecorr", "Model_Rp"})
            Result(key).Working.Value = 7.5;
        analysis_.ShowResults();
        const CorrosionResultTable before = analysis_.ResultTable();
        sink_.Clear();
        analysis_.LogarithmicFitChecked = true;

        analysis_.StartAnalysis(c.mode, true, false);
        EXPECT_EQ(sink_.Messages(), std::vector<Message>{c.message});
        EXPECT_EQ(analysis_.ResultTable(), before);
        for (const char* key : {"Slope_Ecorr", "Slope_Rp", "Tafel_Ecorr", "Model_Rp"})
            EXPECT_EQ(Stored(key), 7.5) << key;
    }
}

TEST_F(CorrosionTest, AnalyseStoresConstantsSwitchesAndTheRateLabel) {
    const corrosion_reference::Curve& c = corrosion_reference::kCurves[0];
    const auto curve = Curve(c);
    Bind(*curve);
    EXPECT_EQ(analysis_.Constants.area, 1.0L);  // the set's defaults came into the edits
    analysis_.Constants = CorrosionConstants{};
    analysis_.Constants.area = 2.0L;
    Result("Slope_Rp").Working.Value = 7.5;
    Result("Tafel_ba").Working.Value = 7.5;

    analysis_.StartAnalysis(CorrosionMode::Slope, true, true);
    EXPECT_TRUE(Switch().Working.Flag);
    EXPECT_TRUE(Set().ParamByName("Corrosion results").Working.Flag);
    EXPECT_EQ(Set().ParamByName("Area").Working.Value, 2.0);
    EXPECT_EQ(Set().ParamByName("Equivalent weight").Working.Value, 27.92);
    EXPECT_EQ(Set().ParamByName("Density").Working.Value, 7.9);
    EXPECT_EQ(analysis_.ResultTable()[7][0], "C. Rate mpy");
    EXPECT_EQ(analysis_.StatusText(), "Slope Analysis");
    // The slope analysis writes rows 1-4 and 7 of its column, stores Ecorr and Rp only.
    const CorrosionResultTable& table = analysis_.ResultTable();
    EXPECT_EQ(table[5][1], "");
    EXPECT_EQ(table[6][1], "");
    EXPECT_EQ(Stored("Tafel_ba"), 7.5);
    long double rpShown = 0;
    ASSERT_TRUE(platform::TryStrToFloat(table[4][1], rpShown));
    KELVO_EXPECT_RELATIVE(rpShown, Stored("Slope_Rp"), 1e-3L);

    analysis_.StartAnalysis(CorrosionMode::Slope, true, false);
    EXPECT_EQ(analysis_.ResultTable()[7][0], "C. Rate mm/y");
}

TEST_F(CorrosionTest, StoredFiguresComeBackWithTheirFormats) {
    const auto curve = Ramp(10, -0.1L, 0.02L, 0.0L);
    Set().ParamByName("Corrosion results").Working.Flag = true;
    const std::pair<const char*, double> stored[] = {
        {"Slope_Ecorr", -0.45678},   {"Slope_Rp", 123456.7},   {"Tafel_Ecorr", 0.00005},
        {"Tafel_Icorr", 1.23456e-7}, {"Tafel_Idcorr", 2.5e-9}, {"Tafel_Rp", 999.99},
        {"Tafel_ba", 0.0606},        {"Tafel_bc", 0.1204},     {"Tafel_crate", 0.0012346},
        {"Model_Ecorr", -1.0},       {"Model_Icorr", 5e-5},    {"Model_Idcorr", 4e-6},
        {"Model_Rp", 12.5},          {"Model_ba", 0.04},       {"Model_bc", 0.09},
        {"Model_crate", 3.0},
    };
    for (const auto& [key, value] : stored) Result(key).Working.Value = value;
    Bind(*curve);
    const CorrosionResultTable expected = {{
        {"", "Pol. Res.", "Tafel data", "Model data"},
        {"E. corr  V", "-0.4568", "0.0001", "-1.0000"},
        {"i cor.  A", "", "1.235E-07", "5E-05"},
        {"I cor. A/cm^2", "", "2.5E-09", "4E-06"},
        {"Rp  Ohm", "1.235E05", "1000", "12.5"},
        {"ba  V/dec", "", "0.061", "0.040"},
        {"bc  V/dec", "", "0.120", "0.090"},
        {"C. Rate mm/y", "", "0.001235", "3"},
    }};
    EXPECT_EQ(analysis_.ResultTable(), expected);

    // "Clear results" empties the figures; binding again shows the stored ones.
    analysis_.ClearResults();
    EXPECT_EQ(analysis_.ResultTable()[4][1], "");
    EXPECT_EQ(analysis_.ResultTable()[0][1], "Pol. Res.");
    Bind(*curve);
    EXPECT_EQ(analysis_.ResultTable(), expected);

    // A result never analysed shows nothing.
    Set().ParamByName("Corrosion results").Working.Flag = false;
    CorrosionAnalysis fresh(sink_);
    fresh.SetData(*curve, &Switch(), nullptr);
    EXPECT_EQ(fresh.ResultTable()[1][1], "");
}

}  // namespace

namespace {

TEST_F(CorrosionTest, ConstantsComeFromTheMethodsDataOptions) {
    Tmainmethodparameters method;
    method.RebuildIndex();
    ASSERT_TRUE(method.Exists("Data Options"));
    const std::pair<const char*, double> values[] = {
        {"Data Options.Area", 3.25},   {"Data Options.Equivalent Weight", 55.8},
        {"Data Options.Density", 2.7}, {"Data Options.Ba", 0.065},
        {"Data Options.Bc", 0.115},
    };
    for (const auto& [path, value] : values) method.ParamByName(path).Working.Value = value;
    Set().ParamByName("Area").Working.Value = 9.5;

    // Binding takes the Tafel slopes from the method and the rest from the analysis set.
    const auto curve = MakeLine({0.0L, 0.1L}, {-1e-6L, 1e-6L});
    analysis_.SetData(*curve, &Switch(), &method);
    EXPECT_EQ(analysis_.Constants.ba, static_cast<long double>(0.065));
    EXPECT_EQ(analysis_.Constants.bc, static_cast<long double>(0.115));
    EXPECT_EQ(analysis_.Constants.area, 9.5L);

    analysis_.CopyValuesFromDataOptions(method);
    EXPECT_EQ(analysis_.Constants.area, 3.25L);
    EXPECT_EQ(analysis_.Constants.equivalentWeight, static_cast<long double>(55.8));
    EXPECT_EQ(analysis_.Constants.density, static_cast<long double>(2.7));
}

}  // namespace

namespace {

TEST_F(CorrosionTest, LineSegmentNeedsAtLeastOneRow) {
    const auto curve = Ramp(10, -0.1L, 0.02L, 0.0L);
    Bind(*curve);
    long double intercept = 0;
    long double slope = 0;
    EXPECT_THAT([&] { analysis_.FitLineSegment(1, 5, 4, intercept, slope); },
                testing::ThrowsMessage<platform::RangeError>(
                    testing::StrEq("corrosion line segment: last row 4 lies before first row 5")));
    // One row gives the guarded regression's finite line, drawn 25 mV either side.
    analysis_.FitLineSegment(1, 5, 5, intercept, slope);
    EXPECT_EQ(analysis_.FittedLines().Items(1)->Count(), 2);
    EXPECT_NEAR(static_cast<double>(analysis_.FittedLines().Items(1)->Get(1, 1)), -0.045, 1e-15);
}

}  // namespace

namespace {

TEST_F(CorrosionTest, CurveOfOneRowPlacesNoMarkersAndSaysSo) {
    const auto curve = MakeLine({0.1L}, {1e-6L});
    Bind(*curve);
    analysis_.StartAnalysis(CorrosionMode::Slope, true, false);
    EXPECT_EQ(sink_.Messages(), std::vector<Message>{kFailure});
    EXPECT_EQ(analysis_.MarkersPlaced(), 0);
    EXPECT_FALSE(Set().ParamByName("Corrosion results").Working.Flag);
}

}  // namespace

namespace {

// Hand-placed Tafel markers on the rising and the falling iron curve (Ecorr -0.448 V, ba 0.06,
// bc 0.12 V/decade), clicked in any order: the pair on negative currents below the other is
// the cathodic branch. Two pairs on the same side of Ecorr are refused.
TEST_F(CorrosionTest, TafelBranchesGoByTheirSideOfTheCorrosionPotential) {
    const std::vector<long double> scanOrder = {-0.27L, -0.36L, -0.54L, -0.63L};
    struct Case {
        const char* name;
        const char* curve;
        std::vector<long double> clicks;
        bool refused;
    };
    const Case cases[] = {
        {"falling, scan order", "iron_down", scanOrder, false},
        {"falling, reversed", "iron_down", {-0.63L, -0.54L, -0.36L, -0.27L}, false},
        {"falling, mixed", "iron_down", {-0.36L, -0.63L, -0.27L, -0.54L}, false},
        {"rising, scan order", "iron_up", {-0.63L, -0.54L, -0.36L, -0.27L}, false},
        {"rising, reversed", "iron_up", scanOrder, false},
        {"both pairs anodic", "iron_down", {-0.26L, -0.30L, -0.34L, -0.38L}, true},
        {"both pairs cathodic", "iron_up", {-0.64L, -0.60L, -0.56L, -0.52L}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const corrosion_reference::Curve* reference = nullptr;
        for (const corrosion_reference::Curve& curve : corrosion_reference::kCurves)
            if (std::string(curve.name) == c.curve) reference = &curve;
        ASSERT_NE(reference, nullptr);
        const auto curve = Curve(*reference);
        Bind(*curve);
        sink_.Clear();
        Result("Tafel_ba").Working.Value = 7.5;
        analysis_.StartAnalysis(CorrosionMode::Tafel, false, false);
        for (const long double click : c.clicks) analysis_.GraphPointPicked(click, 0, false, false);
        if (c.refused) {
            EXPECT_EQ(sink_.Messages(),
                      (std::vector<Message>{{MessageKind::Error, kTafelBranchesText}}));
            EXPECT_EQ(Stored("Tafel_ba"), 7.5);
            continue;
        }
        EXPECT_TRUE(sink_.Messages().empty());
        KELVO_EXPECT_RELATIVE(Stored("Tafel_ba"), reference->truth.ba, 0.01L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_bc"), reference->truth.bc, 0.01L);
        KELVO_EXPECT_RELATIVE(Stored("Tafel_Ecorr"), reference->truth.ecorr, 0.01L);
    }
}

}  // namespace
