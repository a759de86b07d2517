// The appending writers: the short exact path for the two forms saved with every point.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/number_text.h"

namespace platform {
namespace {

using U128 = unsigned __int128;

// 10^0 .. 10^19, the powers of ten that fit 64 bits.
struct Pow10Table {
    std::uint64_t value[20];
    constexpr Pow10Table() : value() {
        value[0] = 1;
        for (int i = 1; i < 20; ++i) value[i] = value[i - 1] * 10;
    }
};
constexpr Pow10Table kPow10;

// 5^0 .. 5^54, the powers of five below 2^128.
constexpr int kMaxFivePower = 54;
struct Pow5Table {
    U128 value[kMaxFivePower + 1];
    constexpr Pow5Table() : value() {
        value[0] = 1;
        for (int i = 1; i <= kMaxFivePower; ++i) value[i] = value[i - 1] * 5;
    }
};
constexpr Pow5Table kPow5;

// The in-memory x87 long double: 64-bit mantissa with explicit integer bit, then sign and
// 15-bit biased exponent, then padding. Read as a whole, the bits come without a round trip
// through memory.
struct X87Image {
    std::uint64_t mantissa;
    std::uint16_t signAndExponent;
    unsigned char padding[sizeof(long double) - 10];
};
static_assert(sizeof(X87Image) == sizeof(long double));

// A finite value rounded the writers' way: the exact value to 18 significant digits (ties to
// even), that again to `shown` digits (half away from zero). digits has exactly `shown`
// digits and the value is digits x 10^exponent10; digits is 0 for zero.
struct ShortDecimal {
    bool negative = false;
    std::uint64_t digits = 0;
    int exponent10 = 0;
};

// Integer part and whether a non-zero fraction is left of (hi:mid:lo) >> shift, a 192-bit
// number, for a result that fits 128 bits.
U128 ShiftRight192(std::uint64_t hi, std::uint64_t mid, std::uint64_t lo, int shift, bool& sticky) {
    const U128 top = (static_cast<U128>(hi) << 64) | mid;
    if (shift == 0) {
        sticky = false;
        return (top << 64) | lo;
    }
    if (shift < 64) {
        sticky = (lo << (64 - shift)) != 0;
        return (top << (64 - shift)) | (lo >> shift);
    }
    if (shift < 192) {
        const int s = shift - 64;
        sticky = lo != 0 || (s != 0 && (top << (128 - s)) != 0);
        return s == 0 ? top : top >> s;
    }
    sticky = hi != 0 || mid != 0 || lo != 0;
    return 0;
}

// False for values outside the range of the 128-bit path (about 1E-37 to 1E38; denormals
// and the specials); the caller then takes the general way. mantissa and signAndExponent are
// the value's x87 image.
template <int kShown>
bool ShortDecimalOf(std::uint64_t mantissa, std::uint16_t signAndExponent, ShortDecimal& out) {
    out.negative = (signAndExponent & 0x8000) != 0;
    const int biased = signAndExponent & 0x7FFF;
    if (mantissa == 0) {  // zero (or a pseudo-zero image, which reads as zero)
        out.digits = 0;
        out.exponent10 = 0;
        return true;
    }
    // Denormals, unnormals, infinities and NaNs.
    if (biased == 0 || biased == 0x7FFF || (mantissa >> 63) == 0) return false;
    const int e = biased - 16383 - 63;  // v = mantissa x 2^e
    // floor(log10 v) is d10 or d10 + 1, so v x 10^k lies in [10^17, 2 x 10^18): 18 or 19
    // integer digits, and twice that still fits 64 bits.
    const int log2 = e + 63;
    const int d10 = (log2 * 78913) >> 18;  // floor(log2 x log10(2)), also for negative log2
    const int k = 17 - d10;
    // twice = floor(2 v 10^k): the integer digits and the half bit; sticky: whether anything
    // is left below the half bit.
    U128 twice = 0;
    bool sticky = false;
    if (k >= 0) {
        // 2 v 10^k = mantissa x 5^k x 2^(e + k + 1)
        if (k > kMaxFivePower) return false;
        const U128 five = kPow5.value[k];
        const U128 low = static_cast<U128>(mantissa) * static_cast<std::uint64_t>(five);
        const U128 high = static_cast<U128>(mantissa) * static_cast<std::uint64_t>(five >> 64);
        const U128 middle = (low >> 64) + static_cast<std::uint64_t>(high);
        const auto lo = static_cast<std::uint64_t>(low);
        const auto mid = static_cast<std::uint64_t>(middle);
        const auto hi = static_cast<std::uint64_t>((high >> 64) + (middle >> 64));
        const int shift = e + k + 1;
        if (shift >= 0) {
            // Only small values scaled up: the product is below 2^62 already.
            if (hi != 0 || mid != 0 || shift > 62) return false;
            twice = static_cast<U128>(lo) << shift;
        } else {
            twice = ShiftRight192(hi, mid, lo, -shift, sticky);
        }
    } else {
        // 2 v / 10^-k, 2 v an integer below 2^128 here.
        if (e < 0 || e > 63 || -k > 19) return false;
        const U128 integer = static_cast<U128>(mantissa) << (e + 1);
        const std::uint64_t divisor = kPow10.value[-k];
        twice = integer / divisor;
        sticky = integer % divisor != 0;
    }
    const auto doubled = static_cast<std::uint64_t>(twice);
    const std::uint64_t whole = doubled >> 1;
    const bool halfBit = (doubled & 1) != 0;
    // To 18 significant digits, ties to even.
    int exponent10 = -k;
    std::uint64_t q = whole;
    if (whole >= kPow10.value[18]) {
        q = whole / 10;
        const std::uint64_t last = whole % 10;
        if (last > 5 || (last == 5 && (halfBit || sticky || (q & 1) != 0))) ++q;
        ++exponent10;
    } else if (halfBit && (sticky || (q & 1) != 0)) {
        ++q;
    }
    if (q == kPow10.value[18]) {
        q = kPow10.value[17];
        ++exponent10;
    }
    // Then to the digits shown, half away from zero.
    constexpr std::uint64_t kCut = kPow10.value[18 - kShown];
    std::uint64_t digits = q / kCut;
    if (q % kCut >= kCut / 2) ++digits;
    exponent10 += 18 - kShown;
    if (digits == kPow10.value[kShown]) {
        digits = kPow10.value[kShown - 1];
        ++exponent10;
    }
    out.digits = digits;
    out.exponent10 = exponent10;
    return true;
}

template <int kShown>
bool ShortDecimalOf(long double v, ShortDecimal& out) {
    const auto [mantissa, signAndExponent, unused] = std::bit_cast<X87Image>(v);
    return ShortDecimalOf<kShown>(mantissa, signAndExponent, out);
}

// `count` digits of v (v < 10^count) at out.
void PutDigits(std::uint64_t v, int count, char* out) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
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

}  // namespace

void AppendExponentText(std::string& out, long double v) {
    ShortDecimal d;
    if (!ShortDecimalOf<kExponentShown>(v, d)) {
        out += FormatExponent(v);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + kExponentTextMax);
    out.resize(start + PutExponentForm(d, out.data() + start));
}

std::size_t PutShortExponentText(const std::uint8_t* image, char* out) {
    // Taken apart as integers straight from the image: loading the value only to store it
    // again for its bits would stall on the reload.
    std::uint64_t mantissa = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&mantissa, image, sizeof mantissa);
    std::memcpy(&signAndExponent, image + sizeof mantissa, sizeof signAndExponent);
    ShortDecimal d;
    if (!ShortDecimalOf<kExponentShown>(mantissa, signAndExponent, d)) return 0;
    return PutExponentForm(d, out);
}

