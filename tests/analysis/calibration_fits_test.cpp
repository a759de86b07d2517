/*
 * Runs the calibration fits on impedance lines computed from known circuits and checks what
 * reaches an instrument record. A test fills the model's measured line, copies the record's
 * calibration block, calls Run with a handler, a channel and a target record, then decodes the
 * constant at its offset and compares the remaining bytes with the copy. The line has to be filled
 * and the copy taken before Run. Refused, stopped or failed runs show as a false result and a
 * warning in the message sink. HF residuals take another path: they go to the record behind the
 * channel's data calculation.
 */
#include "analysis/calibration_fits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "platform/message_sink.h"
#include "platform/real48.h"
#include "tests/analysis/equifit_test_support.h"

namespace {

using equifit_test::EquifitTest;
using equifit_test::FillLine;
namespace offset = calibration_offset;

// GoogleTest builds a new fixture for each test, so the record starts from its defaults there, but
// inside one test it keeps what earlier runs stored.
class CalibrationFitsTest : public EquifitTest {
protected:
    // Returns an own copy of the bytes, so a block taken before a run still holds the old state
    // after the record has changed.
    std::vector<std::uint8_t> Block(const TEnvoptionfile& r) const {
        const auto block = r.CalibrationBlock();
        return {block.begin(), block.end()};
    }
    // The constants are stored as six-byte Real48 numbers; `at` is the byte offset inside the
    // calibration block, not inside the whole record image.
    static double Stored(const TEnvoptionfile& r, std::size_t at) {
        return static_cast<double>(platform::DecodeReal48(r.CalibrationBlock().data() + at));
    }
    // The block with the given bytes replaced by those of `after`, to show that only they
    // changed.
    static void ExpectOnlyChanged(const std::vector<std::uint8_t>& before,
                                  const TEnvoptionfile& after,
                                  std::initializer_list<std::size_t> fields) {
        // The listed fields are taken over from the new block, so they can never cause a mismatch
        // here. The check therefore also passes when a run wrote nothing; callers compare the
        // stored values separately.
        std::vector<std::uint8_t> expected = before;
        const auto now = after.CalibrationBlock();
        for (std::size_t at : fields)
            std::copy(now.begin() + at, now.begin() + at + platform::kReal48Bytes,
                      expected.begin() + at);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), now.begin()));
    }

    platform::RecordingMessageSink messages;
    // The initializer dereferences the model while the fixture is being constructed, so the base
    // class must have created it in its constructor; SetUp would be too late. The sink is declared
    // first because members are built in declaration order.
    ImpCalibrations calibrations{*model, messages};
    TEnvoptionfile record;
    CalibrationChannel channel;
};

// Data of the circuit each handler fits, at the values that the Part's examples use: the fits
// start there and stay, so the constants are the worked ones.
TEST_F(CalibrationFitsTest, HandlersStoreTheirConstants) {
    struct Case {
        CalibrationHandler handler;
        equifit_test::Impedance circuit;
        double fLow;
        double fHigh;
        // Offset of the one field that this handler may change.
        std::size_t at;
        double expected;
    };
    // Both gains are 128 times the circuit's corner frequency. Xgain uses R / (2 pi L): 1024 / (2
    // pi * 0.01852) = 8799.9 Hz, times 128 gives 1126390.75. Ygain uses 1 / (2 pi R C): 1024 *
    // 2e-8 = 2.048e-5 s gives 7771.24 Hz, times 128 gives 994718.39. The second Xgain row has
    // another corner and expects about 1358122, which shows that the result follows the data.
    // Celectrometer expects a tenth of the fitted capacitance, Cp the capacitance itself.
    const Case cases[] = {
        {CalibrationHandler::Xgain, equifit_test::SeriesRL(1024, 0.01852), 100, 1e6, offset::kXGain,
         1126390.75},
        {CalibrationHandler::Xgain, equifit_test::SeriesRL(2000, 0.03), 100, 1e6, offset::kXGain,
         128 * 2000 / (6.283185307179586 * 0.03)},
        {CalibrationHandler::Ygain, equifit_test::ParallelRC(1024, 2e-8), 100, 1e6, offset::kYGain,
         994718.39},
        {CalibrationHandler::Cf, equifit_test::SeriesRL(99960, 33.5), 1, 1e5, offset::kFeedbackC,
         1e-7 * 33.5 / 99960},
        {CalibrationHandler::Cmulti10, equifit_test::SeriesRL(1000, 0.00012), 1e4, 1e8,
         offset::kMultiplierC, 0.00012 / (16300.0 * 1000)},
        {CalibrationHandler::Celectrometer, equifit_test::ParallelRC(1000, 6.3e-11), 1e4, 1e8,
         offset::kElectrometerC, 6.3e-12},
        {CalibrationHandler::Cp, equifit_test::ParallelRC(1e5, 1e-9), 10, 1e6, offset::kParallelC,
         1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CalibrationCaption(c.handler));
        FillLine(model->Measured(), c.circuit, c.fLow, c.fHigh);
        // Taken anew for each case, because the record already carries the constants of the cases
        // before it.
        const std::vector<std::uint8_t> before = Block(record);
        ASSERT_TRUE(calibrations.Run(c.handler, channel, &record));
        // The fits end within a few parts per million of the data's circuit.
        EXPECT_NEAR(Stored(record, c.at), c.expected, std::abs(c.expected) * 1e-5);
        ExpectOnlyChanged(before, record, {c.at});
        EXPECT_TRUE(model->FitData().Available);
    }
    // Successful runs are silent, so one message from any case fails the test.
    EXPECT_TRUE(messages.Messages().empty());
}

