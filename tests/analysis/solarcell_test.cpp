#include "analysis/solarcell.h"

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/checked_math.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "tests/analysis/data/solarcell_reference.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/relative_test_support.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

using analysis_test::MakeLine;
using platform::Message;
using platform::MessageKind;

// Chi-square of the series/parallel model on a data line, as the fit defines it: the squared
// differences between measured current and the model at the measured point.
long double SeriesParallelChiSquare(const TZtLine& data, const TLMVector& p) {
    long double sum = 0;
    for (int k = 1; k <= data.Count(); ++k) {
        const long double vd = data.Get(1, k) + data.Get(2, k) * p[4];
        const long double model = p[1] - (std::exp(p[3] * vd) - 1) * p[2] - vd / p[5];
        sum += (data.Get(2, k) - model) * (data.Get(2, k) - model);
    }
    return sum;
}

// A result's option set whose "Solarcell" switch carries the figures, and the analysis.
class SolarCellTest : public parameter_test::ProgramStateTest {
protected:
    void SetUp() override {
        InstallParameterSetFactories(ProgramParameterFramework());
        options_ = std::make_unique<Toptionresults>();
        options_->RebuildIndex();
        Group().RebuildIndex();
        analysis_.OnRedraw = [this] { ++redraws_; };
    }

    Tmethodparameter& Switch() { return options_->ParamByName("Solarcell"); }
    Tmethodparameters& Group() { return *Switch().ChildSet; }
    double Stored(const char* key) { return Group().ParamByName(key).Working.Value; }

    void Bind(const solarcell_reference::Curve& c) {
        const auto result = MakeLine(c.e, c.i);
        analysis_.SetData(*result, 0, &Switch());
    }

    std::unique_ptr<Toptionresults> options_;
    platform::VirtualClock clock_;
    platform::RecordingMessageSink sink_;
    SolarCellAnalysis analysis_{clock_, sink_};
    int redraws_ = 0;
};

TEST(SolarCellLine, ColumnsByPlotModeAndSignByTheEndCurrents) {
    // Columns 1, 2, 3 of the result rows; the current falls from the first row to the last.
    const auto result = MakeLine({0.1L, 0.2L, 0.3L}, {3.0L, 2.0L, 1.0L}, {-0.5L, 0.0L, 0.5L});
    struct Case {
        int plotMode;
        std::vector<long double> e;
        std::vector<long double> i;
    };
    const Case cases[] = {
        {0, {0.1L, 0.2L, 0.3L}, {3.0L, 2.0L, 1.0L}},
        // Column 1 is the current here; it rises, so it is negated.
        {1, {3.0L, 2.0L, 1.0L}, {-0.1L, -0.2L, -0.3L}},
        {2, {-0.5L, 0.0L, 0.5L}, {3.0L, 2.0L, 1.0L}},
        {3, {-0.5L, 0.0L, 0.5L}, {3.0L, 2.0L, 1.0L}},
        {7, {-0.5L, 0.0L, 0.5L}, {3.0L, 2.0L, 1.0L}},
        {4, {}, {}},
        {255, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plotMode);
        TZtLine data;
        FillSolarCellLine(*result, static_cast<std::uint8_t>(c.plotMode), data);
        ASSERT_EQ(data.Count(), static_cast<int>(c.e.size()));
        for (int k = 1; k <= data.Count(); ++k) {
            EXPECT_EQ(data.Get(1, k), c.e[k - 1]);
            EXPECT_EQ(data.Get(2, k), c.i[k - 1]);
            EXPECT_EQ(data.Get(3, k), c.e[k - 1] * c.i[k - 1]);
        }
    }
    // Equal end currents keep the sign.
    const auto flat = MakeLine({0.0L, 0.5L, 1.0L}, {-2.0L, 5.0L, -2.0L});
    TZtLine data;
    FillSolarCellLine(*flat, 0, data);
    EXPECT_EQ(data.Get(2, 2), 5.0L);
}

