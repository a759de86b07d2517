#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/solarcell.h"
#include "platform/message_sink.h"
#include "simulator/cell_models.h"
#include "tests/instrument/translator_test_support.h"
#include "tests/simulator/run_model_fixture.h"

// A solar cell on the simulated instrument, swept from short circuit past open circuit and
// measured through the channel, against the single-diode model and the solar-cell analysis.
namespace simulator {
namespace {

constexpr std::uint8_t kRange10mA = 3;
constexpr long double kBoltzmannOverCharge = 8.617333262e-5L;  // V/K

// The current the cell delivers at v: the root of I = Iph - I0 (exp(b (v + I Rs)) - 1) -
// (v + I Rs) / Rsh, which falls as I grows, by bisection.
long double DeliveredCurrent(const SolarCellDiode& d, long double b, long double v) {
    long double lo = -1;
    long double hi = 1;
    for (int k = 0; k < 200; ++k) {
        const long double i = (lo + hi) / 2;
        const long double vj = v + i * d.seriesOhm;
        const long double excess =
            d.photoCurrentA - d.saturationCurrentA * std::expm1(b * vj) - vj / d.shuntOhm - i;
        (excess > 0 ? lo : hi) = i;
    }
    return lo;
}

TEST_F(RunModelTest, SolarCellSweepFollowsTheDiodeAndTheAnalysisRecoversItsParameters) {
    ASSERT_TRUE(ReadCalibration());
    SolarCellDiode diode;
    diode.photoCurrentA = 5e-3L;
    diode.saturationCurrentA = 1e-10L;
    diode.ideality = 1.3L;
    diode.seriesOhm = 5;
    diode.shuntOhm = 1000;
    const long double b = 1 / (diode.ideality * kBoltzmannOverCharge * diode.temperatureK);
    model->SetCell(CellModel::Solar(diode));
    // Open circuit near 0.59 V; at 0.66 V the cell takes some 8 mA.
    translator_test::SetHeader(*method_, 0, 0, 0);
    translator_test::UseOnly(*method_, {"E start", "E end", "E step", "Scanrate", "Current Range"});
    Set("E start", -0.1);
    Set("E end", 0.66);
    Set("E step", 0.001);
    Set("Scanrate", 0.05);
    SetChoice("Current Range", kRange10mA);
    Run();
    ASSERT_EQ(list->Count(), 1);

    platform::RecordingMessageSink sink;
    SolarCellAnalysis analysis(clock, sink);
    analysis.Model = SolarCellModel::SeriesParallel;
    analysis.SetData(list->GetResult(1), 0, nullptr);
    // The curve as the analysis takes it (delivered current positive): each point within one
    // count of the current input of the model's current at its potential.
    const TZtLine& data = analysis.Data();
    ASSERT_EQ(data.Count(), 761);
    const long double count = conf_.CurrentPerCount(kRange10mA);
    for (std::int32_t k = 1; k <= data.Count(); ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        EXPECT_NEAR(static_cast<double>(data.Get(2, k)),
                    static_cast<double>(DeliveredCurrent(diode, b, data.Get(1, k))),
                    static_cast<double>(count));
    }

    analysis.Calculate();
    EXPECT_THAT(sink.Messages(), testing::IsEmpty());
    // Photo current, diode current, exponent factor, series and parallel resistance.
    const long double truth[] = {diode.photoCurrentA, diode.saturationCurrentA, b, diode.seriesOhm,
                                 diode.shuntOhm};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("parameter " + std::to_string(k));
        EXPECT_NEAR(static_cast<double>(analysis.Parameters()[k] / truth[k - 1]), 1.0, 0.02);
    }
}

}  // namespace
}  // namespace simulator
