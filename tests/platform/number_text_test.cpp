#include "platform/number_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/errors.h"

namespace platform {
namespace {

// Expected texts are worked by hand from the exact binary values; where a decimal literal
// is not exact in binary, the row says on which side of the tie its stored value lies.

TEST(NumberText, FloatToStrWritesGeneralFifteenDigitForm) {
    constexpr long double kInf = std::numeric_limits<long double>::infinity();
    struct Case {
        long double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {1.0L, "1"},
        {-1.5L, "-1.5"},
        {100.0L, "100"},
        {0.05L, "0.05"},
        // Plain digits down to 0.00001, exponent form below.
        {0.0001L, "0.0001"},
        {0.00005L, "0.00005"},
        {0.00001L, "0.00001"},
        {-0.000012345L, "-0.000012345"},
        {9.99999999999999e-6L, "9.99999999999999E-6"},
        {1e-6L, "1E-6"},
        {-1.5e-7L, "-1.5E-7"},
        // A value that rounds up to 0.00001 is written plain.
        {9.9999999999999995e-6L, "0.00001"},
        // Plain digits up to 15 integer digits, exponent form above.
        {999999999999999.0L, "999999999999999"},
        {1e15L, "1E15"},
        {999999999999999.5L, "1E15"},
        {9.9999999999999995e14L, "1E15"},
        {2.5e20L, "2.5E20"},
        {1e100L, "1E100"},
        {1.23456789012345678e17L, "1.23456789012346E17"},
        // 15 significant digits, half away from zero, trailing zeros dropped.
        {0.1L + 0.2L, "0.3"},
        {0.1 + 0.2, "0.3"},
        {1.0L / 3.0L, "0.333333333333333"},
        {-2.0L / 3.0L, "-0.666666666666667"},
        {123456789012345.5L, "123456789012346"},
        {-123456789012345.5L, "-123456789012346"},
        {0x1p-100L, "7.88860905221012E-31"},  // 7.8886090522101180541...E-31
        {0x1p100L, "1.26765060022823E30"},    // 1267650600228229401496703205376
        {12345678901234.25L, "12345678901234.3"},
        // 2.00000000000000499991 is 2.00000000000000500 in 18 digits, a tie at 15.
        {2.000000000000005L, "2.00000000000001"},
        {-0.3000000000000005L, "-0.300000000000001"},  // -0.300000000000000499991
        {std::numeric_limits<long double>::max(), "1.18973149535723E4932"},
        {std::numeric_limits<long double>::denorm_min(), "3.64519953188247E-4951"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), c.text);
    }
}

TEST(NumberText, FormatExponentWritesSixDigitsAndTwoExponentDigits) {
    struct Case {
        long double value;
        const char* text;
    };
    const Case cases[] = {
        {1.5L, "1.50000E+00"},
        {-2.5e-4L, "-2.50000E-04"},
        {0.0L, "0.00000E+00"},
        {-0.0L, "0.00000E+00"},
        {0.1L, "1.00000E-01"},
        {123456.5L, "1.23457E+05"},  // exact tie rounds away from zero
        {1.234565L, "1.23457E+00"},  // 1.23456499999999999996, 1.234565 in 18 digits
        {-123456.5L, "-1.23457E+05"},
        {999999.5L, "1.00000E+06"},  // carry into the exponent
        {1e100L, "1.00000E+100"},
        {1e-300L, "1.00000E-300"},
        {std::numeric_limits<long double>::max(), "1.18973E+4932"},
        {std::numeric_limits<long double>::denorm_min(), "3.64520E-4951"},
        {-9.999995L, "-1.00000E+01"},  // a typed tie that carries into the exponent
        {9.9999949L, "9.99999E+00"},
        {1e-37L, "1.00000E-37"},  // the edges of the integer path and just beyond
        {1e-38L, "1.00000E-38"},
        {-1e38L, "-1.00000E+38"},
        {1e39L, "1.00000E+39"},
        {std::numeric_limits<long double>::min(), "3.36210E-4932"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatExponent(c.value), c.text);
    }
}

TEST(NumberText, FloatToStrFFormats) {
    struct Case {
        long double value;
        FloatFormat format;
        int precision;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {1234.5L, FloatFormat::General, 4, 0, "1235"},
        {12345.0L, FloatFormat::General, 4, 0, "1.235E4"},
        {12345.0L, FloatFormat::General, 4, 2, "1.235E04"},
        {1234.5L, FloatFormat::Exponent, 3, 3, "1.23E+003"},
        {1234.5L, FloatFormat::Exponent, 3, 0, "1.23E+3"},
        {1234.5678L, FloatFormat::Fixed, 15, 2, "1234.57"},
        {0.125L, FloatFormat::Fixed, 15, 2, "0.13"},
        {-0.5L, FloatFormat::Fixed, 15, 0, "-1"},
        {-0.001L, FloatFormat::Fixed, 15, 2, "0.00"},
        {7.0L, FloatFormat::Fixed, 15, 3, "7.000"},
        {1e20L, FloatFormat::Fixed, 15, 2, "1E20"},
        {1234567.891L, FloatFormat::Number, 15, 2, "1,234,567.89"},
        {-999.5L, FloatFormat::Number, 15, 0, "-1,000"},
        {123.0L, FloatFormat::Number, 15, 1, "123.0"},
        // 18 digits of full 64-bit mantissas on both sides of every digit-generation path:
        // 2^-60 - 2^-124, half of it, 2^124 - 2^60, twice that, 1 + 2^-63.
        {0xFFFFFFFFFFFFFFFFp-124L, FloatFormat::Exponent, 18, 0, "8.67361737988403547E-19"},
        {0xFFFFFFFFFFFFFFFFp-125L, FloatFormat::Exponent, 18, 0, "4.33680868994201774E-19"},
        {0xFFFFFFFFFFFFFFFFp60L, FloatFormat::Exponent, 18, 0, "2.12676479325586540E+37"},
        {0xFFFFFFFFFFFFFFFFp61L, FloatFormat::Exponent, 18, 0, "4.25352958651173079E+37"},
        {0x8000000000000001p-63L, FloatFormat::Exponent, 18, 0, "1.00000000000000000E+0"},
        // 928455029464035206509887488: the 19th digit is 5 and only digits past the 20th
        // tell that it is no tie.
        {0xC.000000000000005p86L, FloatFormat::Exponent, 18, 0, "9.28455029464035207E+26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text);
    }
}

TEST(NumberText, FormatFloatPatterns) {
    struct Case {
        const char* pattern;
        long double value;
        const char* text;
    };
    const Case cases[] = {
        // "0.#": ties go away from zero. The value is first taken to 18 significant digits:
        // the double 0.35 (0.34999999999999997780) stays below its tie, the long double
        // 0.35L (0.349999999999999999995) becomes the tie 0.35 that was typed.
        {"0.#", 0.25L, "0.3"},
        {"0.#", -0.25L, "-0.3"},
        {"0.#", 0.35, "0.3"},
        {"0.#", 0.35L, "0.4"},
        {"0.#", -0.45L, "-0.5"},  // 0.449999999999999999989
        {"0.#", 0.04L, "0"},
        {"0.#", 0.06L, "0.1"},
        {"0.#", 2.0L, "2"},
        // "0.00": 1.005 and 2.675 are stored below their ties.
        {"0.00", 0.125L, "0.13"},
        {"0.00", -0.125L, "-0.13"},
        {"0.00", 1.005, "1.00"},
        {"0.00", 2.675, "2.67"},
        {"0.00", 1.005L, "1.01"},     // 1.00499999999999999999566
        {"0.00", 2.675L, "2.68"},     // 2.67499999999999999996
        {"0.000", 0.0005L, "0.001"},  // 0.000499999999999999999979
        {"0.00", 0.0L, "0.00"},
        {"0.00", -0.001L, "0.00"},
        {"0.00", 12345.678L, "12345.68"},
        // Exponent patterns.
        {"0.000E+00", 0.0L, "0.000E+00"},
        {"0.000E+00", 12345.0L, "1.235E+04"},
        {"0.000E+00", 1.5e-5L, "1.500E-05"},
        {"0.000E+00", -2.5e-4L, "-2.500E-04"},
        {"0.000E+00", 99995.0L, "1.000E+05"},
        {"0.000E+00", 1e100L, "1.000E+100"},
        {"0.000#E+00", 1.5e-5L, "1.500E-05"},
        {"0.000#E+00", 1.23456e-5L, "1.2346E-05"},
        {"0.000#E+00", 12345.0L, "1.2345E+04"},
        {"0.000#E+00", 1.23455L, "1.2346E+00"},  // typed ties go away from zero
        {"0.000#E+00", -1.23455L, "-1.2346E+00"},
        {"0.000#E+00", 9.99995L, "1.000E+01"},  // carry into the exponent
        {"0.000#E+00", 9.99994999L, "9.9999E+00"},
        {"0.000#E+00", -0.0L, "0.000E+00"},
        {"0.000#E+00", 1e-40L, "1.000E-40"},  // beyond the integer path
        {"0.000#E+00", std::numeric_limits<long double>::denorm_min(), "3.6452E-4951"},
        {"0.000#E+00", std::numeric_limits<long double>::max(), "1.1897E+4932"},
        {"0.00000000000000000E+00", 0.1L, "1.00000000000000000E-01"},  // all 18 digits
        {"0.00000000000000000E+00", 1.0L / 3.0L, "3.33333333333333333E-01"},
        {"0E+00", 0.95L, "1E+00"},
        {"0.00E+00", 0.0L, "0.00E+00"},
        {"0.00E-00", 12345.0L, "1.23E04"},
        {"0.00E-00", 0.0012345L, "1.23E-03"},
        {"00.0e+0", 12345.0L, "12.3e+3"},
        // Exponent patterns around the slots: optional digits, literals, own sections.
        {"0.000E+00", 9.9995L, "1.000E+01"},
        {"0.000E+00", -9.9995L, "-1.000E+01"},
        {"0.0E+0", 12345.0L, "1.2E+4"},
        {"0.0E+0000", 1.5e-5L, "1.5E-0005"},
        {"0.00E+0", 1.0e-100L, "1.00E-100"},
        {"#0.0E+0", 12345.0L, "12.3E+3"},
        {".00E+00", 12345.0L, ".12E+05"},
        {"0.0##E+00", 1.5L, "1.5E+00"},
        {"0.0##E+00", 1.0L, "1.0E+00"},
        {"0.000#E+00", 1.5e37L, "1.500E+37"},
        {"0.000#E+00", 2.5e-37L, "2.500E-37"},
        {"0.000#E+00", std::numeric_limits<long double>::lowest(), "-1.1897E+4932"},
        {"0.000#E+00", std::numeric_limits<long double>::min(), "3.3621E-4932"},
        {"'x='0.00E+00' V'", -1.5L, "-x=1.50E+00 V"},
        {"0'|'0.0E+00", 12345.0L, "1|2.3E+03"},
        {"0.00E+00;(0.00E+00)", -2.5e-4L, "(2.50E-04)"},
        {"0.00E+00;(0.00E+00)", 2.5e-4L, "2.50E-04"},
        {"0.0E+00;;'zero'", -1.5L, "-1.5E+00"},
        {"0.0E+00;;'zero'", 0.0L, "zero"},
        {"0.0E+00;;'zero'", -0.0L, "zero"},
        // Optional digits.
        {"#0.0##", 0.0L, "0.0"},
        {"#0.0##", 0.5L, "0.5"},
        {"#0.0##", 12.3456L, "12.346"},
        {"#0.0##", 1234.5L, "1234.5"},
        {"#0.0##", 0.0625L, "0.063"},
        {"#0.0##", -3.0L, "-3.0"},
        {"0.####", 0.05L, "0.05"},
        {"0.####", 1.0L / 3.0L, "0.3333"},
        {"0.####", 2.0L / 3.0L, "0.6667"},
        {"0.####", 10.0L, "10"},
        {"0.#####", 50.0L, "50"},
        {"#.##", 0.5L, ".5"},
        {"000", 7.0L, "007"},
        {".00", 1.5L, "1.50"},
        {"0.", 2.5L, "3"},
        {"0.", -2.5L, "-3"},
        {"0.0", 12345.67L, "12345.7"},
        // Thousands separators.
        {"#,##0.00", 1234567.891L, "1,234,567.89"},
        {"#,##0.00", 0.5L, "0.50"},
        {"#,##0.00", -1234.5L, "-1,234.50"},
        {"#,##0.00", 999.999L, "1,000.00"},
        {"#,##0.00", 123456.0L, "123,456.00"},
        // Literals, quoted and plain.
        {"0.00 V", 1.5L, "1.50 V"},
        {"'x='0.0", 3.14159L, "x=3.1"},
        {"0.0\" Ohm\"", 2.25L, "2.3 Ohm"},
        {"'#;0'0", 5.0L, "#;05"},
        // Sections: positive; negative; zero.
        {"0.00;(0.00);'zero'", 1.5L, "1.50"},
        {"0.00;(0.00);'zero'", -1.5L, "(1.50)"},
        {"0.00;(0.00);'zero'", 0.0L, "zero"},
        {"0.00;(0.00);'zero'", -0.001L, "zero"},
        {"0.00;;'zero'", -1.5L, "-1.50"},
        {"0.0;(0.0)", 0.0L, "0.0"},
        {"0.0;(0.0)", -0.01L, "0.0"},
        // Empty pattern: general 15-digit form; huge values in plain patterns too.
        {"", 1e-6L, "1E-6"},
        {"", 0.5L, "0.5"},
        {"0.000", 2e20L, "2E20"},
        {"0.000", -2e20L, "-2E20"},
        // Plain patterns keep 15 significant digits at most.
        {"0", 123456789012345678.0L, "123456789012346000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.text);
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text);
    }
}

TEST(NumberText, FormatFloatKeepsPatternsApartAcrossCallsAndBuffers) {
    // More patterns than a writer usually alternates between, all of one length, handed over
    // in one buffer that is rewritten for every call: a parse kept from an earlier call must
    // belong to the pattern given now and must not point into the caller's text.
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"0.000", "1234.568"}, {"0E+00", "1E+03"},    {"00000", "01235"},
        {"#,##0", "1,235"},    {"0.0 V", "1234.6 V"}, {"'a'#0", "a1235"},
    };
    std::string buffer;
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pattern) + " in round " + std::to_string(round));
            buffer.assign(c.pattern);
            EXPECT_EQ(FormatFloat(buffer, 1234.5678L), c.text);
        }
    }
}

