// The appending writers and FormatExponent: the short exact path for the two forms saved with
// every point.
#include <emmintrin.h>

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
    return number_text_detail::ShownShortDecimal<kShown>(mantissa, signAndExponent, out);
}

template <int kShown>
bool ShortDecimalOf(long double v, ShortDecimal& out) {
    const auto [mantissa, signAndExponent, unused] =
        std::bit_cast<number_text_detail::X87Image>(v);
    return ShortDecimalOf<kShown>(mantissa, signAndExponent, out);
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

using number_text_detail::U128;

// One 16-bit number in each lane, from the first lane up.
__m128i Lanes(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    return _mm_setr_epi16(static_cast<short>(a), static_cast<short>(b), static_cast<short>(c),
                          static_cast<short>(d), static_cast<short>(a), static_cast<short>(b),
                          static_cast<short>(c), static_cast<short>(d));
}

// The digits of two numbers y, z < 10^4, given four times each as [4y x4, 4z x4] in 16-bit
// lanes, one digit a lane from the first: y / 1000, y / 100, y / 10 and y each by a
// multiplication (4y m >> 16, then >> 9, 5, 3 and 1 by a second one), less ten times the lane
// before.
__m128i FourDigitsTwice(__m128i fours) {
    const __m128i scaled = _mm_mulhi_epu16(fours, Lanes(8389, 5243, 13108, 32768));
    const __m128i quotients = _mm_mulhi_epu16(scaled, Lanes(1 << 7, 1 << 11, 1 << 13, 1 << 15));
    const __m128i tens = _mm_slli_epi64(_mm_mullo_epi16(quotients, _mm_set1_epi16(10)), 16);
    return _mm_sub_epi16(quotients, tens);
}

// The fifteen digit values (0..9, not yet characters) of v < 10^15, one a byte in the order they
// are written, and a zero byte after them: all at once in vector lanes, where digits taken off
// one by one would each wait for the division before.
U128 FifteenDigitValues(std::uint64_t v) {
    // The first seven digits (with a leading zero) and the last eight, then each as two halves of
    // four digits: x / 10^4 = x 0xD1B71759 >> 45 below 10^8.
    const __m128i eights = _mm_set_epi64x(static_cast<long long>(v % kPow10.value[8]),
                                          static_cast<long long>(v / kPow10.value[8]));
    const __m128i highs = _mm_srli_epi64(_mm_mul_epu32(eights, _mm_set1_epi32(0xD1B71759)), 45);
    const __m128i lows = _mm_sub_epi32(eights, _mm_mul_epu32(highs, _mm_set1_epi32(10000)));
    // [h0, l0, ...] and [h1, l1, ...] in 16-bit lanes, times four, each spread over four lanes.
    const auto spread = [](__m128i pair) {
        const __m128i four = _mm_slli_epi16(pair, 2);
        const __m128i doubled = _mm_unpacklo_epi16(four, four);
        return _mm_unpacklo_epi32(doubled, doubled);
    };
    const __m128i first = FourDigitsTwice(spread(_mm_unpacklo_epi16(highs, lows)));
    const __m128i last = FourDigitsTwice(spread(_mm_unpackhi_epi16(highs, lows)));
    // Sixteen digits, the first the leading zero: dropped.
    const __m128i digits = _mm_srli_si128(_mm_packus_epi16(first, last), 1);
    const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits));
    const auto high =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
    return (static_cast<U128>(high) << 64) | low;
}

// '0' in each of sixteen bytes.
constexpr U128 kZeroCharacters =
    (static_cast<U128>(0x3030303030303030ull) << 64) | 0x3030303030303030ull;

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
    // d.digits has exactly fifteen digits; the significant ones (without trailing zeros) go
    // up to the highest byte that is not zero.
    const U128 values = FifteenDigitValues(d.digits);
    const auto high = static_cast<std::uint64_t>(values >> 64);
    const int width = high != 0 ? 64 + std::bit_width(high)
                                : std::bit_width(static_cast<std::uint64_t>(values));
    const int count = (width + 7) / 8;
    const U128 characters = values | kZeroCharacters;
    const auto put = [text](int at, U128 sixteen) { std::memcpy(text + at, &sixteen, 16); };
    // value = 0.ddd x 10^pointExponent
    const int pointExponent = d.exponent10 + kFloatShown;
    int n = 0;
    if (d.negative) text[n++] = '-';
    // Plain digits from 0.00001 (0.1 x 10^-4) up to 15 integer digits, as FloatToStr.
    if (pointExponent > kFloatShown || pointExponent < -4) {
        text[n] = static_cast<char>(characters);
        text[n + 1] = '.';
        put(n + 2, characters >> 8);
        n += count > 1 ? count + 1 : 1;
        text[n++] = 'E';
        const int exponent = pointExponent - 1;
        if (exponent < 0) text[n++] = '-';
        n += PutExponentDigits(exponent < 0 ? -exponent : exponent, 0, text + n);
    } else if (pointExponent <= 0) {
        std::memcpy(text + n, "0.0000", 6);
        n += 2 - pointExponent;
        put(n, characters);
        n += count;
    } else if (count <= pointExponent) {
        // The digits after the significant ones are the integer's zeros.
        put(n, characters);
        n += pointExponent;
    } else {
        put(n, characters);
        put(n + pointExponent + 1, characters >> (8 * pointExponent));
        text[n + pointExponent] = '.';
        n += count + 1;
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
