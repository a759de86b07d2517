// AC techniques on the simulated instrument: impedance about the DC operating point of the
// nonlinear cells, under potential and current control, and AC voltammetry.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "simulator/program_instruments_cells.h"
#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace simulator {
namespace {

using namespace run_model_test;
using Complex = std::complex<long double>;

constexpr long double kPiL = std::numbers::pi_v<long double>;
constexpr long double kFaraday = 96485.33212L;
constexpr long double kGas = 8.314462618L;

// The program's default couple: 10 mM, one electron, E0 = 0.25 V, 0.1 cm2, D = 1e-9 m2/s, 25 C.
RedoxCouple ProgramCouple() { return ProgramCellNamed("redox").Couple(); }

// The Warburg coefficient of a reversible couple at E1/2, where both forms stand at half the
// bulk concentration: 4 R T / (n^2 F^2 A C sqrt(2 D)), ohm / sqrt(s).
long double HalfWaveWarburg(const RedoxCouple& c) {
    const long double n = c.electrons;
    return 4 * kGas * c.temperatureK /
           (n * n * kFaraday * kFaraday * c.areaM2 * c.concentration * std::sqrt(2 * c.diffusion));
}

class RunModelAcTest : public RunModelTest {
protected:
    void SetUp() override { ASSERT_TRUE(ReadCalibration()); }

