#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/corrosion.h"
#include "parameters/g_parametersets.h"
#include "platform/message_sink.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "tests/instrument/translator_test_support.h"
#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"

// The simulated cells measured through the channel against the closed forms of
// electrochemistry: Randles-Sevcik, the Cottrell superposition of a staircase, the reversible
// peak separation, the differential-pulse peak, chronopotentiometry, the Warburg impedance and
// the corrosion model.
namespace simulator {
namespace {

using translator_test::ParamAt;
using translator_test::SetHeader;
using translator_test::SetRowCount;
using translator_test::UseOnly;

constexpr long double kF = 96485.33212L;
constexpr long double kR = 8.314462618L;
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr std::uint8_t kRange100uA = 5;
constexpr std::uint8_t kRange10uA = 6;
constexpr std::uint8_t kRange1mA = 4;
constexpr std::uint8_t kRange10mA = 3;
constexpr std::int32_t kCurrentAveraging = 1;
// The DAC's smallest step, a third of a millivolt (3000 counts per volt). A step that rounds to
// no count is coded as one count, but the host times it as 1 uV.
constexpr double kFinestStep = 1.0 / 3000;

// 1 mM of a one-electron couple on 1 mm2 at 25 C, E0 = 0.1 V.
RedoxCouple Couple() {
    RedoxCouple couple;
    couple.formalPotentialV = 0.1L;
    return couple;
}

long double NernstFactor(const RedoxCouple& c) { return c.electrons * kF / (kR * c.temperatureK); }

long double RandlesSevcik(const RedoxCouple& c, long double v) {
    return 0.4463L * c.electrons * kF * c.areaM2 * c.concentration *
           std::sqrt(NernstFactor(c) * v * c.diffusion);
}

// A single cycle from `start` up to `vertex` and back to `start`.
void Voltammogram(Tmethodparameters& m, std::int32_t technique, double start, double vertex,
                  double step, double rate, std::uint8_t range) {
    SetHeader(m, 1, technique, 0);
    UseOnly(m,
            {"E start", "Vertex 1", "Vertex 2", "E step", "N scans", "Scanrate", "Current Range"});
    ParamAt(m, "E start").Working.Value = start;
    ParamAt(m, "Vertex 1").Working.Value = vertex;
    ParamAt(m, "Vertex 2").Working.Value = start;
    ParamAt(m, "E step").Working.Value = step;
    ParamAt(m, "N scans").Working.IntValue = 1;
    ParamAt(m, "Scanrate").Working.Value = rate;
    ParamAt(m, "Current Range").Working.Index = range;
}

const Point& Highest(const std::vector<Point>& points) {
    return *std::max_element(points.begin(), points.end(),
                             [](const Point& a, const Point& b) { return a.current < b.current; });
}
const Point& Lowest(const std::vector<Point>& points) {
    return *std::min_element(points.begin(), points.end(),
                             [](const Point& a, const Point& b) { return a.current < b.current; });
}

class RunModelPhysicsTest : public RunModelTest {
protected:
    // The potential of a peak: the middle of the points around the extreme within one count of
    // the current input, where the ADC turns the round top of a peak flat.
    long double PeakPotential(const std::vector<Point>& points, const Point& extreme,
                              std::uint8_t range) const {
        const long double count = conf_.CurrentPerCount(range);
        std::size_t at = static_cast<std::size_t>(&extreme - points.data());
        std::size_t first = at;
        std::size_t last = at;
        const auto near = [&](std::size_t i) {
            return std::fabs(points[i].current - extreme.current) <= count;
        };
        while (first > 0 && near(first - 1)) --first;
        while (last + 1 < points.size() && near(last + 1)) ++last;
        return (points[first].x + points[last].x) / 2;
    }

