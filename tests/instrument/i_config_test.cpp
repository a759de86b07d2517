/*
 * Checks the instrument's numeric conversions: range names and full scales, the frequency code,
 * correction flags and phase angles. Several tests run a table of cases, with a trace that names
 * the failing one. Range names also depend on the program-wide MicroSign setting, so the tests
 * that change it share a fixture that puts it back.
 */
#include "instrument/i_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "instrument/conversion_settings.h"
#include "platform/errors.h"
#include "platform/micro_sign.h"

namespace {

// The micro sign setting belongs to the whole program and outlives a test. Resetting it in the
// destructor also covers a test that stops early.
class MicroFlag : public testing::Test {
protected:
    ~MicroFlag() override { platform::MicroSign::Program().Reset(); }
};

TEST_F(MicroFlag, NamesCurrentRanges) {
    // The position is the range index, each step a tenth of the one before: index 5 is 10 A / 10^5
    // = 100 microamperes. The literals are split after \xB5 because A is a hex digit and would be
    // read as part of the escape.
    const char* const kNames[] = {"10A",
                                  "1A",
                                  "100mA",
                                  "10mA",
                                  "1mA",
                                  "100\xC2\xB5"
                                  "A",
                                  "10\xC2\xB5"
                                  "A",
                                  "1\xC2\xB5"
                                  "A",
                                  "100nA",
                                  "10nA",
                                  "1nA",
                                  "100pA",
                                  "10pA",
                                  "1pA",
                                  "100fA",
                                  "10fA",
                                  "1fA"};
    platform::MicroSign::Program().SetAsU(false);
    for (std::uint8_t index = 0; index <= 16; ++index) {
        SCOPED_TRACE(static_cast<int>(index));
        EXPECT_EQ(I_config::CurrentRangeName(index), kNames[index]);
    }
    // Indices past 16 fall back to the last name instead of raising.
    EXPECT_EQ(I_config::CurrentRangeName(20), "1fA");
    EXPECT_EQ(I_config::CurrentRangeName(255), "1fA");
}

TEST_F(MicroFlag, KoreanSystemLanguageWritesMicroAsU) {
    platform::MicroSign::Program().SetFromLocale("ko_KR.UTF-8");
    EXPECT_EQ(I_config::CurrentRangeName(5), "100uA");
    EXPECT_EQ(I_config::CurrentRangeName(6), "10uA");
    EXPECT_EQ(I_config::CurrentRangeName(7), "1uA");
    EXPECT_EQ(I_config::CurrentRangeName(4), "1mA");

    // A later locale replaces the Korean choice, so the u spelling must not stick.
    platform::MicroSign::Program().SetFromLocale("de_DE.UTF-8");
    EXPECT_EQ(I_config::CurrentRangeName(5),
              "100\xC2\xB5"
              "A");
}

TEST(ConversionSettings, ResetRestoresAcFactor) {
    ConversionSettings settings;
    settings.SetACfactor(1.5L);
    settings.Reset();
    EXPECT_EQ(settings.ACfactor(), 1.0L);
}

TEST(IConfig, CodesFrequencies) {
    struct Case {
        long double hz;
        std::uint16_t mantissa;
        std::uint8_t exponentLow;
    };
    // The code stands for mantissa / 65536 * 2^(low exponent byte - 127), with the mantissa kept
    // in 32768..65535. For 1000 Hz that is 64000 / 65536 = 0.9765625 times 2^10, so the byte is 10
    // + 127 = 137.
    const Case cases[] = {
        {1000.0L, 64000, 137},
        {0.3L, 19661, 127},
        {1.0L, 32768, 128},
        {2048.5L, 32776, 139},
        // The mantissa rounds to 65536 just below a power of two; one exponent step up
        // with half the mantissa is the same frequency.
        {2047.99L, 32768, 139},
        {128.0L, 32768, 135},
        // Below 1.1e-6 Hz the frequency is taken as 1e-6 Hz: 17180 / 65536 * 2^-18.
        {1e-7L, 17180, 109},
        {-5.0L, 17180, 109},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.hz));
        std::uint16_t mantissa = 0;
        // The high byte is filled beforehand because the function may write the low byte alone;
        // what the caller keeps above it has to survive.
        std::uint16_t exponent = 0xAB00;
        I_config::FrequencyToCode(mantissa, exponent, c.hz);
        EXPECT_EQ(mantissa, c.mantissa);
        EXPECT_EQ(exponent, 0xAB00 | c.exponentLow);
    }
}