// The Cp fit leaves its modes behind in the parameter set. The test looks at the set first and
// then calls Execute, which must bring the same two values into the options.
TEST_F(CalibrationFitsTest, CpLeavesModulusFittingInTheSet) {
    FillLine(model->Measured(), equifit_test::ParallelRC(1e5, 1e-9), 10, 1e6);
    ASSERT_TRUE(calibrations.Run(CalibrationHandler::Cp, channel, &record));
    model->Set().RebuildIndex();
    EXPECT_EQ(model->Set().ParamByName("optimize mode").Working.IntValue, 1);
    EXPECT_EQ(model->Set().ParamByName("weight mode").Working.IntValue, 1);
    model->Execute();
    EXPECT_EQ(options.OptimizeMode, 1);
    EXPECT_EQ(options.WeightMode, 1);
}

// With R2 parallel to C and R1 in series, y expects 1 / (2 pi R2 C) and x expects 1 / (2 pi Rp C),
// where Rp is R1 parallel to R2. For 900, 100 and 1.5e-9, Rp is 90, so y = 1061033 Hz and x =
// 1178926 Hz.
TEST_F(CalibrationFitsTest, LowPassCorners) {
    struct Case {
        const char* name;
        bool brisane;
        equifit_test::Impedance circuit;
        double x;
        double y;
    };
    // The first two circuits have different components but the same products R2 C = 1.5e-7 s and
    // Rp C = 1.35e-7 s, hence equal expected corners. In the third, Rp = 473.7 puts the other
    // corner near 224 kHz, below the window as well.
    const Case cases[] = {
        // The Part's example: f1 = 1061033, f2 = 1178926.
        {"Brisane at its start values", true, equifit_test::RRC(900, 100, 1.5e-9), 1178925.5,
         1061032.95},
        {"other instrument at its start values", false,
         equifit_test::RRC(2399.994, 266.666, 5.625014e-10), 1178925.5, 1061032.95},
        // f1 = 106103 Hz lies outside 400 kHz .. 2 MHz, so both fields get 1 MHz.
        {"corner outside the window", true, equifit_test::RRC(900, 1000, 1.5e-9), 1e6, 1e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        channel.brisaneOrMirlo = c.brisane;
        FillLine(model->Measured(), c.circuit, 1e4, 1e8);
        const std::vector<std::uint8_t> before = Block(record);
        // The record still holds the corners of the previous case, so the 1 MHz expected from the
        // last one has to be written over them.
        ASSERT_TRUE(calibrations.Run(CalibrationHandler::LPF, channel, &record));
        EXPECT_NEAR(Stored(record, offset::kXLowPass), c.x, c.x * 1e-5);
        EXPECT_NEAR(Stored(record, offset::kYLowPass), c.y, c.y * 1e-5);
        ExpectOnlyChanged(before, record, {offset::kXLowPass, offset::kYLowPass});
    }
}

TEST_F(CalibrationFitsTest, AStoppedOrFailedFitStoresNothing) {
    FillLine(model->Measured(), equifit_test::SeriesRL(2000, 0.03), 100, 1e6);
    const std::vector<std::uint8_t> before = Block(record);
    // The stop request comes from inside the running fit, through its progress callback. It stays
    // installed for both runs below, so each of them is interrupted.
    model->OnProgress = [&] { model->Stop(); };
    EXPECT_FALSE(calibrations.Run(CalibrationHandler::Xgain, channel, &record));
    EXPECT_FALSE(calibrations.Run(CalibrationHandler::LPF, channel, &record));
    EXPECT_EQ(Block(record), before);
    EXPECT_THAT(messages.Messages(),
                testing::ElementsAre(
                    platform::Message{platform::MessageKind::Warning,
                                      "Xgain was not stored: the fit was stopped before its end."},
                    platform::Message{platform::MessageKind::Warning,
                                      "LPF was not stored: the fit was stopped before its end."}));

    // More points than the fitter takes: the fit fails and says why.
    model->OnProgress = nullptr;
    messages.Clear();
    // 65536 points are one more than the 65535 that the failure text has to mention.
    FillLine(model->Measured(), equifit_test::SeriesRL(2000, 0.03), 100, 1e6, 65536);
    EXPECT_FALSE(calibrations.Run(CalibrationHandler::Cf, channel, &record));
    EXPECT_EQ(Block(record), before);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages()[0].text,
                testing::AllOf(testing::StartsWith("Cf was not stored: the fit failed ("),
                               testing::HasSubstr("65535")));

    // An open electrometer input: a bare 20 pF capacitor leaves the parallel resistance
    // undetermined, the fit's values run off and go back to their start values.
    messages.Clear();
    FillLine(model->Measured(),
             [](double w) { return 1.0 / std::complex<double>(0, w * 20e-12); }, 1e4, 1e8);
    // The run must report failure although the values are back at their start: storing those would
    // look like a valid constant.
    EXPECT_FALSE(calibrations.Run(CalibrationHandler::Celectrometer, channel, &record));
    EXPECT_EQ(Block(record), before);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages()[0].text,
                testing::StartsWith("Celectrometer was not stored: the fit failed ("));
}