// Points of the series/parallel model solved by scipy's brentq.
TEST(SolarCellModel, SeriesParallelCurrentSolvesTheImplicitModel) {
    for (const solarcell_reference::Curve& c : solarcell_reference::kCurves) {
        if (!c.resistive) continue;
        SCOPED_TRACE(c.name);
        for (std::size_t k = 0; k < c.e.size(); k += 7) {
            SCOPED_TRACE(static_cast<double>(c.e[k]));
            // brentq ends within a few double ulps of the root.
            EXPECT_NEAR(
                static_cast<double>(SeriesParallelCurrent(c.e[k], c.iph, c.i0, c.b, c.rs, c.rp)),
                static_cast<double>(c.i[k]), 1e-14);
        }
    }
}

TEST_F(SolarCellTest, BasicFitRecoversTheDiodeAndItsFigures) {
    for (const solarcell_reference::Curve& c : solarcell_reference::kCurves) {
        if (c.resistive) continue;
        SCOPED_TRACE(c.name);
        Bind(c);
        analysis_.Model = SolarCellModel::Basic;
        analysis_.Calculate();
        ASSERT_TRUE(sink_.Messages().empty());
        const TLMVector& p = analysis_.Parameters();
        KELVO_EXPECT_RELATIVE(p[1], c.iph, 1e-6L);
        KELVO_EXPECT_RELATIVE(p[2], c.i0, 1e-6L);
        KELVO_EXPECT_RELATIVE(p[3], c.b, 1e-6L);
        // The grid potentials are exact; the power and potential of the fitted diode agree
        // with the generating one to the fit's accuracy.
        KELVO_EXPECT_RELATIVE(Stored("E(Pmax)"), c.ePmax, 1e-12L);
        KELVO_EXPECT_RELATIVE(Stored("Pmax"), c.pmax, 1e-6L);
        KELVO_EXPECT_RELATIVE(Stored("Eoc"), c.eoc, 1e-6L);
        KELVO_EXPECT_RELATIVE(Stored("FF"), c.ff, 1e-6L);
        KELVO_EXPECT_RELATIVE(Stored("Isc"), c.iph, 1e-6L);
        KELVO_EXPECT_RELATIVE(Stored("CE"), c.pmax, 1e-6L);  // area 1 m^2, 1 W/m^2
        EXPECT_EQ(Stored("Rs"), 0.0);
        EXPECT_EQ(Stored("Rp"), 0.0);
    }
}

TEST_F(SolarCellTest, SeriesParallelFitReachesTheCurveAndEvaluatesTheResistiveModel) {
    for (const solarcell_reference::Curve& c : solarcell_reference::kCurves) {
        if (!c.resistive) continue;
        SCOPED_TRACE(c.name);
        Bind(c);
        analysis_.Model = SolarCellModel::SeriesParallel;
        analysis_.Calculate();
        ASSERT_TRUE(sink_.Messages().empty());
        const long double before =
            SeriesParallelChiSquare(analysis_.Data(), analysis_.SeriesParallelStart());
        const TLMVector& p = analysis_.Parameters();
        EXPECT_LE(SeriesParallelChiSquare(analysis_.Data(), p), before);
        // The curves are noise-free: the fit ends on the generating parameters.
        const long double generating[] = {c.iph, c.i0, c.b, c.rs, c.rp};
        for (int k = 1; k <= 5; ++k) KELVO_EXPECT_RELATIVE(p[k], generating[k - 1], 1e-6L);
        EXPECT_EQ(Stored("Rs"), static_cast<double>(p[4]));
        EXPECT_EQ(Stored("Rp"), static_cast<double>(p[5]));
        // The figures come from the resistive model: at the open-circuit potential its current
        // is zero, and the maximum power is that model's power at E(Pmax).
        EXPECT_NEAR(
            static_cast<double>(SeriesParallelCurrent(Stored("Eoc"), p[1], p[2], p[3], p[4], p[5])),
            0.0, 1e-12);
        const long double ePmax = Stored("E(Pmax)");
        KELVO_EXPECT_RELATIVE(Stored("Pmax"),
                              ePmax * SeriesParallelCurrent(ePmax, p[1], p[2], p[3], p[4], p[5]),
                              1e-12L);
    }
}

