// The simulated instrument's signal trace and current interrupt: what the cell does in time
// under the direct control, through the link's exchanges and the host's conversions.

#include <gmock/gmock.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ci_view.h"
#include "platform/byte_order.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "tests/simulator/direct_answers_fixture.h"

namespace simulator {
namespace {

constexpr std::size_t kPairBytes = 4;  // current word, then potential word

// The transient as the channel's source converts it: each pair with the calibration at the
// present range and gain stage 0, as the latest idle report of the instrument gives them.
class LinkSource : public ICurrentInterruptSource {
public:
    LinkSource(TQVBdirectcontrol& direct, const Tdatacalc& calc, std::uint8_t range)
        : direct_(direct), calc_(calc), range_(range) {}

    bool ReadTransient(std::uint16_t intervalCode, CurrentInterruptTransient& samples) override {
        if (!direct_.ReadCurrentInterrupt(kCurrentInterruptSamples, intervalCode)) return false;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const std::uint8_t* pair = direct_.SampleBuffer().data() + k * kPairBytes;
            samples[k] = {calc_.RawToCurrent(platform::ReadU16Le(pair), range_, 0),
                          calc_.RawToPotential(platform::ReadU16Le(pair + 2), 0)};
        }
        return true;
    }

private:
    TQVBdirectcontrol& direct_;
    const Tdatacalc& calc_;
    std::uint8_t range_;
};

// The number of a memo line such as "R = 1.000E+02 Ohm".
long double MemoValue(const std::vector<std::string>& memo, std::string_view label) {
    for (const std::string& line : memo) {
        if (!line.starts_with(label)) continue;
        const std::string_view rest = std::string_view(line).substr(label.size());
        return platform::StrToFloat(rest.substr(0, rest.find(' ')));
    }
    ADD_FAILURE() << "no memo line " << label;
    return 0;
}

// The Randles cell held at 0.5 V carries E / (Rs + Rct) until the interrupt; then no current
// flows, the potential drops at once by the ohmic part to E Rct / (Rs + Rct), and Cdl
// discharges through Rct: exp(-t / (Rct Cdl)), t counted from the fifth sample.
TEST_F(DirectAnswersTest, CurrentInterruptGivesTheRandlesCellsTransient) {
    control.SetCurrentRange(kRange1mA);
    control.SetPotential(0.5L);
    control.SetCellConnection(1, true);
    const long double appliedV = conf.DacToPotential(conf.PotentialToDac(0.5L));
    constexpr std::uint16_t kIntervalCode = 2;  // 20 us
    ASSERT_TRUE(direct.ReadCurrentInterrupt(kCurrentInterruptSamples, kIntervalCode));
    const long double count = conf.CurrentPerCount(kRange1mA);
    for (std::size_t k = 1; k <= kCurrentInterruptSamples; ++k) {
        SCOPED_TRACE("sample " + std::to_string(k));
        const std::uint8_t* pair = direct.SampleBuffer().data() + (k - 1) * kPairBytes;
        const long double amperes = calc.RawToCurrent(platform::ReadU16Le(pair), kRange1mA, 0);
        const long double volts = calc.RawToPotential(platform::ReadU16Le(pair + 2), 0);
        const long double t = (static_cast<long double>(k) - 5) * 20e-6L;
        const bool held = k <= 5;
        const long double expectedA = held ? appliedV / (kRs + kRct) : 0.0L;
        const long double expectedV =
            held ? appliedV : appliedV * kRct / (kRs + kRct) * std::exp(-t / (kRct * kCdl));
        EXPECT_NEAR(static_cast<double>(amperes), static_cast<double>(expectedA),
                    static_cast<double>(count));
        EXPECT_NEAR(static_cast<double>(volts), static_cast<double>(expectedV), 1e-3);
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// The window's evaluation of the instrument's transient finds the solution resistance: R
// within 2 % of Rs by the exponential, which is the decay of these cells, and by the line over
// the first three points. The cells: the Randles cell, its internal dummy (100 ohm + 1 kOhm
// parallel 1 uF), the Randles cell held at a current, and a resistor, whose drop is all ohmic.
TEST_F(DirectAnswersTest, CurrentInterruptWindowFindsTheSolutionResistance) {
    const struct {
        const char* name;
        CellModel cell;
        std::uint8_t connection;
        int internalDummy;  // -1 none
        long double rs;
    } cases[] = {
        {"Randles", CellModel::Randles(kRs, kRct, kCdl), 1, -1, kRs},
        {"Randles dummy", CellModel::Resistor(1), 5, 4, 100},
        {"Randles at 0.4 mA", CellModel::Randles(kRs, kRct, kCdl), 7, -1, kRs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->SetCell(c.cell);
        control.SetCurrentRange(kRange1mA);
        if (c.connection == 7)
            control.SetCurrent(kRange1mA, 0.4e-3L);
        else
            control.SetPotential(0.5L);
        control.SetCellConnection(c.connection, true);
        if (c.internalDummy >= 0) {
            ASSERT_TRUE(direct.SelectInternalDummy(static_cast<std::uint8_t>(c.internalDummy)));
        }
        for (const auto& [fit, item] :
             {std::pair{CurrentInterruptFit::Exponential, 0}, {CurrentInterruptFit::Linear, 3}}) {
            SCOPED_TRACE(fit == CurrentInterruptFit::Linear ? "linear, 3 points" : "exponential");
            platform::RecordingMessageSink messages;
            CurrentInterruptView view(messages);
            LinkSource source(direct, calc, kRange1mA);
            view.Apply(1.0L, fit, item, source);
            EXPECT_THAT(messages.Messages(), testing::IsEmpty());
            EXPECT_NEAR(static_cast<double>(MemoValue(view.Memo(), "R = ") / c.rs), 1.0, 0.02);
        }
    }
}

// A cell is interrupted as it stands, not as it would once settle: 1 kOhm in series with
// 100 uF, 0.1 s after a step to 0.5 V, still charges with E / R exp(-t / RC), and once opened
// keeps its capacitor's charge, so the potential drops by the whole ohmic part. The memo's
// i[0] is that current and R the resistor, by either fit.
TEST_F(DirectAnswersTest, CurrentInterruptTakesACapacitorStillCharging) {
    constexpr long double kR = 1000, kC = 100e-6;
    model->SetCell(CellModel::SeriesRc(kR, kC));
    control.SetCurrentRange(kRange1mA);
    control.SetPotential(0);
    control.SetCellConnection(1, true);
    const long double appliedV = conf.DacToPotential(conf.PotentialToDac(0.5L));
    const long double charging = appliedV / kR * std::exp(-0.1L / (kR * kC));
    for (const CurrentInterruptFit fit :
         {CurrentInterruptFit::Linear, CurrentInterruptFit::Exponential}) {
        SCOPED_TRACE(fit == CurrentInterruptFit::Linear ? "linear" : "exponential");
        control.SetPotential(0);
        clock.Advance(10'000);
        control.SetPotential(0.5L);
        clock.Advance(100);
        platform::RecordingMessageSink messages;
        CurrentInterruptView view(messages);
        LinkSource source(direct, calc, kRange1mA);
        view.Apply(1.0L, fit, 0, source);
        EXPECT_THAT(messages.Messages(), testing::IsEmpty());
        // A millisecond more or less of charging is 1 % of the current.
        EXPECT_NEAR(static_cast<double>(MemoValue(view.Memo(), "i[0] = ") / charging), 1.0, 0.01);
        EXPECT_NEAR(static_cast<double>(MemoValue(view.Memo(), "R = ") / kR), 1.0, 0.02);
    }
}

// The signal trace reads the held cell at the interval asked: a cell of 0.5 mA reads 0.5 mA
// in every sample; a noisy one scatters about it by its noise density over the interval,
// density / sqrt(2 dt).
TEST_F(DirectAnswersTest, SignalTraceReadsTheHeldCell) {
    constexpr long double kNoiseA = 2e-8L;  // A / sqrt(Hz)
    constexpr std::uint16_t kSamples = 200;
    constexpr std::uint16_t kIntervalCode = 50;  // 500 us
    const long double appliedV = conf.DacToPotential(conf.PotentialToDac(0.5L));
    const long double ohms = appliedV / 0.5e-3L;
    const long double spread = kNoiseA / std::sqrt(2 * 500e-6L);
    for (const long double density : {0.0L, kNoiseA}) {
        SCOPED_TRACE(density == 0 ? "quiet" : "noisy");
        model->SetCell(CellModel::Resistor(ohms).WithNoise({density, 0, 7}));
        control.SetCurrentRange(kRange1mA);
        control.SetPotential(0.5L);
        control.SetCellConnection(1, true);
        ASSERT_TRUE(direct.ReadSignalTrace(kSamples, kIntervalCode));
        long double sum = 0;
        long double squares = 0;
        long double lowest = 1;
        long double highest = -1;
        for (std::size_t k = 0; k < kSamples; ++k) {
            const std::uint8_t* pair = direct.SampleBuffer().data() + k * kPairBytes;
            const long double amperes = calc.RawToCurrent(platform::ReadU16Le(pair), kRange1mA, 0);
            EXPECT_NEAR(static_cast<double>(calc.RawToPotential(platform::ReadU16Le(pair + 2), 0)),
                        0.5, 1e-3);
            sum += amperes;
            squares += amperes * amperes;
            lowest = std::min(lowest, amperes);
            highest = std::max(highest, amperes);
        }
        const long double mean = sum / kSamples;
        const long double deviation = std::sqrt(squares / kSamples - mean * mean);
        const long double count = conf.CurrentPerCount(kRange1mA);
        EXPECT_NEAR(static_cast<double>(mean), 0.5e-3, static_cast<double>(count));
        if (density == 0) {
            EXPECT_LE(static_cast<double>(highest - lowest), static_cast<double>(count));
        } else {
            // 200 samples estimate a deviation to about 5 %; one count of rounding adds little.
            EXPECT_NEAR(static_cast<double>(deviation / spread), 1.0, 0.2);
        }
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// A scripted block still replaces the cell's answer, as for the other extended queries.
TEST_F(DirectAnswersTest, AScriptedBlockReplacesTheCellsTransient) {
    instrument->SetExtendedBlock(218, std::vector<std::uint8_t>(200, 0x11));
    control.SetCellConnection(1, true);
    ASSERT_TRUE(direct.ReadCurrentInterrupt(kCurrentInterruptSamples, 2));
    EXPECT_EQ(platform::ReadU16Le(direct.SampleBuffer().data() + 196), 0x1111);
}

}  // namespace
}  // namespace simulator