TEST(IConfig, FrequencyBeyondExponentByteIsRangeError) {
    // 2^128 is 0.5 * 2^129, whose exponent byte would be 129 + 127 = 256, the first value that
    // does not fit.
    for (const long double hz : {0x1p128L, 1e39L, std::numeric_limits<long double>::quiet_NaN(),
                                 std::numeric_limits<long double>::infinity()}) {
        SCOPED_TRACE(testing::PrintToString(hz));
        std::uint16_t mantissa = 7;
        std::uint16_t exponent = 0x1234;
        EXPECT_THAT(
            [&] { I_config::FrequencyToCode(mantissa, exponent, hz); },
            testing::ThrowsMessage<platform::RangeError>(testing::StrEq("Range check error")));
        // Both outputs keep their old values, so nothing may be stored before the range check has
        // passed.
        EXPECT_EQ(mantissa, 7);
        EXPECT_EQ(exponent, 0x1234);
    }
}

TEST(IConfig, ChoosesCurrentRangeForValue) {
    struct Case {
        long double magnitude;
        std::uint8_t index;
    };
    // The index is the first whose limit 2.5 / 10^index lies below the magnitude. A value exactly
    // on a limit goes one further: 0.025 is not above 0.025 and gives 3, while 0.03 gives 2. The
    // search ends at 9, which also takes zero.
    const Case cases[] = {{2.5000001L, 0}, {2.5L, 1},  {0.3L, 1},    {0.025L, 3},
                          {0.03L, 2},      {3e-8L, 8}, {2.5e-8L, 9}, {0.0L, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.magnitude));
        EXPECT_EQ(I_config::CurrentRangeForValue(c.magnitude), c.index);
    }
}

TEST(IConfig, BistatFullScaleByIndex) {
    struct Case {
        std::uint8_t index;
        long double amperes;
    };
    // Index n gives 0.01 / 10^n for n up to 10; index 11 falls back to the full scale of index 0.
    const Case cases[] = {{0, 0.01L}, {1, 1e-3L}, {4, 1e-6L}, {10, 1e-12L}, {11, 0.01L}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.index));
        // Relative 1e-18: the full scale is one or two roundings of 0.01 / 10^index.
        EXPECT_NEAR(I_config::BistatRangeFullScale(c.index) / c.amperes, 1.0L, 1e-18L);
    }
}

TEST(IConfig, CorrectionBitsSwitchOffTheirCorrection) {
    struct Case {
        bool (*use)(std::uint16_t);
        int bit;
    };
    const Case cases[] = {
        {I_config::UseCorrection0, 0},   {I_config::UseCorrection1, 1},
        {I_config::UseCorrection2, 2},   {I_config::UseCorrection3, 3},
        {I_config::UseCorrection8, 8},   {I_config::UseCorrection9, 9},
        {I_config::UseCorrection10, 10}, {I_config::UseCorrection11, 11},
        {I_config::UseCorrection12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        const auto bit = static_cast<std::uint16_t>(1u << c.bit);
        EXPECT_FALSE(c.use(bit));
        // With all other bits set the correction stays on, so each function must look at its own
        // bit alone.
        EXPECT_TRUE(c.use(static_cast<std::uint16_t>(~bit)));
    }
    // The combined check turns false when bits 8, 9 and 10 are all set. 0x0600 lacks bit 8 and
    // 0x0300 lacks bit 10, so one of the three corrections is still on.
    EXPECT_FALSE(I_config::UseCorrection8to10(0x0700));
    EXPECT_TRUE(I_config::UseCorrection8to10(0x0600));
    EXPECT_TRUE(I_config::UseCorrection8to10(0x0300));
    EXPECT_FALSE(I_config::UseCorrection8to10(0xFFFF));
}

TEST(IConfig, PhaseIsTrueAngleInEveryQuadrant) {
    const long double root3 = std::sqrt(3.0L);
    struct Case {
        long double re;
        long double im;
        long double degrees;
    };
    // A plain atan2 would not pass: it gives -180 for (-1, -0.0) and 180 for (-0.0, 0), where 180
    // and 0 are wanted.
    const Case cases[] = {
        {1, -1, -45},
        {1, 1, 45},
        {-1, 1, 135},
        {-1, -1, -135},
        {0, 5, 90},
        {0, -5, -90},
        {1, root3, 60},
        {-1, -root3, -120},
        {-1, root3, 120},
        {1, -root3, -60},
        {-1, 0, 180},
        {-1, -0.0L, 180},
        {2, 0, 0},
        {0, 0, 0},
        // A zero real part of either sign is the origin, not the negative real axis.
        {-0.0L, 0, 0},
        {-0.0L, -0.0L, 0},
        // 180 - atan(2) in degrees.
        {-1, 2, 116.56505117707798935L},
        // atan(1e-5) in degrees: a tiny real part still gives the true angle.
        {1e-25L, 1e-30L, 5.7295779494e-4L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.re) + " " + testing::PrintToString(c.im));
        // Absolute 1e-9 degrees: the references are hand-worked to about ten digits.
        EXPECT_NEAR(I_config::PhaseDegrees(c.re, c.im), c.degrees, 1e-9L);
    }
}

}  // namespace