TEST_F(SolarCellTest, BasicCalculationStoresZeroResistancesAfterAResistiveOne) {
    const solarcell_reference::Curve& c = solarcell_reference::kCurves[3];
    Bind(c);
    analysis_.Model = SolarCellModel::SeriesParallel;
    analysis_.Calculate();
    ASSERT_NE(Stored("Rs"), 0.0);
    const int resistivePumps = static_cast<int>(clock_.TickCount());

    analysis_.Model = SolarCellModel::Basic;
    analysis_.Calculate();
    EXPECT_EQ(Stored("Rs"), 0.0);
    EXPECT_EQ(Stored("Rp"), 0.0);
    // The basic fit pumps once per pass over the data; the resistive fit not at all, so both
    // calculations pumped alike.
    EXPECT_GT(resistivePumps, 0);
    EXPECT_EQ(static_cast<int>(clock_.TickCount()), 2 * resistivePumps);

    EXPECT_THAT(
        analysis_.Report(),
        testing::ElementsAre(testing::StartsWith("Isc = "), testing::StartsWith("Jsc = "),
                             testing::StartsWith("Eoc = "), testing::StartsWith("E(Pmax) = "),
                             testing::StartsWith("Pmax = "), testing::StartsWith("AA = "),
                             testing::StartsWith("BB = "), testing::StartsWith("FF = "),
                             testing::StartsWith("CE = ")));
}

TEST_F(SolarCellTest, DirectEvaluationReadsThePointsAndKeepsTheModelKeys) {
    // Hand-worked: |E I| is largest at row 4 (0.3 * 0.8), the smallest |I| is row 7 (E 0.5),
    // the smallest |E| the first of rows 1 and 2 (I 1.0).
    const auto result = MakeLine({-0.1L, 0.1L, 0.2L, 0.3L, 0.4L, 0.45L, 0.5L},
                                 {1.0L, 0.9L, 0.85L, 0.8L, 0.55L, 0.3L, 0.05L});
    analysis_.SetData(*result, 0, &Switch());
    Group().ParamByName("AA").Working.Value = 7.5;
    Group().ParamByName("Rp").Working.Value = 7.5;
    analysis_.CellArea = 2.0L;
    analysis_.LightIntensity = 4.0L;
    analysis_.Model = SolarCellModel::Direct;
    analysis_.Calculate();
    ASSERT_TRUE(sink_.Messages().empty());
    EXPECT_DOUBLE_EQ(Stored("Pmax"), 0.24);
    EXPECT_DOUBLE_EQ(Stored("E(Pmax)"), 0.3);
    EXPECT_DOUBLE_EQ(Stored("Eoc"), 0.5);
    EXPECT_DOUBLE_EQ(Stored("Isc"), 1.0);
    EXPECT_DOUBLE_EQ(Stored("Jsc"), 0.5);
    EXPECT_DOUBLE_EQ(Stored("FF"), 0.48);
    EXPECT_DOUBLE_EQ(Stored("CE"), 0.03);
    EXPECT_DOUBLE_EQ(Stored("Area"), 2.0);
    EXPECT_DOUBLE_EQ(Stored("Incident light"), 4.0);
    EXPECT_EQ(Stored("AA"), 7.5);
    EXPECT_EQ(Stored("Rp"), 7.5);
    EXPECT_EQ(analysis_.Report(), (std::vector<std::string>{
                                      "Isc = 1.000E+00 A", "Jsc = 5.000E-01 A/m^2",
                                      "Eoc = 0.5000 V", "E(Pmax) = 0.3000 V", "Pmax = 2.400E-01 W",
                                      "FF = 4.800E-01 ", "CE = 3.000E-02 "}));
}

