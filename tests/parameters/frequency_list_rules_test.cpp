/*
 * Checks the rules that turn a start, an end and a count into a list of scan frequencies, together
 * with the display format, decade and amplitude helpers around them. Frequencies step by a
 * constant ratio; multi-sine scans then move low rows to odd multiples, and coarse scans step
 * around the mains frequency. The expected rows are compared by relative error, since the values
 * span many decades.
 */
#include "parameters/frequency_list_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

// Generated frequencies come from powers of the step ratio; 1e-9 relative is far above the
// long double rounding of eleven multiplications and far below any displayed digit.
void ExpectFrequencies(const std::vector<long double>& actual,
                       const std::vector<long double>& expected, long double tolerance = 1e-9L) {
    // Ends the helper on a size mismatch, because the loop indexes both vectors by the expected
    // size.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        // The quotient makes the tolerance relative, so expected values must not be zero.
        EXPECT_NEAR(static_cast<double>(actual[i] / expected[i]), 1.0,
                    static_cast<double>(tolerance));
    }
}

TEST(FrequencyList, FiveRowsFromTenKilohertzToHundredHertz) {
    // Five rows make four steps, so the ratio is (100 / 10000)^(1/4) = 0.316. The last two
    // arguments are the decade indexes of both ends: 2 is 10 kHz and 4 is 100 Hz.
    const FrequencyList list = GenerateFrequencyList(10000, 100, 5, false, 2, 4);
    EXPECT_EQ(list.Format, "0.");
    ExpectFrequencies(list.Frequencies,
                      {10000, 3162.2776601683795L, 1000, 316.22776601683795L, 100});
    EXPECT_EQ(list.Frequencies.front(), 10000);  // the start is written exactly
}

TEST(FrequencyList, OneFrequencyIsTheStart) {
    // One row has no steps, so neither the end frequency nor the multi-sine flag affects the
    // result.
    const FrequencyList list = GenerateFrequencyList(500, 10, 1, true, 4, 5);
    EXPECT_THAT(list.Frequencies, testing::ElementsAre(500));
}

// 100 Hz down to 1 Hz is a multi-sine scan whose highest frequency is not above 100 Hz: its
// first row goes, and the logarithmic 63.1, 39.8, 25.1, 15.8 ... become odd multiples.
TEST(FrequencyList, MultisineBelow91HertzTakesOddMultiplesAndDropsTheTopRow) {
    // Eleven rows lose the 100 Hz one. The other ten change in place: 63.1 becomes 90, 39.8
    // becomes 70, 25.1 becomes 50, 15.8 becomes 30 and 10 stays.
    const FrequencyList list = GenerateFrequencyList(100, 1, 11, true, 4, 6);
    ExpectFrequencies(list.Frequencies, {90, 70, 50, 30, 10, 9, 7, 5, 3, 1}, 1e-6L);
    EXPECT_EQ(list.Format, "0.00");
}

TEST(FrequencyList, MultisineAscendingToHundredHertzDropsTheLastRow) {
    const FrequencyList list = GenerateFrequencyList(1, 100, 11, true, 6, 4);
    ExpectFrequencies(list.Frequencies, {1, 3, 5, 7, 9, 10, 30, 50, 70, 90}, 1e-6L);
}

TEST(FrequencyList, MultisineAbove100HertzKeepsEveryRowAndTheLogarithmicSteps) {
    // With 1000 Hz as the highest row nothing is dropped, and the logarithmic values stay down to
    // 100 Hz. The rows below it still become 90, 70, 50, 30 and 10.
    const FrequencyList list = GenerateFrequencyList(1000, 10, 11, true, 3, 5);
    ExpectFrequencies(list.Frequencies,
                      {1000, 630.957344480193L, 398.107170553497L, 251.188643150958L,
                       158.489319246111L, 100, 90, 70, 50, 30, 10},
                      1e-6L);
}

TEST(FrequencyList, MainsFrequencyIsAvoidedOnlyForCoarseSteps) {
    struct Case {
        long double f, ratio, expected;
    };
    // With a coarse ratio, 48 Hz up to just below 50 Hz goes to 48 and 50 Hz up to 52 Hz goes to
    // 52. Ratios of 1.02 and 0.97 are fine enough to leave the value alone.
    const Case cases[] = {
        {49, 1.02L, 49}, {51, 0.97L, 51},      {49, 1.06L, 48}, {49, 0.8L, 48},
        {48, 1.2L, 48},  {48.01L, 1.2L, 48},   {50, 1.2L, 52},  {51.99L, 1.2L, 52},
        {52, 1.2L, 52},  {47.9L, 1.2L, 47.9L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<double>(c.f) << " Hz, ratio " << static_cast<double>(c.ratio));
        EXPECT_EQ(AvoidMainsFrequency(c.f, c.ratio), c.expected);
    }
    // 100 frequencies over one decade step by 2.3 %, so 49 Hz stays.
    const FrequencyList dense = GenerateFrequencyList(100, 10, 100, false, 4, 5);
    // Row index 30 lies at 100 * 10^(-30/99) = 49.77 Hz, inside the band that a coarse scan would
    // avoid.
    EXPECT_NEAR(static_cast<double>(dense.Frequencies[30]), 100 * std::pow(0.1, 30.0 / 99), 1e-9);
    EXPECT_GT(dense.Frequencies[30], 49);
    EXPECT_LT(dense.Frequencies[30], 50);
}