    // Volts per point of the run's step and seconds per point, as the instrument ran them.
    long double StepVolts(double step) const {
        const std::uint16_t mid = 32768;
        return conf_.DacToPotential(
                   static_cast<std::uint16_t>(mid + conf_.PotentialStepToDac(step))) -
               conf_.DacToPotential(mid);
    }
    long double IntervalS() const { return model->Method().intervalNs * 1e-9L; }
};

// With the current averaged over each interval the staircase answers as a linear sweep: the
// peak of Randles and Sevcik, growing with the root of the scan rate. Rs ip stays below 10 uV,
// and Cdl v is taken off.
TEST_F(RunModelPhysicsTest, AveragedVoltammogramsPeakAtTheRandlesSevcikCurrent) {
    ASSERT_TRUE(ReadCalibration());
    const RedoxCouple couple = Couple();
    const long double cdl = 1e-7L;
    model->SetCell(CellModel::Redox(couple, 1, cdl));
    const struct {
        double rate;
        std::uint8_t range;
    } rates[] = {{0.01, kRange10uA}, {0.1, kRange10uA}, {1.0, kRange100uA}};
    std::vector<long double> perRoot;
    for (const auto& r : rates) {
        SCOPED_TRACE(std::to_string(r.rate) + " V/s");
        list->Clear();
        Voltammogram(*method_, kCurrentAveraging, -0.15, 0.35, kFinestStep, r.rate, r.range);
        Run();
        const long double v = StepVolts(kFinestStep) / IntervalS();
        const long double peak = Highest(Stored()).current - cdl * v;
        EXPECT_NEAR(static_cast<double>(peak / RandlesSevcik(couple, v)), 1.0, 0.02);
        perRoot.push_back(peak / std::sqrt(v));
    }
    for (const long double k : perRoot)
        EXPECT_NEAR(static_cast<double>(k / perRoot.front()), 1.0, 0.01);
}

// Sampled at each step's end, a 1 mV staircase peaks lower: at the sum of the Cottrell
// responses of its steps, worked out here over the applied levels.
TEST_F(RunModelPhysicsTest, StaircaseVoltammogramPeaksAtTheCottrellSuperposition) {
    ASSERT_TRUE(ReadCalibration());
    const RedoxCouple couple = Couple();
    model->SetCell(CellModel::Redox(couple, 1, 1e-7L));
    Voltammogram(*method_, 0, -0.15, 0.35, 0.001, 0.1, kRange10uA);
    Run();
    const long double dt = IntervalS();
    const std::int32_t first = conf_.PotentialToDac(-0.15);
    const std::int32_t last = conf_.PotentialToDac(0.35);
    const std::int32_t step = conf_.PotentialStepToDac(0.001);
    const long double nf = NernstFactor(couple);
    std::vector<long double> jumps;
    long double before = 0;
    long double expected = 0;
    for (std::int32_t code = first; code <= last; code += step) {
        const long double e = conf_.DacToPotential(static_cast<std::uint16_t>(code));
        const long double fraction = 1 / (1 + std::exp(-nf * (e - couple.formalPotentialV)));
        jumps.push_back(fraction - before);
        before = fraction;
        long double sum = 0;
        const std::size_t m = jumps.size();
        for (std::size_t k = 0; k < m; ++k) sum += jumps[k] / std::sqrt(kPi * (m - k) * dt);
        expected = std::max(expected, sum);
    }
    expected *= kF * couple.areaM2 * couple.concentration * std::sqrt(couple.diffusion);
    const long double peak = Highest(Stored()).current;
    EXPECT_NEAR(static_cast<double>(peak / expected), 1.0, 0.02);
    // The staircase's own shortfall from the linear sweep.
    EXPECT_NEAR(static_cast<double>(expected / RandlesSevcik(couple, StepVolts(0.001) / dt)), 0.935,
                0.01);
}

// Switched 200 mV past E1/2 without Rs, the reversible couple's peaks lie 57.5 to 59.5 mV
// apart at 25 C.
TEST_F(RunModelPhysicsTest, ReversiblePeaksLieFiftyEightMillivoltsApart) {
    ASSERT_TRUE(ReadCalibration());
    const RedoxCouple couple = Couple();
    model->SetCell(CellModel::Redox(couple, 0, 1e-7L));
    Voltammogram(*method_, kCurrentAveraging, -0.15, 0.3, kFinestStep, 0.1, kRange10uA);
    Run();
    const std::vector<Point> points = Stored();
    const long double separation = PeakPotential(points, Highest(points), kRange10uA) -
                                   PeakPotential(points, Lowest(points), kRange10uA);
    EXPECT_GE(static_cast<double>(separation), 0.0575);
    EXPECT_LE(static_cast<double>(separation), 0.0595);
}

// Differential pulse of +5 mV: the difference peaks at E1/2 - dE / 2 and is 90.4 mV wide at
// half height for one electron.
TEST_F(RunModelPhysicsTest, DifferentialPulsePeaksHalfAPulseBeforeTheHalfWavePotential) {
    ASSERT_TRUE(ReadCalibration());
    const RedoxCouple couple = Couple();
    model->SetCell(CellModel::Redox(couple, 1, 1e-7L));
    SetHeader(*method_, 3, 1, 0);
    UseOnly(*method_, {"E start", "E end", "Pulse time", "Pulse amplitude", "E step", "Scanrate",
                       "Current Range"});
    Set("E start", -0.15);
    Set("E end", 0.35);
    Set("Pulse time", 0.05);
    Set("Pulse amplitude", 0.005);
    Set("E step", 0.001);
    Set("Scanrate", 0.01);
    SetChoice("Current Range", kRange10uA);
    Run();
    const std::vector<Point> points = Stored();
    ASSERT_EQ(points.size(), 501u);
    const auto top = std::max_element(points.begin(), points.end(),
                                      [](auto& a, auto& b) { return a.current < b.current; });
    const long double dE = StepVolts(0.005);
    EXPECT_NEAR(static_cast<double>(PeakPotential(points, *top, kRange10uA)),
                static_cast<double>(couple.formalPotentialV - dE / 2),
                static_cast<double>(StepVolts(0.001)));
    // Where the difference crosses half its height, interpolated between points.
    const long double half = top->current / 2;
    const auto crossing = [&](auto from, auto to) {
        auto after = std::find_if(from, to, [&](const Point& p) { return p.current < half; });
        const Point& in = *(after - 1);
        return in.x + (after->x - in.x) * (in.current - half) / (in.current - after->current);
    };
    const long double right = crossing(top, points.end());
    const long double left = crossing(std::make_reverse_iterator(top + 1), points.rend());
    EXPECT_NEAR(static_cast<double>((right - left) / 0.0904L), 1.0, 0.05);
}

// Chronopotentiometry: E = I R on a resistor and I R + I t / C on a series RC, each point at
// its interval's end, within a count of the potential input.
TEST_F(RunModelPhysicsTest, ChronopotentiometryChargesTheCapacitor) {
    ASSERT_TRUE(ReadCalibration());
    const long double r = 1000, c = 1e-3L, amperes = 1e-4L, dt = 0.01L;
    const struct {
        const char* name;
        CellModel cell;
        long double farads;  // 0: none
    } cases[] = {{"resistor", CellModel::Resistor(r), 0},
                 {"series RC", CellModel::SeriesRc(r, c), c}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        list->Clear();
        model->SetCell(k.cell);
        SetHeader(*method_, 2, 1, translator_test::kGalvanostatic);
        UseOnly(*method_, {"I_Levels", "Interval time", "Current Range"});
        Set("Interval time", static_cast<double>(dt));
        SetRows("I_Levels", 1);
        Set("I_Levels.I[1]", static_cast<double>(amperes));
        Set("I_Levels.time[1]", 1.0);
        SetChoice("Current Range", kRange1mA);
        Run();
        const std::vector<Point> points = Stored();
        ASSERT_EQ(points.size(), 100u);
        // The current the DAC applies for the set value.
        const long double applied = conf_.QuantizeCurrent(kRange1mA, amperes);
        EXPECT_NEAR(static_cast<double>(applied / amperes), 1.0, 0.003);
        for (std::size_t n = 0; n < points.size(); ++n) {
            const long double t = (n + 1) * dt;
            const long double e = applied * r + (k.farads > 0 ? applied * t / k.farads : 0);
            SCOPED_TRACE("point " + std::to_string(n + 1));
            EXPECT_NEAR(static_cast<double>(points[n].x), static_cast<double>(t), 1e-9);
            EXPECT_NEAR(static_cast<double>(points[n].current), static_cast<double>(e),
                        static_cast<double>(conf_.PotentialPerCount(0)));
        }
    }
}

// Rs + (Rct + sigma (1 - j) / sqrt(w)) parallel to Cdl, over six decades.
TEST_F(RunModelPhysicsTest, ImpedanceOfRandlesWithWarburgFollowsTheCircuit) {
    ASSERT_TRUE(ReadCalibration());
    const long double rs = 100, rct = 1000, cdl = 1e-6L, sigma = 300;
    model->SetCell(CellModel::RandlesWarburg(rs, rct, cdl, sigma));
    const std::vector<double> hz = {10000, 1000, 100, 10, 1, 0.1, 0.01};
    run_model_test::ImpedanceScan(*method_, hz);
    Run(3'600'000);
    const TZtLine& line = list->GetResult(list->Count());
    ASSERT_EQ(line.Count(), static_cast<std::int32_t>(hz.size()));
    for (std::int32_t row = 1; row <= line.Count(); ++row) {
        const long double f = line.Get(3, row);
        SCOPED_TRACE(std::to_string(static_cast<double>(f)) + " Hz");
        const long double w = 2 * kPi * f;
        const std::complex<long double> zf =
            rct + sigma * std::complex<long double>(1, -1) / std::sqrt(w);
        const std::complex<long double> expected =
            rs + zf / (1.0L + std::complex<long double>(0, w * cdl) * zf);
        const std::complex<long double> z(line.Get(1, row), line.Get(2, row));
        EXPECT_NEAR(static_cast<double>(std::abs(z) / std::abs(expected)), 1.0, 0.005);
        EXPECT_NEAR(static_cast<double>((std::arg(z) - std::arg(expected)) * 180 / kPi), 0.0, 0.2);
    }
}

// A slow Tafel sweep of +-250 mV over a Butler-Volmer electrode: the corrosion model fit gives
// back Ecorr, icorr and both Tafel slopes.
TEST_F(RunModelPhysicsTest, CorrosionModelFitRecoversTheButlerVolmerElectrode) {
    ASSERT_TRUE(ReadCalibration());
    // Ecorr -0.4 V, icorr 10 uA, Tafel slopes 100 and 120 mV per decade; Cdl v = 1e-12 A.
    model->SetCell(CellModel::Corroding({-0.4L, 1e-5L, 0.1L, 0.12L}, 0, 1e-9L));
    SetHeader(*method_, 5, 2, 0);
    UseOnly(*method_, {"E start", "E end", "E step", "Scanrate", "Current Range"});
    Set("E start", -0.65);
    Set("E end", -0.15);
    Set("E step", 0.001);
    Set("Scanrate", 0.001);
    SetChoice("Current Range", kRange10mA);
    Run(1'000'000);
    ASSERT_EQ(list->Count(), 1);

    Toptionresults options;
    options.RebuildIndex();
    Tmethodparameter& corrosion = options.ParamByName("Corrosion");
    corrosion.ChildSet->RebuildIndex();
    platform::RecordingMessageSink sink;
    CorrosionAnalysis analysis(sink);
    analysis.SetData(list->GetResult(1), &corrosion, nullptr);
    analysis.StartAnalysis(CorrosionMode::Model, true, false);
    ASSERT_TRUE(sink.Messages().empty());
    const auto stored = [&](const char* key) {
        return static_cast<double>(
            corrosion.ChildSet->ParamByName(std::string("Corrosion results.") + key).Working.Value);
    };
    EXPECT_NEAR(stored("Model_Ecorr") / -0.4, 1.0, 0.01);
    EXPECT_NEAR(stored("Model_Icorr") / 1e-5, 1.0, 0.01);
    EXPECT_NEAR(stored("Model_ba") / 0.1, 1.0, 0.01);
    EXPECT_NEAR(stored("Model_bc") / 0.12, 1.0, 0.01);
}

}  // namespace
}  // namespace simulator
