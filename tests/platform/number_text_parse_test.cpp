#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/number_text.h"

namespace platform {
namespace {

// The C library's correctly rounded strtold is the independent judge. Its decimal point
// follows the locale, so it reads through an explicit "C" locale: the suite also runs whole
// under a German one.
class CLocaleReader {
public:
    CLocaleReader() : locale_(newlocale(LC_ALL_MASK, "C", nullptr)) {}
    ~CLocaleReader() { freelocale(locale_); }
    CLocaleReader(const CLocaleReader&) = delete;
    CLocaleReader& operator=(const CLocaleReader&) = delete;

    bool Valid() const { return locale_ != nullptr; }
    long double Read(const std::string& text) const {
        return strtold_l(text.c_str(), nullptr, locale_);
    }
    locale_t Locale() const { return locale_; }

private:
    locale_t locale_;
};

// Millions of texts in an optimised build; the sanitizer and debug builds run every kind of
// text too, only fewer of them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kInstrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif
#else
constexpr bool kInstrumented = false;
#endif
#ifdef NDEBUG
constexpr bool kOptimised = !kInstrumented;
#else
constexpr bool kOptimised = false;
#endif
constexpr int kScale = kOptimised ? 40 : 1;

// The ten stored bytes of v, most significant first in hex, so that equal texts mean equal
// values bit for bit (zeros of either sign and NaNs included).
std::string ImageOf(long double v) {
    const auto all = std::bit_cast<std::array<std::uint8_t, sizeof(long double)>>(v);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 9; i >= 0; --i) {
        hex.push_back(kHex[all[static_cast<std::size_t>(i)] >> 4]);
        hex.push_back(kHex[all[static_cast<std::size_t>(i)] & 15]);
    }
    return hex;
}

// digits with a decimal point after the first `at` of them.
std::string WithPoint(const std::string& digits, std::size_t at) {
    return digits.substr(0, at) + "." + digits.substr(at);
}

class TextMaker {
public:
    explicit TextMaker(std::uint64_t seed) : random_(seed) {}

    int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    bool Chance(int n) { return Below(n) == 0; }
    std::string Digits(int count, bool nonZeroFirst) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s.push_back(
                static_cast<char>('0' + (i == 0 && nonZeroFirst ? 1 + Below(9) : Below(10))));
        return s;
    }
    std::string Sign() { return Chance(2) ? "-" : Chance(4) ? "+" : ""; }
    std::string Exponent(int lowest, int highest) {
        const int e = lowest + Below(highest - lowest + 1);
        std::string s = Chance(5) ? "e" : "E";
        if (e < 0) {
            s += "-";
        } else if (!Chance(3)) {
            s += "+";
        }
        std::string digits = std::to_string(std::abs(e));
        if (digits.size() < 2) digits = "0" + digits;
        return s + digits;
    }
    // Blanks, redundant zeros and a bare point now and then: the grammar's freedoms.
    std::string Dress(std::string mantissa) {
        if (Chance(8))
            mantissa = std::string(static_cast<std::size_t>(1 + Below(3)), '0') + mantissa;
        if (Chance(8) && mantissa.find('.') != std::string::npos)
            mantissa.append(static_cast<std::size_t>(1 + Below(4)), '0');
        return mantissa;
    }
    std::string Blanks(std::string text) {
        if (Chance(10)) text = " " + text;
        if (Chance(10)) text.append("  ");
        return text;
    }