TEST_F(CalibrationFitsTest, WithoutARecordNothingIsStored) {
    FillLine(model->Measured(), equifit_test::SeriesRL(1024, 0.01852), 100, 1e6);
    EXPECT_FALSE(calibrations.Run(CalibrationHandler::Xgain, channel, nullptr));
    // A record is passed here and still does not help, because this handler needs the channel's
    // data calculation, which the test leaves unset.
    EXPECT_FALSE(calibrations.Run(CalibrationHandler::HFresiduals, channel, &record));
    EXPECT_THAT(messages.Messages(),
                testing::ElementsAre(
                    platform::Message{platform::MessageKind::Warning,
                                      "Xgain was not stored: no instrument record is current "
                                      "(open the window for a channel's result)."},
                    platform::Message{platform::MessageKind::Warning,
                                      "HF residuals was not stored: no channel is active (open "
                                      "the window from the main window)."}));
}

// Both records start with the same defaults, so a run that wrote to the wrong one would show up as
// a change in channel1.
TEST_F(CalibrationFitsTest, OnlyTheTargetRecordChanges) {
    TEnvoptionfile channel1;
    TEnvoptionfile channel2;
    const std::vector<std::uint8_t> before1 = Block(channel1);
    const std::vector<std::uint8_t> before2 = Block(channel2);
    FillLine(model->Measured(), equifit_test::SeriesRL(1024, 0.01852), 100, 1e6);
    ASSERT_TRUE(calibrations.Run(CalibrationHandler::Xgain, channel, &channel2));
    EXPECT_EQ(Block(channel1), before1);
    ExpectOnlyChanged(before2, channel2, {offset::kXGain});
    // Needed beside the check above, which would also hold if the run had stored nothing.
    EXPECT_NE(Block(channel2), before2);
}