void AppendFloatText(std::string& out, long double v) {
    constexpr int kShown = 15;
    // "-0.0000" and 15 digits, or "-" and 15 digits with a point or 14 zeros.
    constexpr std::size_t kLongest = 32;
    ShortDecimal d;
    if (!ShortDecimalOf<kShown>(v, d)) {
        out += FloatToStr(v);
        return;
    }
    if (d.digits == 0) {
        out.push_back('0');
        return;
    }
    // Significant digits without trailing zeros; value = 0.ddd x 10^pointExponent.
    std::uint64_t digits = d.digits;
    int count = kShown;
    while (digits % 10 == 0) {
        digits /= 10;
        --count;
    }
    const int pointExponent = d.exponent10 + kShown;
    const std::size_t start = out.size();
    out.resize(start + kLongest);
    char* const text = out.data() + start;
    int n = 0;
    if (d.negative) text[n++] = '-';
    // Plain digits from 0.00001 (0.1 x 10^-4) up to 15 integer digits, as FloatToStr.
    if (pointExponent > kShown || pointExponent < -4) {
        const std::uint64_t leading = kPow10.value[count - 1];
        text[n++] = static_cast<char>('0' + digits / leading);
        if (count > 1) {
            text[n++] = '.';
            PutDigits(digits % leading, count - 1, text + n);
            n += count - 1;
        }
        text[n++] = 'E';
        const int exponent = pointExponent - 1;
        if (exponent < 0) text[n++] = '-';
        n += PutExponentDigits(exponent < 0 ? -exponent : exponent, 0, text + n);
    } else if (pointExponent <= 0) {
        text[n++] = '0';
        text[n++] = '.';
        for (int i = 0; i < -pointExponent; ++i) text[n++] = '0';
        PutDigits(digits, count, text + n);
        n += count;
    } else if (count <= pointExponent) {
        PutDigits(digits, count, text + n);
        n += count;
        for (int i = count; i < pointExponent; ++i) text[n++] = '0';
    } else {
        const std::uint64_t fraction = kPow10.value[count - pointExponent];
        PutDigits(digits / fraction, pointExponent, text + n);
        n += pointExponent;
        text[n++] = '.';
        PutDigits(digits % fraction, count - pointExponent, text + n);
        n += count - pointExponent;
    }
    out.resize(start + static_cast<std::size_t>(n));
}

}  // namespace platform