    // "d.ddddE+dd" as data files write it, with 1 to 25 digits, over the whole range.
    std::string ExponentForm() {
        const int digits = 1 + Below(Chance(4) ? 25 : 7);
        std::string m = Digits(digits, true);
        if (digits > 1 || Chance(2)) m = WithPoint(m, 1);
        const bool wide = Chance(400);  // the long exact path is slow on both sides
        return Blanks(Sign() + Dress(m) + Exponent(wide ? -4960 : -40, wide ? 4940 : 40));
    }
    // Parameter-file texts: 15 significant digits with the point anywhere, or "0.000ddd".
    std::string FifteenDigitForm() {
        std::string m = Digits(15, true);
        const int point = Below(17);
        if (point == 16) {
            m = "0." + std::string(static_cast<std::size_t>(Below(5)), '0') + m;
        } else if (point > 0) {
            m = WithPoint(m, static_cast<std::size_t>(point));
        }
        return Blanks(Sign() + Dress(m) + (Chance(6) ? Exponent(-300, 300) : ""));
    }
    // Texts at the edges of the one-operation step: 18 to 21 significant digits, powers of
    // ten from 10^-30 to 10^30, significands near 2^64 and near 10^19.
    std::string FastPathEdge() {
        std::string m;
        switch (Below(3)) {
            case 0:
                m = Digits(18 + Below(4), true);
                break;
            case 1:
                m = std::to_string(std::numeric_limits<std::uint64_t>::max() - random_() % 1000);
                break;
            default:
                m = std::string(19, '9');
                m[static_cast<std::size_t>(Below(19))] = static_cast<char>('0' + Below(10));
                break;
        }
        if (Chance(2))
            m = WithPoint(m, static_cast<std::size_t>(1 + Below(static_cast<int>(m.size()) - 1)));
        if (Chance(3)) m.append(static_cast<std::size_t>(Below(5)), '0');
        return Sign() + m + Exponent(-30 - static_cast<int>(m.size()), 30);
    }
    // Denormals and the underflow edge: below 3.4e-4932 down past half the smallest denormal.
    std::string Subnormal() {
        std::string m = Digits(1 + Below(21), true);
        m = WithPoint(m, 1);
        return Sign() + m + Exponent(-4953, -4930);
    }
    // The exact midpoint between two neighbouring long doubles, and one unit in its last digit
    // above or below it: only a correctly rounding reader gets these right, ties to even.
    std::string Halfway() {
        // (2m + 1) * 2^(k-1) with m a full 64-bit mantissa: the midpoint above m * 2^k.
        const std::uint64_t m = random_() | (std::uint64_t{1} << 63);
        const int k = -130 + Below(150);
        std::vector<int> digits = DecimalOf(m);  // most significant first
        Multiply(digits, 2);
        digits.back() += 1;
        int twos = k - 1;  // value = digits * 2^twos
        int point = 0;     // digits after the decimal point
        for (; twos > 0; --twos) Multiply(digits, 2);
        for (; twos < 0; ++twos) {
            Multiply(digits, 5);  // n / 2 = n * 5 / 10
            ++point;
        }
        // One more decimal place: the tie itself, or one unit of that place above or below.
        const int nudge = Below(3) - 1;
        if (nudge != 0) {
            digits.push_back(0);
            ++point;
            if (nudge > 0) {
                digits.back() = 1;
            } else {
                for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
                    if (*it > 0) {
                        --*it;
                        break;
                    }
                    *it = 9;
                }
            }
        }
        std::string text;
        for (int d : digits) text.push_back(static_cast<char>('0' + d));
        const auto integerDigits = static_cast<int>(text.size()) - point;
        if (integerDigits <= 0) {
            text = "0." + std::string(static_cast<std::size_t>(-integerDigits), '0') + text;
        } else if (point > 0) {
            text = WithPoint(text, static_cast<std::size_t>(integerDigits));
        }
        return Sign() + text;
    }

private:
    static std::vector<int> DecimalOf(std::uint64_t v) {
        std::vector<int> digits;
        do {
            digits.insert(digits.begin(), static_cast<int>(v % 10));
            v /= 10;
        } while (v != 0);
        return digits;
    }
    static void Multiply(std::vector<int>& digits, int factor) {
        int carry = 0;
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            const int t = *it * factor + carry;
            *it = t % 10;
            carry = t / 10;
        }
        while (carry != 0) {
            digits.insert(digits.begin(), carry % 10);
            carry /= 10;
        }
    }

    std::mt19937_64 random_;
};