// The fit operations hand their results back through reference arguments and get no record. The
// numbers passed to the first two lie 10 to 50 per cent off the circuit, so returning them
// unchanged would fail. The results are plain corners without the factor 128: 1000 / (2 pi * 1e-3)
// is about 159155 Hz.
TEST_F(CalibrationFitsTest, FitOperationsReturnValuesAndStoreNothing) {
    const std::vector<std::uint8_t> before = Block(record);
    double f = 0;
    FillLine(model->Measured(), equifit_test::SeriesRL(1000, 1e-3), 10, 1e7);
    EXPECT_TRUE(calibrations.FitSeriesRL(f, 900, 1.2e-3));
    EXPECT_NEAR(f, 1000 / (6.283185307179586 * 1e-3), 1);
    FillLine(model->Measured(), equifit_test::ParallelRC(1000, 1e-6), 1, 1e5);
    EXPECT_TRUE(calibrations.FitParallelRC(f, 800, 1.5e-6));
    EXPECT_NEAR(f, 1 / (6.283185307179586 * 1000 * 1e-6), 1e-3);
    double r1 = 0, r2 = 0, c1 = 0;
    FillLine(model->Measured(), equifit_test::RRC(120, 900, 2e-6), 1, 1e5);
    EXPECT_TRUE(calibrations.FitRRC(r1, r2, c1));
    EXPECT_NEAR(r1, 120, 120 * 1e-5);
    EXPECT_NEAR(r2, 900, 900 * 1e-5);
    EXPECT_NEAR(c1, 2e-6, 2e-6 * 1e-5);
    EXPECT_EQ(model->FitData().Equation(), "R1+R2*C1");
    EXPECT_EQ(Block(record), before);
}

TEST_F(CalibrationFitsTest, HfResidualsChangeOnlyTheChannelsStageZeroCorrection) {
    namespace layout = envoption_layout;
    Tdevice_conf deviceConf;
    deviceConf.SetRecord(record);
    Tdatacalc calc(1);
    // The calculation is tied to `record`, while Run below receives `other` as its target; the
    // correction must land in the first.
    calc.SetCalibration(record, deviceConf);
    channel.dataCalc = &calc;
    // 1 + 0.01 f on the real part, 0.005 f on the imaginary one, at 1 .. 40 Hz.
    TZtLine& m = model->Measured();
    m.SetCount(0);
    for (int f = 1; f <= 40; ++f) m.Append(1 + 0.01L * f, 0.005L * f, f);
    const auto image = record.Image();
    // Copied after the setup calls, so that changes made by them do not count as changes made by
    // the run.
    const std::vector<std::uint8_t> before(image.begin(), image.end());
    TEnvoptionfile other;
    ASSERT_TRUE(calibrations.Run(CalibrationHandler::HFresiduals, channel, &other));

    // Coefficient 0 is the slope over frequency: 0.01 for part 0 (real) and 0.005 for part 1
    // (imaginary). The constant 1 of the real part does not appear in it.
    EXPECT_NEAR(static_cast<double>(record.Get(layout::AcCalStageField(0, 0, 0))), 0.01, 1e-9);
    EXPECT_NEAR(static_cast<double>(record.Get(layout::AcCalStageField(0, 1, 0))), 0.005, 1e-9);
    std::vector<std::uint8_t> expected = before;
    const auto now = record.Image();
    // Accepts the new bytes of a field that may change. The comparison covers the whole record
    // image, so a write outside the accepted fields is noticed wherever it lands.
    const auto keep = [&](std::size_t offset, std::size_t width) {
        std::copy(now.begin() + offset, now.begin() + offset + width, expected.begin() + offset);
    };
    for (std::size_t part = 0; part < layout::kAcCalParts; ++part)
        for (std::size_t k = 0; k < layout::kAcCalStageCoefficients; ++k)
            keep(layout::AcCalStageField(0, part, k).Offset(), platform::kReal48Bytes);
    // The two-byte stage mask may change along with the coefficients.
    keep(layout::kAcCalStageMask.Offset(), 2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), now.begin()));
    EXPECT_EQ(Block(other), Block(TEnvoptionfile())) << "the target record is not the channel's";
    InstrumentRecords().Reset();
}

}  // namespace
