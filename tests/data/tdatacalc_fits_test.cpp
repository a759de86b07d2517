/*
 * Checks the polynomial fits that turn a measured impedance result into calibration coefficients.
 * Synthetic results are generated from known polynomials and fitted through Tdatacalc; the
 * coefficients are then read back from the bound TEnvoptionfile record, where they must equal the
 * originals divided by the real constant term. The fixture ties record, device configuration,
 * calculator and clock together before a test body runs, and holds the four outputs in which a fit
 * reports its quality. Further tests cover results that cannot be stored and the curve handed to
 * the preview overlay.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "data/tdatacalc.h"
#include "graph/z_data.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "platform/checked_math.h"
#include "platform/clock.h"
#include "platform/errors.h"

namespace {

namespace layout = envoption_layout;
constexpr double kPi = std::numbers::pi;

// The main window's overlay, recording how often it was told of a change.
class FakePreview : public ICalibrationPreview {
public:
    // Keeps a reference to the line, so the line must outlive the preview.
    explicit FakePreview(const TZtLine& current) : current_(current) {}
    TZtContainer& OverlayContainer() override { return overlay; }
    const TZtLine& ActiveCurrentResult() override { return current_; }
    void OverlayChanged() override { ++changes; }

    TZtContainer overlay;
    int changes = 0;

private:
    const TZtLine& current_;
};

// An impedance result whose rows follow re(f), im(f) at f = step, 2 step, ... rows step Hz.
std::unique_ptr<TZtLine> Result(std::int32_t rows,
                                const std::function<long double(long double)>& re,
                                const std::function<long double(long double)>& im,
                                long double step = 1) {
    auto line = std::make_unique<TZtLine>();
    // Rows count from 1, so the first frequency is step and not 0. Multiplying i by step, instead
    // of adding step each time, keeps rounding errors from piling up over the 120 rows of the
    // longest result.
    for (std::int32_t i = 1; i <= rows; ++i) {
        const long double f = i * step;
        line->Append(re(f), im(f), f);
    }
    return line;
}

class FitTest : public testing::Test {
protected:
    FitTest() {
        // The configuration gets its record first, so calc is handed a pair that already belongs
        // together.
        deviceConf.SetRecord(record);
        calc.SetCalibration(record, deviceConf);
        calc.Clock = &clock;
    }
    // Runs while record is still alive: the program-wide registry is cleared before the fixture's
    // members are destroyed.
    ~FitTest() override { InstrumentRecords().Reset(); }

    TEnvoptionfile record;
    Tdevice_conf deviceConf;
    Tdatacalc calc{1};
    platform::VirtualClock clock;
    // The outputs start at -1, which no test expects, so an output that a fit leaves unwritten
    // cannot pass for a result of 0.
    long double spread = -1;
    long double maxPhase = -1;
    long double meanDeviation = -1;
    long double meanPhaseDeviation = -1;
};

TEST_F(FitTest, StageFitStoresNormalisedCoefficientsAndEnablesItsStages) {
    // 2 (1 + 0.01 f + 0.001 f^2) + j 2 (0.005 f - 0.0002 f^3) at 0.1 .. 12 Hz, more rows than
    // a calibration run usually has: the fit must find the coefficients divided by the real
    // constant term 2.
    const auto re = [](long double f) { return 2 * (1 + 0.01L * f + 0.001L * f * f); };
    const auto im = [](long double f) { return 2 * (0.005L * f - 0.0002L * f * f * f); };
    const auto result = Result(120, re, im, 0.1L);
    const std::uint32_t before = clock.TickCount();
    calc.FitStageCalibration(1, *result, spread, maxPhase, meanDeviation, meanPhaseDeviation);

    // Index k holds the coefficient of f^(k+1). The constant term has no slot, since the division
    // makes it 1.
    const long double expectedRe[5] = {0.01L, 0.001L, 0, 0, 0};
    const long double expectedIm[5] = {0.005L, 0, -0.0002L, 0, 0};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // The normal equations of a degree-5 fit over 120 rows lose some digits.
        EXPECT_NEAR(static_cast<double>(record.Get(layout::AcCalStageField(1, 0, k))),
                    static_cast<double>(expectedRe[k]), 1e-9);
        EXPECT_NEAR(static_cast<double>(record.Get(layout::AcCalStageField(1, 1, k))),
                    static_cast<double>(expectedIm[k]), 1e-9);
    }
    // Stage 1 sets bit 1, and the equality shows that no other bit came with it.
    EXPECT_EQ(record.Get(layout::kAcCalStageMask), 2);
    // Real parts rise from re(0.1) to re(12).
    EXPECT_NEAR(static_cast<double>(spread), static_cast<double>(1 - re(0.1L) / re(12)), 1e-12);
    // The fabs matters: the imaginary part turns negative above 5 Hz, and the largest ratio, about
    // 0.226 at 12 Hz, belongs to a negative phase whose size, some 12.7 degrees, is what the fit
    // reports.
    long double worst = 0;
    for (int i = 1; i <= 120; ++i)
        worst = std::max(worst, std::fabs(im(i / 10.0L) / re(i / 10.0L)));
    EXPECT_NEAR(static_cast<double>(maxPhase), std::atan(static_cast<double>(worst)) * 180 / kPi,
                1e-9);
    // The rows lie exactly on a polynomial the fit can represent, so only rounding separates curve
    // and data.
    EXPECT_NEAR(static_cast<double>(meanDeviation), 0, 1e-6);
    EXPECT_GE(platform::TicksSince(before, clock.TickCount()), 3000U);

    // Stages 2 and 3 share one flag value; stage 4 has its own bit.
    calc.FitStageCalibration(3, *result, spread, maxPhase, meanDeviation, meanPhaseDeviation);
    // Flags accumulate: 2 from stage 1 joined by 1 gives 3, and stage 4 then adds 4 to make 7.
    EXPECT_EQ(record.Get(layout::kAcCalStageMask), 3);
    calc.FitStageCalibration(4, *result, spread, maxPhase, meanDeviation, meanPhaseDeviation);
    EXPECT_EQ(record.Get(layout::kAcCalStageMask), 7);
}

TEST_F(FitTest, RangeFitUsesSquaredFrequencyForTheRealPart) {
    // 3 (1 + 1e-3 f^2 + 1e-6 f^4) + j 3 (0.02 f + 1e-4 f^2).
    const auto result = Result(
        20, [](long double f) { return 3 * (1 + 1e-3L * f * f + 1e-6L * f * f * f * f); },
        [](long double f) { return 3 * (0.02L * f + 1e-4L * f * f); });
    // Two stage flags are set beforehand and must survive. Range 5 adds bit 8 + 5, so 0x0003
    // becomes 0x2003.
    record.Set(layout::kAcCalStageMask, 0x0003);
    calc.FitRangeCalibration(5, *result, spread, maxPhase, meanDeviation, meanPhaseDeviation);
    // The real coefficients belong to f^2 and f^4, the imaginary ones to f and f^2, each after
    // division by 3.
    EXPECT_NEAR(static_cast<double>(record.Get(layout::AcCalRangeField(5, 0, 0))), 1e-3, 1e-12);
    EXPECT_NEAR(static_cast<double>(record.Get(layout::AcCalRangeField(5, 0, 1))), 1e-6, 1e-14);
    EXPECT_NEAR(static_cast<double>(record.Get(layout::AcCalRangeField(5, 1, 0))), 0.02, 1e-12);
    EXPECT_NEAR(static_cast<double>(record.Get(layout::AcCalRangeField(5, 1, 1))), 1e-4, 1e-13);
    EXPECT_EQ(record.Get(layout::kAcCalStageMask), 0x2003);
}

TEST_F(FitTest, EqualRealPartsGiveNoSpread) {
    const auto result = Result(
        10, [](long double) { return 50.0L; }, [](long double f) { return f; });
    calc.FitStageCalibration(0, *result, spread, maxPhase, meanDeviation, meanPhaseDeviation);
    // Exactly 0, because the smallest and the largest real part are the same number. The phase
    // peaks in the last row, at atan(10 / 50), about 11.3 degrees.
    EXPECT_EQ(spread, 0);
    EXPECT_NEAR(static_cast<double>(maxPhase), std::atan(10.0 / 50) * 180 / kPi, 1e-12);
}

TEST_F(FitTest, UnusableResultsLeaveTheRecordAlone) {
    const auto before = record.Image();
    // A copy is needed: Image() gives a view of the record's bytes, which would show any change on
    // both sides of the final comparison.
    const std::vector<std::uint8_t> image(before.begin(), before.end());
    const auto zeroReal = Result(
        10, [](long double) { return 0.0L; }, [](long double f) { return f; });
    EXPECT_THAT(
        [&] {
            calc.FitStageCalibration(0, *zeroReal, spread, maxPhase, meanDeviation,
                                     meanPhaseDeviation);
        },
        testing::ThrowsMessage<CalibrationFitError>(
            testing::HasSubstr("cannot store the fit of stage 0: its real constant term is 0")));
    EXPECT_THROW(
        calc.FitRangeCalibration(2, *zeroReal, spread, maxPhase, meanDeviation, meanPhaseDeviation),
        CalibrationFitError);
    // One row cannot determine a polynomial. Its real part is 1, so the failure comes from solving
    // the equations and not from a zero constant term.
    const auto oneRow = Result(
        1, [](long double) { return 1.0L; }, [](long double) { return 0.0L; });
    EXPECT_THROW(
        calc.FitStageCalibration(0, *oneRow, spread, maxPhase, meanDeviation, meanPhaseDeviation),
        EMathError);
    // Stage 5 and range 8 are the first numbers past the end. They meet the same zero real parts
    // as above yet give a RangeError, so the number is checked before the constant term is judged.
    EXPECT_THROW(
        calc.FitStageCalibration(5, *zeroReal, spread, maxPhase, meanDeviation, meanPhaseDeviation),
        platform::RangeError);
    EXPECT_THROW(
        calc.FitRangeCalibration(8, *zeroReal, spread, maxPhase, meanDeviation, meanPhaseDeviation),
        platform::RangeError);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), record.Image().begin()));
}

TEST_F(FitTest, PreviewShowsTheFittedCurveOverTheCurrentResult) {
    const auto result = Result(
        8, [](long double f) { return 4 * (1 + 0.5L * f); }, [](long double f) { return f; });
    FakePreview preview(*result);
    calc.Preview = &preview;
    calc.FitStageCalibration(2, *result, spread, maxPhase, meanDeviation, meanPhaseDeviation);
    ASSERT_EQ(preview.overlay.LineCount(), 1);  // the demo curves were cleared
    const TZtLine& shown = *preview.overlay.GetLine(1);
    ASSERT_EQ(shown.Count(), 8);
    for (std::int32_t i = 1; i <= 8; ++i) {
        // The overlay is drawn at the scale of the result, with the constant term 4 multiplied
        // back in: row 2 reads 4 x (1 + 0.5 x 2) = 8.
        EXPECT_NEAR(static_cast<double>(shown.Get(1, i)), 4 * (1 + 0.5 * i), 1e-9) << i;
        EXPECT_NEAR(static_cast<double>(shown.Get(2, i)), i, 1e-9) << i;
    }
    EXPECT_EQ(preview.changes, 1);
    EXPECT_NEAR(static_cast<double>(meanDeviation), 0, 1e-8);
    EXPECT_NEAR(static_cast<double>(meanPhaseDeviation), 0, 1e-8);
}

TEST(ShowCorrectionPreview, ReportsMeanModulusAndPhaseDeviation) {
    // Result rows (3, 4) and (6, 8); polynomials x = 3, y = 0: moduli differ by 2 and 7,
    // phase ratios by 4/3 and 8/6.
    TZtLine result;
    result.Append(3, 4, 1);
    result.Append(6, 8, 2);
    const long double p[2] = {3, 0};
    const long double q[2] = {0, 0};
    long double dev = 0;
    long double ph = 0;
    // Without a preview the deviations are still worked out. The moduli 5 and 10 differ from 3 by
    // 9 in all, which gives 75 percent; the mean phase ratio 4/3 is taken as radians, without an
    // arctangent, and gives about 76.4 degrees.
    ShowCorrectionPreview(nullptr, result, p, q, 2, 1, true, dev, ph);
    EXPECT_NEAR(static_cast<double>(dev), 100.0 * 9 / (2 * 6), 1e-12);
    EXPECT_NEAR(static_cast<double>(ph), (8.0 / 3) * 180 / (2 * kPi), 1e-12);
}

}  // namespace
