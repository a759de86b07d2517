#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extended.h"
#include "platform/number_text.h"
#include "platform/number_text_put.h"

namespace {

// A long double from its sign-and-exponent word and mantissa (integer bit set).
long double FromBits(std::uint16_t signAndExponent, std::uint64_t mantissa) {
    unsigned char image[sizeof(long double)] = {};
    std::memcpy(image, &mantissa, sizeof mantissa);
    std::memcpy(image + 8, &signAndExponent, sizeof signAndExponent);
    long double v = 0;
    std::memcpy(&v, image, sizeof v);
    return v;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// A fixed pseudo-random sequence, the same on every run.
class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_;
    }
    // A random finite bit pattern: any exponent, denormals and the largest values included.
    long double AnyValue() {
        const auto exponent = static_cast<std::uint16_t>(Next() % 0x7FFF);
        const std::uint64_t mantissa = Next() | (exponent != 0 ? 1ull << 63 : 0);
        const auto sign = static_cast<std::uint16_t>(Next() & 0x8000);
        return FromBits(static_cast<std::uint16_t>(sign | exponent), mantissa);
    }

private:
    std::uint64_t state_;
};

TEST(FloatToStrExact, WritesTwentyOneDigitsThatReadBackBitForBit) {
    EXPECT_EQ(platform::FloatToStrExact(0.1L), "0.100000000000000000001");
    EXPECT_EQ(platform::FloatToStrExact(40), "40");
    EXPECT_EQ(platform::FloatToStrExact(-0.5235987755982989L), "-0.52359877559829890001");
    EXPECT_EQ(platform::FloatToStrExact(0), "0");

    Sequence random(0x9E3779B97F4A7C15ull);
    for (int i = 0; i < 2000; ++i) {
        const long double v = random.AnyValue();
        if (!std::isfinite(v)) continue;
        const std::string text = platform::FloatToStrExact(v);
        long double back = 0;
        ASSERT_TRUE(platform::TryStrToFloat(text, back)) << text;
        ASSERT_TRUE(SameBits(v, back) || (v == 0 && back == 0)) << text;
    }
    EXPECT_EQ(platform::FloatToStrExact(std::numeric_limits<long double>::infinity()), "INF");
}

// The appending writers must give what the allocating ones give, character for character,
// and leave what out held before; FormatExponent, which takes the same short path, must give
// what the full expansion of FloatToStrF gives. The writer from a stored image gives the same
// text or hands the value on (0); returns whether it wrote.
bool ExpectSameText(long double v) {
    std::string exponentText = "x";
    platform::AppendExponentText(exponentText, v);
    std::string floatText = "y";
    platform::AppendFloatText(floatText, v);
    SCOPED_TRACE(platform::FloatToStrExact(v));
    EXPECT_EQ(exponentText, std::string("x").append(platform::FormatExponent(v)));
    EXPECT_EQ(platform::FormatExponent(v),
              platform::FloatToStrF(v, platform::FloatFormat::Exponent, 6, 2));
    EXPECT_EQ(floatText, std::string("y").append(platform::FloatToStr(v)));

    std::uint8_t image[platform::kExtendedBytes];
    platform::WriteExtended(v, image);
    char put[platform::kExponentTextMax];
    const std::size_t n = platform::PutShortExponentText(image, put);
    EXPECT_LE(n, 12u);
    if (n != 0) {
        EXPECT_EQ(std::string_view(put, n), std::string_view(exponentText).substr(1));
    }
    // The general form from the image takes the same short path.
    char putFloat[platform::kFloatTextMax];
    const std::size_t m = platform::PutShortFloatText(image, putFloat);
    EXPECT_EQ(m != 0, n != 0);
    if (m != 0) {
        EXPECT_EQ(std::string_view(putFloat, m), std::string_view(floatText).substr(1));
    }
    return n != 0;
}