TEST(NumberText, TryStrToFloatAcceptsStrictNumberText) {
    constexpr long double kOne = 1.0L;
    struct Case {
        const char* text;
        long double value;
    };
    // The expected values are the compiler's own correctly rounded long double literals.
    const Case cases[] = {
        {"0", 0.0L},
        {"1.5", 1.5L},
        {"+7", 7.0L},
        {"-12", -12.0L},
        {"  -2.5E-3 ", -2.5e-3L},
        {"1e3", 1000.0L},
        {"1E+3", 1000.0L},
        {"1.25e-2", 0.0125L},
        {".5", 0.5L},
        {"5.", 5.0L},
        {"000123", 123.0L},
        {"0.1", 0.1L},
        {"0.30000000000000004", 0.30000000000000004L},
        {"1.23456789012346E17", 1.23456789012346e17L},
        {"0.1000000000000000000000000000000001", 0.1000000000000000000000000000000001L},
        {"123456789012345678901234567890", 123456789012345678901234567890.0L},
        {"1e-100", 1e-100L},
        {"1E4000", 1e4000L},
        {"1.18973149535723176502e4932", std::numeric_limits<long double>::max()},
        {"3.64519953188247460253e-4951", std::numeric_limits<long double>::denorm_min()},
        {"2e-4951", std::numeric_limits<long double>::denorm_min()},
        {"1.5e-4951", 0.0L},
        {"1e-5000", 0.0L},
        // 1 + 2^-64 lies exactly halfway between 1 and the next long double: ties to even.
        {"1.0000000000000000000542101086242752217003726400434970855712890625", kOne},
        {"1.00000000000000000005421010862427522170037264004349708557128906250001", kOne + 0x1p-63L},
        {"1.0000000000000000000542101086242752217003726400434970855712890624999", kOne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long double value = -99.0L;
        ASSERT_TRUE(TryStrToFloat(c.text, value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(NumberText, TryStrToFloatRejectsEverythingElse) {
    const char* const texts[] = {
        "",    " ",     "+",     "-",   ".",      "1,5",     "1.5x", "1e",
        "1e+", "1 000", "1.2.3", "e5",  "0x10",   "\t1",     "1\t",  "INF",
        "NAN", "1d",    "--1",   "+-1", "1e5000", "-1e5000", "1 e3",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        long double value = 42.0L;
        EXPECT_FALSE(TryStrToFloat(text, value));
        EXPECT_EQ(value, 42.0L);
        double narrow = 42.0;
        EXPECT_FALSE(TryStrToDouble(text, narrow));
        EXPECT_EQ(narrow, 42.0);
    }
    double narrow = 42.0;
    EXPECT_FALSE(TryStrToDouble("1e309", narrow)) << "beyond the double range";
    EXPECT_EQ(narrow, 42.0);
}

// FloatToStr's texts of the specials read back as those values; any other spelling of them is
// refused as TryStrToFloat refuses it.
TEST(NumberText, TryStrToFloatOrSpecialReadsBackFloatToStrsTexts) {
    const long double inf = std::numeric_limits<long double>::infinity();
    for (const long double v : {inf, -inf, 1.5L, -2.5E-7L}) {
        SCOPED_TRACE(FloatToStr(v));
        long double value = 0;
        ASSERT_TRUE(TryStrToFloatOrSpecial(FloatToStr(v), value));
        EXPECT_EQ(value, v);
    }
    long double nan = 0;
    ASSERT_TRUE(
        TryStrToFloatOrSpecial(FloatToStr(std::numeric_limits<long double>::quiet_NaN()), nan));
    EXPECT_TRUE(std::isnan(nan));
    for (const char* text : {"nan", "inf", "+INF", " NAN", "INF ", "INFINITY", "-NAN", ""}) {
        SCOPED_TRACE(text);
        long double value = 42.0L;
        EXPECT_FALSE(TryStrToFloatOrSpecial(text, value));
        EXPECT_EQ(value, 42.0L);
    }
}

// Expected values are the compiler's correctly rounded double literals of the same texts.
TEST(NumberText, TryStrToDoubleRoundsOnceToTheNearestDouble) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"0.05", 0.05},
        {" -10.92267 ", -10.92267},
        {"1E-5", 1E-5},
        {"0.00001", 0.00001},
        {".5", 0.5},
        {"+2.5E20", 2.5E20},
        {"0", 0.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"1e-400", 0.0},
        // 1 + 2^-53 (halfway between 1 and the next double) plus about 6e-33: a long double
        // rounds it down to the halfway point, and a second rounding to double then goes
        // to the even neighbour 1; rounded once it is 1 + 2^-52.
        {"1.00000000000000011102230246251566", 1.00000000000000011102230246251566},
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99.0;
        ASSERT_TRUE(TryStrToDouble(c.text, value));
        EXPECT_EQ(value, c.value);
    }
    double negativeZero = 1.0;
    ASSERT_TRUE(TryStrToDouble("-0.0", negativeZero));
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(NumberText, FifteenDigitTextsRoundTrip) {
    const char* const texts[] = {
        "0.1",
        "0.123456789012345",
        "3.14159265358979",
        "999999999999999",
        "1.00000000000001",
        "0.00001",
        "9.5E-6",
        "1.23456789012345E-100",
        "9.99999999999999E299",
        "-2.5E20",
        "123456.789012345",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FloatToStr(StrToFloat(text)), text);
    }
    // Any 15-digit mantissa survives text -> value -> text, because 10^15 is far below the
    // 2^64 resolution of the mantissa.
    std::uint64_t state = 12345;
    for (int i = 0; i < 2000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t mantissa = 100000000000000ULL + (state >> 20) % 900000000000000ULL;
        const int exponent = static_cast<int>((state >> 8) % 120) - 60;
        std::string text = IntToStr(static_cast<std::int64_t>(mantissa));
        text.erase(text.find_last_not_of('0') + 1);
        std::string expected = text.substr(0, 1);
        if (text.size() > 1) expected.append(".").append(text, 1);
        expected.append("E").append(IntToStr(exponent));
        const long double value = StrToFloat(expected);
        const std::string written = FloatToStr(value);
        ASSERT_EQ(FloatToStr(StrToFloat(written)), written) << expected;
        ASSERT_EQ(StrToFloat(written), value) << expected;
    }
}

TEST(NumberText, StrToFloatThrowsAndDefaults) {
    EXPECT_THAT([] { StrToFloat("1,5"); }, testing::ThrowsMessage<ConvertError>(testing::StrEq(
                                               "'1,5' is not a valid floating point value")));
    EXPECT_THAT([] { StrToFloat(" "); }, testing::ThrowsMessage<ConvertError>(testing::StrEq(
                                             "' ' is not a valid floating point value")));
    EXPECT_EQ(StrToFloat(" 2.5 "), 2.5L);
    EXPECT_EQ(StrToFloatDef("abc", -1.25L), -1.25L);
    EXPECT_EQ(StrToFloatDef("0.5", -1.25L), 0.5L);
}

TEST(NumberText, IntegerTexts) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case accepted[] = {
        {"0", 0},
        {"-5", -5},
        {"  42  ", 42},
        {"+7", 7},
        {"$FF", 255},
        {"$ff", 255},
        {"-$10", -16},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"$FFFFFFFFFFFFFFFF", -1},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.text);
        std::int64_t value = 99;
        ASSERT_TRUE(TryStrToInt(c.text, value));
        EXPECT_EQ(value, c.value);
    }
    const char* const rejected[] = {
        "",
        " ",
        "+",
        "1.0",
        "12a",
        "1 2",
        "0x10",
        "$",
        "$G",
        "$10000000000000000",
        "9223372036854775808",
        "-9223372036854775809",
        "1e3",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        std::int64_t value = 99;
        EXPECT_FALSE(TryStrToInt(text, value));
        EXPECT_EQ(value, 99);
    }
}