TEST(FrequencyList, FormatHasOneMoreDecimalPerDecadeBelow100Hertz) {
    // The format stops at five decimals: 0.005 and 1e-5 both give "0.00000".
    const std::pair<long double, const char*> cases[] = {
        {1e6L, "0."}, {100, "0."},     {99.9L, "0.0"},    {10, "0.0"},         {9.99L, "0.00"},
        {1, "0.00"},  {0.5L, "0.000"}, {0.05L, "0.0000"}, {0.005L, "0.00000"}, {1e-5L, "0.00000"},
    };
    for (const auto& [lowest, format] : cases) {
        SCOPED_TRACE(static_cast<double>(lowest));
        EXPECT_EQ(FrequencyFormat(lowest), format);
    }
}

TEST(FrequencyList, DecadeIndexRoundsUpWithTenPercentTolerance) {
    // Index n stands for 10^(6 - n) Hz. The smallest decade whose 1.1-fold still reaches f is
    // chosen: 1100 fits 1 kHz (3), 1101 needs 10 kHz (2). Values beyond either end take the end
    // index.
    const std::pair<long double, std::int32_t> cases[] = {
        {2e6L, 0},   {110001, 0},   {110000, 1},   {11001, 1},  {1101, 2}, {1100, 3},
        {1000, 3},   {111, 3},      {100, 4},      {12, 4},     {1, 6},    {0.5L, 6},
        {0.011L, 8}, {1.2e-5L, 10}, {1.1e-5L, 11}, {1e-5L, 11}, {0, 11},
    };
    for (const auto& [f, index] : cases) {
        SCOPED_TRACE(static_cast<double>(f));
        EXPECT_EQ(DecadeIndex(f), index);
    }
    EXPECT_EQ(kDecadeTexts[3], "    1 kHz");
    EXPECT_EQ(kDecadeTexts[2], "  10 kHz");
    EXPECT_EQ(DecadeFrequency(0), 1e6L);
    EXPECT_EQ(DecadeFrequency(4), 100);
    EXPECT_NEAR(static_cast<double>(DecadeFrequency(11)), 1e-5, 1e-20);
    EXPECT_THROW(DecadeFrequency(12), platform::RangeError);
    EXPECT_THROW(DecadeFrequency(-1), platform::RangeError);
}

TEST(FrequencyList, CountsFromFrequenciesPerDecade) {
    // Count is rate times decades plus one for the closing end: 128 * 2 + 1 = 257.
    EXPECT_EQ(FrequencyCountForDecades(128, 1000, 10), 257);  // refused by the dialog
    EXPECT_EQ(FrequencyCountForDecades(5, 100, 1), 11);
    EXPECT_EQ(FrequencyCountForDecades(5, 10000, 100), 11);
    EXPECT_EQ(FrequencyCountForDecades(5, 1000, 1000), 1);
    // Not the inverse of the count: the whole count is divided by the decades, 11 / 2 = 5.5. Below
    // one decade the count is returned undivided, so 5 over 0.3 stays 5.
    EXPECT_EQ(FrequenciesPerDecade(11, 2), 6);  // 5.5 rounds to even
    EXPECT_EQ(FrequenciesPerDecade(9, 2), 4);   // 4.5 rounds to even
    EXPECT_EQ(FrequenciesPerDecade(5, 0.3L), 5);
}

TEST(FrequencyList, AmplitudeScanFallsWithTheSquareOfTheRow) {
    const std::vector<long double> amplitudes = AmplitudeScan(0.005L, 4);
    // Row i of n, from 0, gets the factor ((n - i) / n)^2. For four rows that is 1, 0.5625, 0.25
    // and 0.0625, so the last row never reaches zero.
    ExpectFrequencies(amplitudes, {0.005L, 0.0028125L, 0.00125L, 0.0003125L}, 1e-15L);
    ExpectFrequencies(AmplitudeScan(0.01L, 1), {0.01L}, 1e-15L);
}

}  // namespace
