/*
 * Checks the text that the I_config functions produce for currents, potentials, resistances and
 * capacitances, and the scaling of numbers embedded in text lines. The formatter tests walk a
 * table of values: each case seeds a string, passes it as the output argument and compares the
 * whole text, so decimals, spacing and unit are all fixed. A value the formatter refuses must
 * leave the seed in place. The list tests modify a vector in place and compare all of it
 * afterwards.
 */
#include "instrument/value_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

// Matches no formatted result, so finding it after a call proves that the formatter wrote nothing.
constexpr const char* kUnchanged = "previous text";

TEST(ValueText, FormatsCurrentWithPrefix) {
    struct Case {
        double value;
        const char* text;
    };
    // The larger unit starts strictly above 1: 1.0 stays "1000.000 mA" while 2.5 becomes "2.500
    // A". The limit of 1000 is inclusive, and the sign does not affect the choice of prefix.
    const Case cases[] = {
        {0.5, "500.000 mA"},  {2.5, "2.500 A"},      {1000.0, "1000.000 A"}, {1.0, "1000.000 mA"},
        {-3e-9, "-3.000 nA"}, {1.5e-5, "15.000 uA"}, {4.2e-12, "4.200 pA"},  {7e-15, "7.000 fA"},
        {2e-16, "0.000 aA"},  {0.0, "0.000 aA"},     {1500.0, kUnchanged},   {-1500.0, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        // Seeded anew for each case; otherwise a refused value would show the previous case's
        // text.
        std::string text = kUnchanged;
        I_config::FormatCurrent(text, c.value);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ValueText, FormatsPotentialWithPrefix) {
    struct Case {
        double value;
        const char* text;
    };
    // Decimals depend on the range: four in volts, two in millivolts, but three for 5e-6, which
    // two decimals would round to 0.01 mV.
    const Case cases[] = {
        {0.5, "500.00 mV"},        {5e-6, "0.005 mV"},    {2e-7, "0.00 mV"},
        {1.5, "1.5000 V"},         {-0.25, "-250.00 mV"}, {1.0, "1000.00 mV"},
        {-1000.0, "-1000.0000 V"}, {1500.0, kUnchanged},  {-1000.5, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        std::string text = kUnchanged;
        I_config::FormatPotential(text, c.value);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ValueText, ReadoutsLeadTheirValueOrStandAloneOutsideTheLimits) {
    EXPECT_EQ(I_config::PotentialReadout(-1.5L), "E = -1.5000 V");
    // Beyond the limits the label remains, with no number or unit after it.
    EXPECT_EQ(I_config::PotentialReadout(2000.0L), "E = ");
    EXPECT_EQ(I_config::CurrentReadout(2.5e-3L), "I = 2.500 mA");
    EXPECT_EQ(I_config::CurrentReadout(5000.0L), "I = ");
}

TEST(ValueText, FormatsResistanceBySignedValue) {
    struct Case {
        long double value;
        const char* text;
    };
    // Units are picked by signed comparison, so a negative value falls through to the smallest: -5
    // becomes -5 * 1000 = "-5000.00mOhm". The milliohm texts have no space before the unit.
    const Case cases[] = {
        {2e9L, "2.00 GOhm"},     {1000000001.0L, "1000.00 MOhm"},
        {2.5e6L, "2.50 MOhm"},   {4700.0L, "4.70 kOhm"},
        {50.0L, "50.00 Ohm"},    {1.001L, "1001.00mOhm"},
        {-5.0L, "-5000.00mOhm"}, {-2e9L, "-2000000000000.00mOhm"},
        {1e21L, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        std::string text = kUnchanged;
        I_config::FormatResistance(text, c.value);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ValueText, FormatsCapacitanceWithPrefix) {
    struct Case {
        long double value;
        const char* text;
    };
    // Here the magnitude picks the prefix, so -2.2e-5 gives "-22.00 uF", unlike a negative
    // resistance. 0.5 stays in farads rather than becoming 500 mF.
    const Case cases[] = {
        {2.2e-5L, "22.00 uF"}, {-2.2e-5L, "-22.00 uF"}, {0.5L, "0.50 F"},
        {1e-3L, "1.00 mF"},    {4.7e-9L, "4.70 nF"},    {3.3e-11L, "33.00 pF"},
        {5e-16L, "0.50 fF"},   {1e-17L, "10.00 aF"},    {1e21L, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        std::string text = kUnchanged;
        I_config::FormatCapacitance(text, c.value);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ValueText, ScalesNumbersAndKeepsUnitText) {
    // The micro sign's literal is split before "A" because a hex escape takes every hex digit that
    // follows; the two pieces still form one element.
    std::vector<std::string> lines = {"100V",
                                      "400mV",
                                      "10mV",
                                      "1V",
                                      "40mV",
                                      "100\xC2\xB5"
                                      "A",
                                      "1e3mV",
                                      "-2.5E1uV"};
    I_config::ScaleListValues(lines, 0.02);
    // The micro sign is unit text in either spelling, and a lower-case "e" is not an
    // exponent: "1e3mV" reads as 13 with unit "emV".
    const std::vector<std::string> expected = {"2V",
                                               "8mV",
                                               "0.2mV",
                                               "0.02V",
                                               "0.8mV",
                                               "2\xC2\xB5"
                                               "A",
                                               "0.26emV",
                                               "-0.5uV"};
    EXPECT_EQ(lines, expected);
}

TEST(ValueText, LineWithoutNumberStopsScaling) {
    std::vector<std::string> lines = {"1V", "mV", "2V"};
    EXPECT_THAT([&] { I_config::ScaleListValues(lines, 0.02); },
                testing::ThrowsMessage<platform::ConvertError>(
                    testing::StrEq("'' is not a valid floating point value")));
    // Lines are scaled in order and in place: 1 * 0.02 is already stored when "mV" throws, and
    // "2V" is never reached. There is no rollback.
    const std::vector<std::string> expected = {"0.02V", "mV", "2V"};
    EXPECT_EQ(lines, expected);
}

}  // namespace