TEST(NumberTextParse, AgreesWithTheCLibraryOnRandomTexts) {
    const CLocaleReader reader;
    ASSERT_TRUE(reader.Valid());
    TextMaker maker(0x5EED0F7E57ULL);
    struct Kind {
        const char* name;
        std::string (TextMaker::*make)();
        int count;  // texts in an instrumented build; kScale times as many in an optimised one
    };
    // Texts that need the long exact path (subnormals, midpoints) cost a hundred times more
    // on both sides, so fewer of them.
    const Kind kinds[] = {
        {"exponent form", &TextMaker::ExponentForm, 30'000},
        {"15-digit form", &TextMaker::FifteenDigitForm, 30'000},
        {"fast-path edge", &TextMaker::FastPathEdge, 20'000},
        {"subnormal", &TextMaker::Subnormal, 200},
        {"halfway", &TextMaker::Halfway, 3'000},
    };
    constexpr long double kInf = std::numeric_limits<long double>::infinity();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        int differences = 0;
        for (int i = 0; i < kind.count * kScale && differences < 10; ++i) {
            const std::string text = (maker.*kind.make)();
            const long double expected = reader.Read(text);
            long double value = 0;
            const bool read = TryStrToFloat(text, value);
            if (std::isinf(expected)) {
                // Beyond the range: refused, never rounded to infinity.
                if (read) {
                    ADD_FAILURE() << "'" << text << "' read although beyond the range";
                    ++differences;
                }
                continue;
            }
            if (!read || ImageOf(value) != ImageOf(expected)) {
                ADD_FAILURE() << "'" << text << "': " << (read ? "" : "refused, ") << ImageOf(value)
                              << " instead of " << ImageOf(expected);
                ++differences;
            }
        }
        EXPECT_EQ(differences, 0);
    }
    EXPECT_EQ(reader.Read("1e5000"), kInf) << "the judge itself reports overflow as infinity";
}

// Digits are read eight bytes at a time, so a run may end anywhere in a word. One character of
// an exponent text replaced by a byte beside the digits ('/', ':', bytes whose low half looks like
// a digit) must stop the run there: the text is then refused, exactly where the C library
// stops short of the end; a replacement that keeps the text valid must read as the library
// reads it.
TEST(NumberTextParse, RunsOfDigitsEndAtTheFirstOtherByte) {
    const CLocaleReader reader;
    ASSERT_TRUE(reader.Valid());
    TextMaker maker(0xB17E5ULL);
    const char strays[] = {'/', ':', '.', 'E', '-', '0', '9', '\x80', '\xB0', '\xB9', '\xFF', ' '};
    int differences = 0;
    for (int i = 0; i < 20'000 * kScale && differences < 10; ++i) {
        std::string text = maker.Digits(1 + maker.Below(24), true);
        text =
            WithPoint(text, static_cast<std::size_t>(maker.Below(static_cast<int>(text.size()))));
        text += maker.Exponent(-40, 40);
        text[static_cast<std::size_t>(maker.Below(static_cast<int>(text.size())))] =
            strays[maker.Below(sizeof strays)];
        char* end = nullptr;
        const long double expected = strtold_l(text.c_str(), &end, reader.Locale());
        // Only a final blank is allowed after the number; a leading one the library skips too.
        const std::size_t used = static_cast<std::size_t>(end - text.c_str());
        const bool valid = used > 0 && text.find_first_not_of(' ', used) == std::string::npos;
        long double value = 42.0L;
        const bool read = TryStrToFloat(text, value);
        if (read != valid || (read && ImageOf(value) != ImageOf(expected))) {
            ADD_FAILURE() << "'" << text << "': " << (read ? ImageOf(value) : "refused")
                          << " instead of " << (valid ? ImageOf(expected) : "refused");
            ++differences;
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace platform