TEST(NumberText, DecimalIntegerTextTakesSignAndDigitsOnly) {
    std::int64_t value = 0;
    EXPECT_TRUE(TryStrToIntDecimal("-12", value));
    EXPECT_EQ(value, -12);
    EXPECT_TRUE(TryStrToIntDecimal("+3", value));
    EXPECT_EQ(value, 3);
    for (const char* text : {"", " 1", "1 ", "$10", "-", "1.0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TryStrToIntDecimal(text, value));
    }
}

TEST(NumberText, StrToIntThrowsAndIntToStrWrites) {
    EXPECT_THAT([] { StrToInt("x"); }, testing::ThrowsMessage<ConvertError>(
                                           testing::StrEq("'x' is not a valid integer value")));
    EXPECT_EQ(StrToInt(" 17"), 17);
    EXPECT_EQ(StrToIntDef("1.5", -3), -3);
    EXPECT_EQ(StrToIntDef("-8", -3), -8);

    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-1), "-1");
    EXPECT_EQ(IntToStr(1234567), "1234567");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

// Exponent patterns whose sections all show the same digits take a short way to them; a
// pattern with a plain negative section takes the full one, and so does a positive value
// written with it. Both must agree byte for byte, above all on values whose digits beyond
// the shown ones read "4999..." or "5000..." (where the 18-digit step makes or breaks a
// tie), and so must the exponent form of FloatToStrF.
TEST(NumberText, ShortExponentDigitsAgreeWithTheFullExpansion) {
    std::mt19937_64 random(0xD161751ULL);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + below(10)));
        return s;
    };
    int differences = 0;
    for (int i = 0; i < 25'000 && differences < 10; ++i) {
        const int shown = 1 + below(12);
        long double v = 0;
        if (below(2) == 0) {
            // Any value: a random 64-bit mantissa over a wide range of binary exponents.
            v = std::ldexp(static_cast<long double>(random() | (std::uint64_t{1} << 63)),
                           below(400) - 263);
        } else {
            // Digits that put a near tie just past the shown ones.
            const char* const tails[] = {"4999999999999", "5000000000000", "49999",
                                         "50000",         "9999999999999", "4999999999999999999"};
            const std::string text = std::to_string(1 + below(9)) + "." + digits(shown - 1) +
                                     tails[below(6)] + digits(below(8)) + "E" +
                                     std::to_string(below(80) - 40);
            v = StrToFloat(text);
        }
        const std::string pattern = "0." + std::string(static_cast<std::size_t>(shown - 1), '0') +
                                    (below(2) == 0 ? "E+00" : "e-000");
        const std::string shortWay = FormatFloat(pattern, v);
        const std::string fullWay = FormatFloat(pattern + ";'-'0", v);
        const std::string exponentForm = FloatToStrF(v, FloatFormat::Exponent, shown, 2);
        const std::string exponentFull =
            FormatFloat("0" + std::string(shown > 1 ? "." : "") +
                            std::string(static_cast<std::size_t>(shown - 1), '0') + "E+00;'-'0",
                        v);
        if (shortWay != fullWay || exponentForm != exponentFull) {
            ADD_FAILURE() << static_cast<double>(v) << " with " << pattern << ": " << shortWay
                          << " / " << fullWay << ", " << exponentForm << " / " << exponentFull;
            ++differences;
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace platform