// A sweep past the open-circuit potential: at 0.6 V the cell takes 1.2 W, far more than the
// 0.21 W it delivers at 0.3 V. Eoc is the row of the smallest |I| (0.4 V), Isc 1 A at 0 V.
TEST_F(SolarCellTest, DirectMaximumPowerIsThePowerTheCellDelivers) {
    const auto result = MakeLine({0.0L, 0.1L, 0.2L, 0.3L, 0.4L, 0.5L, 0.6L},
                                 {1.0L, 0.95L, 0.9L, 0.7L, 0.3L, -0.5L, -2.0L});
    analysis_.SetData(*result, 0, &Switch());
    analysis_.Model = SolarCellModel::Direct;
    analysis_.Calculate();
    ASSERT_TRUE(sink_.Messages().empty());
    EXPECT_DOUBLE_EQ(Stored("Pmax"), 0.21);
    EXPECT_DOUBLE_EQ(Stored("E(Pmax)"), 0.3);
    EXPECT_DOUBLE_EQ(Stored("Eoc"), 0.4);
    EXPECT_DOUBLE_EQ(Stored("FF"), 0.525);
}

// The group holds its defaults (1 for almost every figure) until a calculation: the report
// shows no values then. A calculation switches the result's "Solarcell" option on, so that
// the figures show again when the result is opened again.
TEST_F(SolarCellTest, FiguresShowOnceCalculated) {
    const auto result = MakeLine({-0.1L, 0.1L, 0.2L, 0.3L, 0.4L, 0.45L, 0.5L},
                                 {1.0L, 0.9L, 0.85L, 0.8L, 0.55L, 0.3L, 0.05L});
    analysis_.SetData(*result, 0, &Switch());
    EXPECT_EQ(analysis_.Report(),
              (std::vector<std::string>{"Isc =", "Jsc =", "Eoc =", "E(Pmax) =", "Pmax =", "AA =",
                                        "BB =", "FF =", "CE ="}));
    EXPECT_FALSE(Switch().Working.Flag);

    analysis_.Model = SolarCellModel::Direct;
    analysis_.Calculate();
    const std::vector<std::string> calculated = {
        "Isc = 1.000E+00 A",  "Jsc = 1.000E+00 A/m^2", "Eoc = 0.5000 V", "E(Pmax) = 0.3000 V",
        "Pmax = 2.400E-01 W", "FF = 4.800E-01 ",       "CE = 2.400E-01 "};
    EXPECT_EQ(analysis_.Report(), calculated);
    EXPECT_TRUE(Switch().Working.Flag);

    SolarCellAnalysis reopened(clock_, sink_);
    reopened.Model = SolarCellModel::Direct;
    reopened.SetData(*result, 0, &Switch());
    EXPECT_EQ(reopened.Report(), calculated);
}

TEST_F(SolarCellTest, FailuresLeaveTheGroupAndEmptyCurvesDoNothing) {
    const solarcell_reference::Curve& c = solarcell_reference::kCurves[0];
    Bind(c);
    analysis_.CellArea = 0;
    analysis_.Calculate();
    EXPECT_EQ(sink_.Messages(),
              (std::vector<Message>{{MessageKind::Error, "Floating point division by zero"}}));
    EXPECT_EQ(Stored("Pmax"), 1.0);  // the group's default
    EXPECT_EQ(Stored("AA"), -1.0);
    EXPECT_FALSE(Switch().Working.Flag);
    EXPECT_EQ(analysis_.Report().front(), "Isc =");

    sink_.Clear();
    const TZtLine empty;
    analysis_.SetData(empty, 0, &Switch());
    analysis_.Calculate();
    EXPECT_EQ(sink_.Messages(),
              (std::vector<Message>{{MessageKind::Warning, kSolarCellNoDataText}}));
    EXPECT_EQ(Stored("Pmax"), 1.0);
}

}  // namespace

