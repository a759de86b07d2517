#include "simulator/direct_answers.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "instrument/usb_drv1.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/instrument/link_fakes.h"
#include "tests/simulator/direct_answers_fixture.h"

namespace simulator {
namespace {

namespace layout = envoption_layout;

// The sample reads the load's steady DC state in the range the host set: the current within
// one count of the current ADC for the potential the DAC applies, the potential within a few
// counts of the potential ADC. With the cell off the electrodes show the open-circuit
// potential.
TEST_F(DirectAnswersTest, SampleReadsTheSteadyStateOfTheConnectedLoad) {
    constexpr long double kOcp = 0.0625L;
    answers->SetOpenCircuitPotential(kOcp);
    const struct {
        const char* name;
        std::uint8_t connection;
        int internalDummy;  // selected after connecting, as the host does; -1 none
        bool on;
        long double setV;
        long double ohms;  // 0: nothing connected
        long double restV;
    } cases[] = {
        {"cell on at 0.1 V", 1, -1, true, 0.1L, kRs + kRct, kOcp},
        {"cell on at -0.3 V", 2, -1, true, -0.3L, kRs + kRct, kOcp},
        {"cell off", 1, -1, false, 0.1L, 0, kOcp},
        {"connection off", 0, -1, true, 0.1L, 0, kOcp},
        {"1 kOhm dummy", 3, -1, true, 0.5L, 1e3L, 0},
        {"100 ohm behind the 10 MOhm connection", 5, 6, true, 0.05L, 100, 0},
        {"10 MOhm", 5, -1, true, 1.0L, 1e7L, 0},
    };
    const long double count = conf.CurrentPerCount(kRange1mA);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control.SetCurrentRange(kRange1mA);
        control.SetPotential(c.setV);
        control.SetCellConnection(c.connection, c.on);
        if (c.internalDummy >= 0) {
            ASSERT_TRUE(direct.SelectInternalDummy(static_cast<std::uint8_t>(c.internalDummy)));
        }
        const long double appliedV = conf.DacToPotential(conf.PotentialToDac(c.setV));
        const long double amperes = c.ohms == 0 ? 0.0L : (appliedV - c.restV) / c.ohms;
        const long double volts = c.ohms == 0 ? kOcp : appliedV;
        const Sampled s = SampleNow();
        EXPECT_EQ(s.range, kRange1mA);
        EXPECT_EQ(s.status, 0);
        EXPECT_NEAR(static_cast<double>(s.amperes), static_cast<double>(amperes),
                    static_cast<double>(count));
        EXPECT_NEAR(static_cast<double>(s.volts), static_cast<double>(volts), 1e-3);
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// Under current control the cell carries the current the DAC sets, and its potential follows
// from the cell's DC resistance.
TEST_F(DirectAnswersTest, CurrentControlSetsTheCurrent) {
    control.SetCurrentRange(kRange1mA);
    control.SetPotential(0.0L);
    control.SetCurrent(kRange1mA, 50e-6L);
    control.SetCellConnection(7, true);
    const Sampled s = SampleNow();
    // One step of the current DAC (3000 codes per full scale) on top of the ADC's count.
    const long double tolerance = conf.CurrentPerCount(kRange1mA) + 1e-3L / 3000;
    EXPECT_NEAR(static_cast<double>(s.amperes), 50e-6, static_cast<double>(tolerance));
    EXPECT_NEAR(static_cast<double>(s.volts), 50e-6 * static_cast<double>(kRs + kRct),
                static_cast<double>(tolerance * (kRs + kRct)) + 1e-3);
}

// A cell that is no plain circuit reads its own state: a corroding electrode carries its
// Butler-Volmer current at the set potential, and under current control settles at the
// potential of that current.
TEST_F(DirectAnswersTest, CorrodingCellReadsItsSteadyButlerVolmerState) {
    // Ecorr -0.2 V, icorr 10 uA, Tafel slopes 50 and 100 mV per decade.
    model->SetCell(CellModel::Corroding({-0.2L, 1e-5L, 0.05L, 0.1L}, 0, 1e-6L));
    control.SetCurrentRange(kRange1mA);
    control.SetPotential(-0.1L);
    control.SetCellConnection(1, true);
    const long double appliedV = conf.DacToPotential(conf.PotentialToDac(-0.1L));
    const long double eta = appliedV + 0.2L;
    const long double amperes =
        1e-5L * (std::pow(10.0L, eta / 0.05L) - std::pow(10.0L, -eta / 0.1L));
    EXPECT_NEAR(static_cast<double>(SampleNow().amperes), static_cast<double>(amperes),
                static_cast<double>(conf.CurrentPerCount(kRange1mA)));

    // 10 uA anodic: 10^(eta / ba) - 10^(-eta / bc) = 1 near eta = 12.2 mV, where x = 10^(eta /
    // bc) is the real root of x^3 = x + 1; bisected for the current the DAC really sets.
    control.SetCurrent(kRange1mA, 10e-6L);
    control.SetCellConnection(7, true);
    // Settled: the double layer takes milliseconds to follow the current.
    clock.Advance(1000);
    const long double set = conf.QuantizeCurrent(kRange1mA, 10e-6L);
    const Sampled s = SampleNow();
    long double lo = 0, hi = 0.2L;
    for (int k = 0; k < 100; ++k) {
        const long double mid = (lo + hi) / 2;
        (1e-5L * (std::pow(10.0L, mid / 0.05L) - std::pow(10.0L, -mid / 0.1L)) < set ? lo : hi) =
            mid;
    }
    EXPECT_NEAR(static_cast<double>(s.volts), static_cast<double>(-0.2L + lo), 1e-3);
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// A cell that is no plain circuit follows its held potential in time: the reversible couple
// held far above its formal potential carries the diffusion-limited (Cottrell) current,
// which falls as 1 / sqrt(t) from the step; the corroding electrode carries its Butler-Volmer
// current at once (its double layer charges through Rs in half a millisecond).
TEST_F(DirectAnswersTest, DirectReadingsFollowEveryCellInTime) {
    // The program's redox cell: n = 1, E0 0.25 V, 10 mM, D 1e-9 m2/s, 0.1 cm2, Rs 50 ohm.
    RedoxCouple couple;
    couple.formalPotentialV = 0.25L;
    couple.concentration = 10;
    couple.areaM2 = 1e-5L;
    model->SetCell(CellModel::Redox(couple, 50, 2e-6L));
    control.SetCurrentRange(kRange1mA);
    control.SetPotential(0.4L);
    control.SetCellConnection(1, true);
    const std::uint32_t on = clock.TickCount();
    // i(t) = n F A C sqrt(D / (pi t)) times the oxidised share at the surface, 1 / (1 +
    // exp(-F (E - E0) / (R T))) = 0.9971 at 0.4 V less the drop of 4..9 mV across Rs: 0.996.
    const long double nfac = 96485.33212L * 1e-5L * 10;
    for (const std::uint32_t ms : {1000u, 4000u, 16000u}) {
        SCOPED_TRACE(ms);
        clock.Advance(on + ms - clock.TickCount());
        const long double cottrell = nfac * 0.996L * std::sqrt(1e-9L / (3.14159265L * ms / 1000));
        // 1 % for the share's dependence on the drop across Rs, which falls with the current.
        EXPECT_NEAR(static_cast<double>(SampleNow().amperes), static_cast<double>(cottrell),
                    static_cast<double>(cottrell) * 0.01);
    }
    // Back at 0 V the couple is reduced again: a cathodic current, falling in time as well.
    control.SetPotential(0.0L);
    clock.Advance(1000);
    const long double back = SampleNow().amperes;
    EXPECT_LT(back, -10e-6L);
    clock.Advance(8000);
    EXPECT_GT(SampleNow().amperes, back / 2);

    // The program's corrosion cell: Ecorr -0.45 V, icorr 10 uA, ba 60 mV, bc 120 mV per
    // decade, Rs 10 ohm. The current solves i = icorr (10^((x - Ecorr) / ba) - 10^(-(x -
    // Ecorr) / bc)) at the interface potential x = E - i Rs, bisected over x.
    CorrodingElectrode electrode;
    electrode.corrosionPotentialV = -0.45L;
    electrode.corrosionCurrentA = 1e-5L;
    electrode.anodicTafelV = 0.06L;
    electrode.cathodicTafelV = 0.12L;
    model->SetCell(CellModel::Corroding(electrode, 10, 50e-6L));
    const auto butlerVolmer = [](long double x) {
        return 1e-5L *
               (std::pow(10.0L, (x + 0.45L) / 0.06L) - std::pow(10.0L, -(x + 0.45L) / 0.12L));
    };
    for (const long double volts : {-0.39L, -0.45L, -0.57L}) {
        SCOPED_TRACE(static_cast<double>(volts));
        control.SetPotential(volts);
        clock.Advance(1000);
        const long double applied = conf.DacToPotential(conf.PotentialToDac(volts));
        long double lo = applied - 0.1L, hi = applied + 0.1L;
        for (int k = 0; k < 100; ++k) {
            const long double x = (lo + hi) / 2;
            (butlerVolmer(x) > (applied - x) / 10 ? hi : lo) = x;
        }
        const long double amperes = butlerVolmer(lo);
        const Sampled s = SampleNow();
        EXPECT_NEAR(static_cast<double>(s.volts), static_cast<double>(applied), 1e-3);
        // Two counts of the 1 mA range on top of 1 %.
        EXPECT_NEAR(static_cast<double>(s.amperes), static_cast<double>(amperes),
                    std::fabs(static_cast<double>(amperes)) * 0.01 +
                        2 * static_cast<double>(conf.CurrentPerCount(kRange1mA)));
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// A reading beyond its input's span saturates and lights its overload bit.
TEST_F(DirectAnswersTest, OverloadBitsFollowTheSaturatedInput) {
    const struct {
        const char* name;
        CellModel cell;
        std::uint8_t connection;
        std::uint8_t range;
        std::uint8_t status;
    } cases[] = {
        {"in range", CellModel::Randles(kRs, kRct, kCdl), 1, kRange1mA, 0},
        {"0.9 mA on the 10 uA range", CellModel::Randles(kRs, kRct, kCdl), 1, kRange10uA, 0x04},
        {"a capacitor charged by a current", CellModel::SeriesRc(100, 1e-6), 7, kRange1mA, 0x20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->SetCell(c.cell);
        control.SetCurrentRange(c.range);
        if (c.connection == 7)
            control.SetCurrent(c.range, 1e-4);
        else
            control.SetPotential(1.0L);
        control.SetCellConnection(c.connection, true);
        clock.Advance(5);
        EXPECT_EQ(SampleNow().status, c.status);
    }
}

// The current-overload bit comes at the record's own threshold, 24576 x 0.000125 = 3.072 full
// scales of the range (word 190), not where the converter clips (about 4.1 full scales): in
// the sample's alarm query and in the idle report alike, on two ranges. The reading itself
// stays true up to the clip.
TEST_F(DirectAnswersTest, CurrentOverloadBitComesAtTheRecordsThreshold) {
    constexpr long double kThreshold = 3.072L;
    constexpr std::uint8_t kRange10mA = 3;
    const struct {
        std::uint8_t range;
        long double fullScaleA;
        long double multiple;
        std::uint8_t status;
    } cases[] = {
        {kRange1mA, 1e-3L, 0.5L, 0},
        {kRange1mA, 1e-3L, kThreshold * (1 - 1e-6L), 0},
        {kRange1mA, 1e-3L, kThreshold * (1 + 1e-6L), 0x04},
        {kRange1mA, 1e-3L, 3.6L, 0x04},
        {kRange1mA, 1e-3L, 5.0L, 0x04},
        {kRange10mA, 1e-2L, 0.5L, 0},
        {kRange10mA, 1e-2L, kThreshold * (1 - 1e-6L), 0},
        {kRange10mA, 1e-2L, kThreshold * (1 + 1e-6L), 0x04},
        {kRange10mA, 1e-2L, 3.6L, 0x04},
        {kRange10mA, 1e-2L, 5.0L, 0x04},
    };
    const long double appliedV = conf.DacToPotential(conf.PotentialToDac(0.5L));
    ASSERT_TRUE(direct.SetIdleSampling(true));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.range)) + " at " +
                     std::to_string(static_cast<double>(c.multiple)) + " full scales");
        const long double amperes = c.multiple * c.fullScaleA;
        model->SetCell(CellModel::Resistor(appliedV / amperes));
        control.SetCurrentRange(c.range);
        control.SetPotential(0.5L);
        control.SetCellConnection(1, true);
        const Sampled s = SampleNow();
        EXPECT_EQ(s.status, c.status);
        const long double scales = s.amperes / c.fullScaleA;
        if (c.multiple < 4)
            EXPECT_NEAR(static_cast<double>(scales), static_cast<double>(c.multiple), 1e-3);
        else  // clipped by the converter
            EXPECT_TRUE(scales > 4.0L && scales < 4.2L) << static_cast<double>(scales);
        data.calls.clear();
        for (int i = 0; i < 4; ++i) {
            clock.Advance(100);
            despatch->ParseReplies();
        }
        ASSERT_FALSE(data.calls.empty());
        EXPECT_EQ(data.LatestRecord().status, c.status);
    }
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// The potential-overload bit comes beyond the CE overload of the record (word 188: 37600 x
// 0.000265976 V, 10.0 V) in either sign, and the external-input bit when input 1 goes above its
// threshold (word 192: 32768 x 62.5 uV, 2.048 V); both follow the record's words as written.
TEST_F(DirectAnswersTest, PotentialAndExternalOverloadBitsComeAtTheRecordsThresholds) {
    const struct {
        const char* name;
        long double setV;
        long double externalV;
        std::uint16_t ceCode;  // 0: the record's own
        std::uint8_t status;
    } cases[] = {
        {"9.9 V", 9.9L, 0, 0, 0},
        {"10.1 V", 10.1L, 0, 0, 0x20},
        {"-10.1 V", -10.1L, 0, 0, 0x20},
        {"5 V beyond a CE overload of 4.0 V", 5.0L, 0, 15039, 0x20},
        {"external input at its threshold", 1.0L, 2.048L, 0, 0},
        {"external input just above", 1.0L, 2.048L + 1e-6L, 0, 0x10},
        {"external input below zero", 1.0L, -1.5L, 0, 0},
    };
    model->SetCell(CellModel::Resistor(1e6L));
    const std::uint16_t ceCode = model->Record().Get(layout::kCeOverloadCode);
    EXPECT_EQ(ceCode, 37600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->Record().Set(layout::kCeOverloadCode, c.ceCode == 0 ? ceCode : c.ceCode);
        answers->SetAnalogInput(DirectAnswers::kExternalInput, c.externalV);
        control.SetCurrentRange(kRange1mA);
        control.SetPotential(c.setV);
        control.SetCellConnection(1, true);
        EXPECT_EQ(SampleNow().status, c.status);
    }
}

// The slot dialog's exchanges: the stored channel number and the firmware come back, and
// Identify reaches the instrument.
TEST_F(DirectAnswersTest, ChannelNumberAndFirmwareComeBack) {
    control.SetChannelNumber(7);
    control.Identify(3, 30);
    std::array<std::uint16_t, 4> words{};
    ASSERT_TRUE(direct.ReadChannelNumber(words));
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], 454);
    std::uint16_t firmware = 0;
    std::uint16_t program = 0;
    ASSERT_TRUE(direct.ReadSoftwareVersion(firmware, program));
    EXPECT_EQ(firmware, 454);
    EXPECT_EQ(answers->Settings().identifications, 1u);
    answers->SetFirmwareVersion(455);
    ASSERT_TRUE(direct.ReadChannelNumber(words));
    EXPECT_EQ(words[1], 455);
}

// Analog inputs come back through the host's conversion, pair by pair; digital inputs as set.
TEST_F(DirectAnswersTest, AnalogAndDigitalInputsReadBack) {
    answers->SetAnalogInput(3, 1.25L);
    answers->SetAnalogInput(4, -0.5L);
    answers->SetDigitalInputs(false, true);
    control.SelectAnalogInput(2);
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    ASSERT_TRUE(direct.ReadAdc(x, y));
    EXPECT_NEAR(calc.AnalogIn1ToVolts(x), 1.25, 1e-3);
    EXPECT_NEAR(calc.AnalogIn2ToVolts(y), -0.5, 1e-3);
    EXPECT_EQ(direct.ReadDigitalIn1(), 0);
    EXPECT_EQ(direct.ReadDigitalIn2(), 1);
    EXPECT_THROW(answers->SetAnalogInput(9, 0), std::out_of_range);
}

// Back on the default input the ADC reads the cell as a sample does: X the current, Y the
// potential.
TEST_F(DirectAnswersTest, DefaultInputReadsTheCell) {
    answers->SetAnalogInput(1, 1.25L);
    control.SetCurrentRange(kRange1mA);
    control.SetPotential(0.5L);
    control.SetCellConnection(3, true);  // the 1 kOhm dummy
    control.SelectAnalogInput(0);
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    ASSERT_TRUE(direct.ReadAdc(x, y));
    std::uint16_t potential = 0;
    std::uint16_t current = 0;
    std::array<std::uint8_t, 4> ranges{};
    ASSERT_TRUE(direct.Sample(potential, current, ranges));
    EXPECT_EQ(x, current);
    EXPECT_EQ(y, potential);
    EXPECT_NEAR(static_cast<double>(calc.RawToCurrent(x, kRange1mA, 0)), 0.5e-3, 2e-6);
}

// Idle sampling sends the idle record while the link is idle, carrying what a sample reads;
// switched off, or after a disconnect, nothing comes.
TEST_F(DirectAnswersTest, IdleSamplingSendsIdleRecords) {
    control.SetCurrentRange(kRange1mA);
    control.SetPotential(0.1L);
    control.SetCellConnection(1, true);
    std::uint16_t potential = 0;
    std::uint16_t current = 0;
    std::array<std::uint8_t, 4> ranges{};
    ASSERT_TRUE(direct.Sample(potential, current, ranges));

    ASSERT_TRUE(direct.SetIdleSampling(true));
    data.calls.clear();
    for (int i = 0; i < 10; ++i) {
        clock.Advance(100);
        despatch->ParseReplies();
    }
    clock.Advance(50);  // the last report's way through the bridge
    despatch->ParseReplies();
    EXPECT_EQ(std::count(data.calls.begin(), data.calls.end(), "booster"), 4);
    EXPECT_EQ(answers->IdleReports(), 4u);
    const PointRecord& latest = data.LatestRecord();
    EXPECT_EQ(latest.firstWord, current);
    EXPECT_EQ(latest.secondWord, potential);
    EXPECT_EQ(latest.currentRange, kRange1mA);
    EXPECT_EQ(latest.flags, 0);  // no booster

    control.Disconnect();
    clock.Advance(10);
    despatch->ParseReplies();
    data.calls.clear();
    clock.Advance(1000);
    despatch->ParseReplies();
    EXPECT_THAT(data.calls, testing::IsEmpty());
    EXPECT_FALSE(answers->Settings().cellOn);
}

// The identity check, the synchronisation of mode 0 and the check again: the checksum that
// the synchronisation sends becomes the instrument's, so the two are then in step even though
// the host keeps factory settings of its own.
TEST_F(DirectAnswersTest, SynchronisationBringsTheIdentityInStep) {
    record.Set(layout::kDdsNp, std::uint16_t{1234});
    ASSERT_NE(model->Record().Get(layout::kDdsNp), 1234);
    ASSERT_TRUE(direct.SetIdleSampling(false));
    EXPECT_FALSE(despatch->CheckSynchronized());
    direct.Synchronize(0);
    EXPECT_TRUE(despatch->CheckSynchronized());
    EXPECT_EQ(record.Get(layout::kInstrumentChecksum), record.Get(layout::kChecksum));
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

// Options written to the instrument are what another host record reads from it afterwards.
TEST_F(DirectAnswersTest, WrittenOptionsAreReadBack) {
    record.Set(layout::kMaxRepeats, std::uint16_t{77});
    record.Set(layout::kDdsNp, std::uint16_t{1234});
    ASSERT_TRUE(direct.WritePublicOptions());
    ASSERT_TRUE(direct.WriteFactoryOptions());
    TEnvoptionfile other;
    TQVBdirectcontrol reader(other, clock, host);
    reader.SetDespatcher(despatch.get());
    ASSERT_TRUE(reader.ReadPublicOptions());
    ASSERT_TRUE(reader.ReadFactoryOptions());
    EXPECT_EQ(other.Get(layout::kMaxRepeats), 77);
    EXPECT_EQ(other.Get(layout::kDdsNp), 1234);
    EXPECT_THAT(Failures(), testing::IsEmpty());
}

}  // namespace
}  // namespace simulator