    // The impedance the host stored at each frequency against the closed form: |Z| within
    // 0.5 %, the phase within 0.2 degrees.
    void ExpectImpedance(const std::function<Complex(long double)>& expected) {
        const TZtLine& line = list->GetResult(list->Count());
        ASSERT_GT(line.Count(), 0);
        for (std::int32_t row = 1; row <= line.Count(); ++row) {
            const long double f = line.Get(3, row);
            SCOPED_TRACE(std::to_string(static_cast<double>(f)) + " Hz");
            const Complex z(line.Get(1, row), line.Get(2, row));
            const Complex want = expected(f);
            EXPECT_NEAR(static_cast<double>(std::abs(z) / std::abs(want)), 1.0, 0.005);
            EXPECT_NEAR(static_cast<double>((std::arg(z) - std::arg(want)) * 180 / kPiL), 0.0, 0.2);
        }
    }
};

const std::vector<double> kFrequencies = {10000, 1000, 100, 10, 1};

// The Butler-Volmer electrode at its corrosion potential: Rct = 1 / (icorr ln 10 (1/ba +
// 1/bc)) (Stern-Geary) parallel to Cdl, behind Rs.
TEST_F(RunModelAcTest, ImpedanceOfTheCorrodingElectrodeHasItsChargeTransferResistance) {
    const CorrodingElectrode electrode{-0.45L, 1e-5L, 0.06L, 0.12L};
    const long double rs = 10, cdl = 50e-6L;
    model->SetCell(CellModel::Corroding(electrode, rs, cdl));
    ImpedanceScan(*method_, kFrequencies);
    Use({"E start", "Frequencies", "Current Range", "Calibration mode"});
    // The DAC's potential lies a fraction of a millivolt from Ecorr; the slope there counts.
    const long double eta =
        conf_.DacToPotential(conf_.PotentialToDac(-0.45)) - electrode.corrosionPotentialV;
    Set("E start", -0.45);
    Run(600'000);
    EXPECT_EQ(model->Refusal(), "");
    const long double ln10 = std::log(10.0L);
    const long double rct =
        1 / (electrode.corrosionCurrentA * ln10 *
             (std::pow(10.0L, eta / electrode.anodicTafelV) / electrode.anodicTafelV +
              std::pow(10.0L, -eta / electrode.cathodicTafelV) / electrode.cathodicTafelV));
    ExpectImpedance(
        [&](long double f) { return rs + rct / (1.0L + Complex(0, 2 * kPiL * f * rct * cdl)); });
}

// The reversible couple held at E1/2 (without Rs, whose drop under the decaying DC current
// would move the interface off E1/2): Cdl parallel to the Warburg element sigma (1 - j) /
// sqrt(w).
TEST_F(RunModelAcTest, ImpedanceOfTheRedoxCoupleAtItsHalfWavePotentialIsAWarburgElement) {
    // E0 where the DAC puts E start exactly.
    RedoxCouple couple = ProgramCouple();
    couple.formalPotentialV = conf_.DacToPotential(conf_.PotentialToDac(0.25));
    const long double cdl = 2e-6L;
    model->SetCell(CellModel::Redox(couple, 0, cdl));
    ImpedanceScan(*method_, kFrequencies);
    Use({"E start", "Frequencies", "Current Range", "Calibration mode"});
    Set("E start", 0.25);
    Run(600'000);
    EXPECT_EQ(model->Refusal(), "");
    const long double sigma = HalfWaveWarburg(couple);
    ExpectImpedance([&](long double f) {
        const long double w = 2 * kPiL * f;
        const Complex warburg = sigma * Complex(1, -1) / std::sqrt(w);
        return warburg / (1.0L + Complex(0, w * cdl) * warburg);
    });
}

// Under current control the instrument excites the current and reads the potential; the
// Randles circuit's impedance comes back the same.
TEST_F(RunModelAcTest, GalvanostaticImpedanceGivesTheCircuitsImpedance) {
    const long double rs = 100, rct = 1000, cdl = 1e-6L;
    model->SetCell(CellModel::Randles(rs, rct, cdl));
    Header(4, 1, translator_test::kGalvanostatic);
    Use({"I start", "I_Frequencies", "Current Range", "Calibration mode"});
    Set("I start", 1e-4);
    SetRows("I_Frequencies", static_cast<std::int32_t>(kFrequencies.size()));
    for (std::size_t i = 0; i < kFrequencies.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        Set("I_Frequencies.freq[" + n + "]", kFrequencies[i]);
        Set("I_Frequencies.amp[" + n + "]", 1e-5);
    }
    SetChoice("Current Range", kRange1mA);
    SetInt("Calibration mode", kNoCorrections);
    Run(600'000);
    EXPECT_EQ(model->Refusal(), "");
    ExpectImpedance(
        [&](long double f) { return rs + rct / (1.0L + Complex(0, 2 * kPiL * f * rct * cdl)); });
}

// AC voltammetry of the reversible couple (Rs = 0, a Cdl too small to show): the AC current
// peaks at E1/2 with n^2 F^2 A C dE sqrt(w D) / (4 R T).
TEST_F(RunModelAcTest, AcVoltammogramPeaksAtTheHalfWavePotential) {
    const RedoxCouple couple = ProgramCouple();
    model->SetCell(CellModel::Redox(couple, 0, 1e-9L));
    const double amplitude = 0.005, hz = 100;
    Header(3, 3, 0);
    Use({"E start", "E end", "E step", "Scanrate", "Amplitude", "Frequency", "Current Range",
         "Calibration mode"});
    Set("E start", 0.1);
    Set("E end", 0.4);
    Set("E step", 0.002);
    Set("Scanrate", 0.02);
    Set("Amplitude", amplitude);
    Set("Frequency", hz);
    SetChoice("Current Range", kRange1mA);
    SetInt("Calibration mode", kNoCorrections);
    Run(600'000);
    EXPECT_EQ(model->Refusal(), "");
    const std::vector<Point> points = Stored();
    ASSERT_EQ(points.size(), 151u);
    std::size_t peak = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].current > points[peak].current) peak = i;
    EXPECT_NEAR(static_cast<double>(points[peak].x), 0.25, 0.002);
    const long double w = 2 * kPiL * hz;
    const long double height = kFaraday * kFaraday * couple.areaM2 * couple.concentration *
                               amplitude * std::sqrt(w * couple.diffusion) /
                               (4 * kGas * couple.temperatureK);
    // The point nearest E1/2 lies within half a step (1 mV, 0.1 % off the top).
    EXPECT_NEAR(static_cast<double>(points[peak].current / height), 1.0, 0.01);
}

}  // namespace
}  // namespace simulator