namespace {

TEST_F(SolarCellTest, ResistanceStartValuesAreCappedAndReported) {
    // On a curve without resistances the basic fit matches the data's slopes, so the Rp
    // estimate |1 / (sm - sd)| is huge and starts at the cap.
    Bind(solarcell_reference::kCurves[0]);
    analysis_.Model = SolarCellModel::SeriesParallel;
    analysis_.Calculate();
    EXPECT_EQ(analysis_.SeriesParallelStart()[5], 1000.0L);
    EXPECT_LT(analysis_.SeriesParallelStart()[4], 1000.0L);
    // Without a parallel path the curve does not determine Rp: the analysis says so and gives
    // Rp 0, no parallel path, instead of a value that ran off.
    EXPECT_EQ(sink_.Messages(),
              (std::vector<Message>{{MessageKind::Warning, kSolarCellRpNotDeterminedText}}));
    EXPECT_EQ(analysis_.Parameters()[5], 0.0L);
    EXPECT_EQ(Stored("Rp"), 0.0);
    ASSERT_EQ(analysis_.Report().size(), 11u);
    EXPECT_THAT(analysis_.Report()[9], testing::StartsWith("Rs = "));
    EXPECT_THAT(analysis_.Report()[10], testing::StartsWith("Rp = "));
    EXPECT_THAT(analysis_.Report()[10], testing::EndsWith(" Ohm"));
}

}  // namespace

namespace {

TEST_F(SolarCellTest, ShortCurvesEstimateFromTheRowsBelowTheFirst) {
    // Four rows: the estimate reads rows 3 down to -1, those below 1 as 1e-12, and the
    // calculation goes on.
    const auto result = MakeLine({0.0L, 0.2L, 0.4L, 0.6L}, {0.02L, 0.019L, 0.015L, -0.01L});
    analysis_.SetData(*result, 0, &Switch());
    analysis_.Model = SolarCellModel::Direct;
    analysis_.Calculate();
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_DOUBLE_EQ(Stored("Isc"), 0.02);
    EXPECT_DOUBLE_EQ(Stored("Eoc"), 0.6);
}

TEST_F(SolarCellTest, RowsOnALargePhotocurrentPlateauEstimate) {
    // A cell of 0.5 A whose last rows read the photocurrent exactly (the instrument's
    // resolution): the estimate's distance from the photocurrent is 1e-20 there, not 0.
    const auto result = MakeLine({0.6L, 0.5L, 0.4L, 0.3L, 0.2L, 0.1L, 0.0L},
                                 {-0.1L, 0.3L, 0.5L, 0.5L, 0.5L, 0.5L, 0.5L});
    for (const SolarCellModel model : {SolarCellModel::Direct, SolarCellModel::Basic}) {
        SCOPED_TRACE(static_cast<int>(model));
        analysis_.SetData(*result, 0, &Switch());
        analysis_.Model = model;
        analysis_.Calculate();
        EXPECT_TRUE(sink_.Messages().empty());
        sink_.Clear();
        EXPECT_DOUBLE_EQ(std::fabs(Stored("Isc")), 0.5);  // signed by the end currents
    }
}

}  // namespace

namespace {

TEST(SolarCellModel, SeriesParallelCurrentWithoutRootRaises) {
    // Rs = -Rp and no diode: I + (V + I Rs) / Rp is V / Rp for every I, so no current solves
    // the model at V = 10 V.
    EXPECT_THAT([] { SeriesParallelCurrent(10.0L, 0.0L, 0.0L, 0.0L, -1.0L, 1.0L); },
                testing::ThrowsMessage<EMathError>(
                    testing::StrEq("The series/parallel model has no current at a potential of "
                                   "the curve: fit with the basic model")));
}

}  // namespace