TEST(AppendNumberText, HandWorkedValues) {
    struct Case {
        long double v;
        const char* exponent;
        const char* general;
    };
    const Case cases[] = {
        {0, "0.00000E+00", "0"},
        {-0.0L, "0.00000E+00", "0"},
        {1.5L, "1.50000E+00", "1.5"},
        {-2.5e-4L, "-2.50000E-04", "-0.00025"},
        {0.35L, "3.50000E-01", "0.35"},
        // Ties at the sixth digit round away from zero; 1.0000005 is not quite the tie in
        // binary but is one as typed.
        {1.0000005L, "1.00000E+00", "1.0000005"},
        {0.125L, "1.25000E-01", "0.125"},
        {1, "1.00000E+00", "1"},
        {-4096, "-4.09600E+03", "-4096"},
        {562949953421311.0L, "5.62950E+14", "562949953421311"},
        {999999999999999.0L, "1.00000E+15", "999999999999999"},
        {1e15L, "1.00000E+15", "1E15"},
        {9.999995L, "1.00000E+01", "9.999995"},
        {-9.9999949L, "-9.99999E+00", "-9.9999949"},
        {999999.5L, "1.00000E+06", "999999.5"},
        {0.00001L, "1.00000E-05", "0.00001"},
        {0.000001L, "1.00000E-06", "1E-6"},
        {123456789012345678.0L, "1.23457E+17", "1.23456789012346E17"},
        {1e100L, "1.00000E+100", "1E100"},
        {-3.3e-200L, "-3.30000E-200", "-3.3E-200"},
        {std::numeric_limits<long double>::denorm_min(), "3.64520E-4951", "3.64519953188247E-4951"},
        {std::numeric_limits<long double>::infinity(), "INF", "INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general);
        std::string exponentText;
        platform::AppendExponentText(exponentText, c.v);
        std::string floatText;
        platform::AppendFloatText(floatText, c.v);
        EXPECT_EQ(exponentText, c.exponent);
        EXPECT_EQ(floatText, c.general);
    }
}

TEST(AppendNumberText, MatchesTheGeneralWritersOverManyValues) {
    std::vector<long double> values;
    Sequence random(0x2545F4914F6CDD1Dull);
    // Any value: mostly outside the short path, which must hand those on.
    for (int i = 0; i < 300; ++i) values.push_back(random.AnyValue());
    // Measured magnitudes, where the short path works: about 1E-42 to 1E42, across both edges
    // of its range and every decade.
    for (int i = 0; i < 100000; ++i) {
        const auto exponent = static_cast<std::uint16_t>(16383 - 140 + random.Next() % 280);
        const auto sign = static_cast<std::uint16_t>(random.Next() & 0x8000);
        values.push_back(
            FromBits(static_cast<std::uint16_t>(sign | exponent), random.Next() | 1ull << 63));
    }
    // Decimals typed with up to 18 digits, many of them ties at the sixth or fifteenth digit
    // or at the eighteenth, where the first rounding decides.
    const char* tails[] = {"5", "49999", "50001", "4999999999999", "5000000000001", "95", "05"};
    for (int i = 0; i < 20000; ++i) {
        std::string text = platform::IntToStr(static_cast<std::int64_t>(1 + random.Next() % 9));
        text += '.';
        const int digits = static_cast<int>(random.Next() % 17);
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random.Next() % 10);
        text += tails[random.Next() % std::size(tails)];
        text.resize(std::min<std::size_t>(text.size(), 20));
        text += 'E';
        text += platform::IntToStr(static_cast<std::int64_t>(random.Next() % 80) - 40);
        values.push_back(platform::StrToFloat(text));
    }
    // Decimals of 1 to 15 significant digits with the point at every place, in and out of
    // the plain form: the text drops the trailing zeros and puts the point among the digits.
    for (int digits = 1; digits <= 15; ++digits) {
        for (int exponent = -22; exponent <= 22; ++exponent) {
            for (int i = 0; i < 4; ++i) {
                std::string text = i % 2 == 0 ? "-" : "";
                text += static_cast<char>('1' + random.Next() % 9);
                for (int d = 1; d < digits; ++d)
                    text += static_cast<char>('0' + random.Next() % 10);
                if (i == 3) text.back() = '1';  // no trailing zero
                text += 'E';
                text += platform::IntToStr(exponent);
                values.push_back(platform::StrToFloat(text));
            }
        }
    }
    // Integers on both sides of 2^49, below which the writer from an image puts their digits
    // straight from the bits, and at every power of two below it.
    for (int e = 0; e <= 52; ++e) {
        const long double power = std::ldexp(1.0L, e);
        for (const long double v : {power, power - 1, power + 1, power + 0.5L})
            values.insert(values.end(), {v, -v});
    }
    // Exact halves of the last 18-digit place and its neighbours in binary.
    for (int e = -30; e <= 30; ++e) {
        const long double half = std::ldexp(1.0L, e) * (1 + std::ldexp(1.0L, -61));
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0L));
        values.push_back(std::nextafter(half, 10.0L));
        values.push_back(std::pow(10.0L, e));
        values.push_back(std::nextafter(std::pow(10.0L, e), 0.0L));
    }
    values.push_back(std::numeric_limits<long double>::max());
    values.push_back(std::numeric_limits<long double>::min());
    values.push_back(std::numeric_limits<long double>::quiet_NaN());
    values.push_back(-std::numeric_limits<long double>::infinity());
    values.push_back(18446744073709551615.0L);
    values.push_back(std::ldexp(1.0L, 127));
    values.push_back(std::ldexp(1.0L, 128));
    std::size_t fromImage = 0;
    for (long double v : values) {
        if (ExpectSameText(v)) ++fromImage;
        if (HasFailure()) break;  // one printed value says enough
    }
    // Most measured magnitudes take the short path from the image, the rest are handed on.
    EXPECT_GT(fromImage, values.size() / 2);
    EXPECT_LT(fromImage, values.size());
}

TEST(AppendNumberText, ImagesOutsideTheShortPathAreHandedOn) {
    struct Case {
        const char* name;
        std::uint16_t signAndExponent;
        std::uint64_t mantissa;
    };
    const Case cases[] = {
        {"smallest normal", 0x0001, 1ull << 63},
        {"denormal", 0x0000, 1},
        {"unnormal", 0x3FFF, 1ull << 62},
        {"infinity", 0xFFFF, 1ull << 63},
        {"NaN", 0x7FFF, 3ull << 62},
        {"1E39", 0x4080, 0xBC143FA4E250EB31ull},
        {"1E-38", 0x3F80, 0xD9C7DCED53C72256ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t image[platform::kExtendedBytes];
        std::memcpy(image, &c.mantissa, sizeof c.mantissa);
        std::memcpy(image + 8, &c.signAndExponent, sizeof c.signAndExponent);
        char put[platform::kFloatTextMax];
        EXPECT_EQ(platform::PutShortExponentText(image, put), 0u);
        EXPECT_EQ(platform::PutShortFloatText(image, put), 0u);
    }
}

}  // namespace
