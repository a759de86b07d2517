// The appending writers and FormatExponent: the short exact path for the two forms saved with
// every point.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/number_text.h"
#include "platform/extended.h"
#include "platform/number_text_put.h"
#include "platform/number_text_short.h"

namespace platform {
namespace {

using number_text_detail::kDigitPairs;
using number_text_detail::kPow10;
using number_text_detail::ShortDecimal;

// The value to the digits shown, the writers' way; false outside the short path's range.
template <int kShown>
bool ShortDecimalOf(std::uint64_t mantissa, std::uint16_t signAndExponent, ShortDecimal& out) {
    if (!number_text_detail::WrittenShortDecimal(mantissa, signAndExponent, out)) return false;
    number_text_detail::ShowDigits(out, kShown);
    return true;
}

template <int kShown>
bool ShortDecimalOf(long double v, ShortDecimal& out) {
    if (!number_text_detail::WrittenShortDecimal(v, out)) return false;
    number_text_detail::ShowDigits(out, kShown);
    return true;
}

// `count` digits of v (v < 10^count) at out. Two at a time: each division waits for the one
// before it, and fifteen digits are written per value of a streamed copy.
void PutDigits(std::uint64_t v, int count, char* out) {
    int i = count;
    while (i >= 2) {
        const auto pair = static_cast<std::size_t>(v % 100);
        v /= 100;
        i -= 2;
        std::memcpy(out + i, kDigitPairs.text + 2 * pair, 2);
    }
    if (i == 1) out[0] = static_cast<char>('0' + v);
}

// The exponent's digits, at least minDigits of them, at out; returns how many.
int PutExponentDigits(int exponent, int minDigits, char* out) {
    int count = 1;
    for (int limit = 10; count < 5 && exponent >= limit; limit *= 10) ++count;
    count = count < minDigits ? minDigits : count;
    PutDigits(static_cast<std::uint64_t>(exponent), count, out);
    return count;
}

}  // namespace

// Both writers put their characters straight into out's buffer, sized for the longest text
// and cut back after: copying a text assembled byte by byte elsewhere would stall on reading
// the bytes just stored.

namespace {

constexpr int kExponentShown = 6;

// The exponent form of d at text; returns its length.
std::size_t PutExponentForm(const ShortDecimal& d, char* text) {
    int n = 0;
    int exponent = 0;
    if (d.digits != 0) {
        if (d.negative) text[n++] = '-';
        exponent = d.exponent10 + kExponentShown - 1;
    }
    constexpr std::uint64_t kLeading = kPow10.value[kExponentShown - 1];
    text[n] = static_cast<char>('0' + d.digits / kLeading);
    text[n + 1] = '.';
    PutDigits(d.digits % kLeading, kExponentShown - 1, text + n + 2);
    n += kExponentShown + 1;
    text[n++] = 'E';
    text[n++] = exponent < 0 ? '-' : '+';
    n += PutExponentDigits(exponent < 0 ? -exponent : exponent, 2, text + n);
    return static_cast<std::size_t>(n);
}

// The exponent form by the full expansion, for the values outside the short path.
std::string FullExponentText(long double v) {
    return FloatToStrF(v, FloatFormat::Exponent, kExponentShown, 2);
}

}  // namespace

std::string FormatExponent(long double v) {
    ShortDecimal d;
    if (!ShortDecimalOf<kExponentShown>(v, d)) return FullExponentText(v);
    std::string text(kExponentTextMax, '\0');
    text.resize(PutExponentForm(d, text.data()));
    return text;
}

void AppendExponentText(std::string& out, long double v) {
    ShortDecimal d;
    if (!ShortDecimalOf<kExponentShown>(v, d)) {
        out += FullExponentText(v);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + kExponentTextMax);
    out.resize(start + PutExponentForm(d, out.data() + start));
}

std::size_t PutShortExponentText(const std::uint8_t* image, char* out) {
    const ExtendedWords parts = WordsOf(image);
    ShortDecimal d;
    if (!ShortDecimalOf<kExponentShown>(parts.mantissa, parts.signAndExponent, d)) return 0;
    return PutExponentForm(d, out);
}

namespace {

constexpr int kFloatShown = 15;

// The digit values (0..9, not yet characters) of v < 10^8, eight of them with leading zeros,
// one a byte in the order they are written: all eight at once in one word, where digit pairs
// taken off one by one would each wait for the division before.
std::uint64_t EightDigitValues(std::uint64_t v) {
    // Four digits in each half, the first four in the low half.
    const std::uint64_t fours = (v / 10000) | ((v % 10000) << 32);
    // Each half / 100 (exact below 10^4): two digits in each 16 bits, the first two low.
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007Full;
    const std::uint64_t pairs = ((fours - 100 * hundreds) << 16) + hundreds;
    // Each 16 bits / 10 (exact below 100): the tens in the low byte, the ones in the high.
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
    return tens + ((pairs - 10 * tens) << 8);
}

constexpr std::uint64_t kZeroCharacters = 0x3030303030303030ull;

// FloatToStr's text of d (15 significant digits) at text, which has room for
// kFloatTextMax characters; returns its length. The digits go out sixteen at a time, so the
// characters after the text, up to kFloatTextMax, are overwritten too. Inline in both writers:
// as a call it cost the streamed copy's values 5 % more.
[[gnu::always_inline]] inline std::size_t PutFloatForm(const ShortDecimal& d, char* text) {
    static_assert(kFloatShown == 15 && kFloatTextMax >= 32);
    if (d.digits == 0) {
        text[0] = '0';
        return 1;
    }
    // d.digits has exactly fifteen digits: their characters at digits[0..14], '0's after.
    const std::uint64_t first = EightDigitValues(d.digits / kPow10.value[8]);
    const std::uint64_t last = EightDigitValues(d.digits % kPow10.value[8]);
    const std::uint64_t words[4] = {first | kZeroCharacters, last | kZeroCharacters,
                                    kZeroCharacters, kZeroCharacters};
    char characters[sizeof words];
    std::memcpy(characters, words, sizeof words);
    const char* digits = characters + 1;  // after the leading zero of the first eight
    // Significant digits without trailing zeros; the last digit of a word is its high byte.
    const int trailingZeros =
        last != 0 ? std::countl_zero(last) / 8 : 8 + std::countl_zero(first) / 8;
    const int count = kFloatShown - trailingZeros;
    // value = 0.ddd x 10^pointExponent
    const int pointExponent = d.exponent10 + kFloatShown;
    int n = 0;
    if (d.negative) text[n++] = '-';
    // Plain digits from 0.00001 (0.1 x 10^-4) up to 15 integer digits, as FloatToStr.
    if (pointExponent > kFloatShown || pointExponent < -4) {
        text[n] = digits[0];
        text[n + 1] = '.';
        std::memcpy(text + n + 2, digits + 1, 16);
        n += count > 1 ? count + 1 : 1;
        text[n++] = 'E';
        const int exponent = pointExponent - 1;
        if (exponent < 0) text[n++] = '-';
        n += PutExponentDigits(exponent < 0 ? -exponent : exponent, 0, text + n);
    } else if (pointExponent <= 0) {
        std::memcpy(text + n, "0.0000", 6);
        n += 2 - pointExponent;
        std::memcpy(text + n, digits, 16);
        n += count;
    } else if (count <= pointExponent) {
        // The digits after the significant ones are the integer's zeros.
        std::memcpy(text + n, digits, 16);
        n += pointExponent;
    } else {
        std::memcpy(text + n, digits, 16);
        n += pointExponent;
        text[n++] = '.';
        std::memcpy(text + n, digits + pointExponent, 16);
        n += count - pointExponent;
    }
    return static_cast<std::size_t>(n);
}

// The largest power of two below which every integer has at most fifteen digits: 2^49.
constexpr int kDirectIntegerBits = 49;

// The text of an integer of at most fifteen digits, such as a curve number, straight from its
// bits: the float form writes its digits alone. Returns the text's length, 0 for any other
// value.
std::size_t PutSmallInteger(std::uint64_t mantissa, std::uint16_t signAndExponent, char* text) {
    const int e = (signAndExponent & 0x7FFF) - 16383;  // v = mantissa x 2^(e - 63)
    if (e < 0 || e >= kDirectIntegerBits || (mantissa >> 63) == 0 || mantissa << (e + 1) != 0)
        return 0;
    const std::uint64_t integer = mantissa >> (63 - e);
    int count = 1;
    while (count < kFloatShown && integer >= kPow10.value[count]) ++count;
    int n = 0;
    if ((signAndExponent & 0x8000) != 0) text[n++] = '-';
    PutDigits(integer, count, text + n);
    return static_cast<std::size_t>(n + count);
}

}  // namespace

void AppendFloatText(std::string& out, long double v) {
    ShortDecimal d;
    if (!ShortDecimalOf<kFloatShown>(v, d)) {
        out += FloatToStr(v);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + kFloatTextMax);
    out.resize(start + PutFloatForm(d, out.data() + start));
}

std::size_t PutShortFloatText(const std::uint8_t* image, char* out) {
    const ExtendedWords parts = WordsOf(image);
    if (const std::size_t n = PutSmallInteger(parts.mantissa, parts.signAndExponent, out))
        return n;
    ShortDecimal d;
    if (!ShortDecimalOf<kFloatShown>(parts.mantissa, parts.signAndExponent, d)) return 0;
    return PutFloatForm(d, out);
}

}  // namespace platform
