#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

// The short exact path of the number writers: the decimal of a value from about 1E-37 to 1E38
// in 128-bit integer arithmetic, rounded the writers' way (the exact value to 18 significant
// digits, ties to even, then that decimal to the digits shown, half away from zero). Every value
// a measurement stores lies in that range, so the writers of millions of values rarely need the
// full expansion. Inline: the appending writers call it per value with the shown digits fixed,
// and the division by a constant power of ten is what keeps them cheap.
namespace platform::number_text_detail {

using U128 = unsigned __int128;

// 10^0 .. 10^19, the powers of ten that fit 64 bits.
struct Pow10Table {
    std::uint64_t value[20];
    constexpr Pow10Table() : value() {
        value[0] = 1;
        for (int i = 1; i < 20; ++i) value[i] = value[i - 1] * 10;
    }
};
inline constexpr Pow10Table kPow10;

// "00" to "99", for writing two digits per division.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
inline constexpr DigitPairs kDigitPairs;

// 5^0 .. 5^54, the powers of five below 2^128.
inline constexpr int kMaxFivePower = 54;
struct Pow5Table {
    U128 value[kMaxFivePower + 1];
    constexpr Pow5Table() : value() {
        value[0] = 1;
        for (int i = 1; i <= kMaxFivePower; ++i) value[i] = value[i - 1] * 5;
    }
};
inline constexpr Pow5Table kPow5;

// Significant digits of the writers' first rounding.
inline constexpr int kWrittenDigits = 18;

// The in-memory x87 long double: 64-bit mantissa with explicit integer bit, then sign and
// 15-bit biased exponent, then padding. Read as a whole, the bits come without a round trip
// through memory.
struct X87Image {
    std::uint64_t mantissa;
    std::uint16_t signAndExponent;
    unsigned char padding[sizeof(long double) - 10];
};
static_assert(sizeof(X87Image) == sizeof(long double));

// A finite value as digits x 10^exponent10; digits is 0 for zero (exponent10 then 0). After
// WrittenShortDecimal digits has exactly 18 digits, after ShowDigits exactly the digits shown.
struct ShortDecimal {
    bool negative = false;
    std::uint64_t digits = 0;
    int exponent10 = 0;
};

// Integer part and whether a non-zero fraction is left of (hi:mid:lo) >> shift, a 192-bit
// number, for a result that fits 128 bits.
inline U128 ShiftRight192(std::uint64_t hi, std::uint64_t mid, std::uint64_t lo, int shift,
                          bool& sticky) {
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

// The value of the x87 image (mantissa, signAndExponent) to 18 significant digits, ties to
// even. False for values outside the range of the 128-bit path (about 1E-37 to 1E38;
// denormals and the specials); the caller then takes the full expansion.
inline bool WrittenShortDecimal(std::uint64_t mantissa, std::uint16_t signAndExponent,
                                ShortDecimal& out) {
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
    out.digits = q;
    out.exponent10 = exponent10;
    return true;
}

inline bool WrittenShortDecimal(long double v, ShortDecimal& out) {
    const auto [mantissa, signAndExponent, unused] = std::bit_cast<X87Image>(v);
    return WrittenShortDecimal(mantissa, signAndExponent, out);
}

// Rounds an 18-digit decimal half away from zero to `shown` significant digits (1..18); a
// carry out of the first digit (9.99999 to 10.0000) moves into the exponent. Zero stays zero.
// Inlined where `shown` is a constant, the division is by a constant.
inline void ShowDigits(ShortDecimal& d, int shown) {
    if (d.digits == 0 || shown >= kWrittenDigits) return;
    const std::uint64_t cut = kPow10.value[kWrittenDigits - shown];
    std::uint64_t digits = d.digits / cut;
    if (d.digits % cut >= cut / 2) ++digits;
    d.exponent10 += kWrittenDigits - shown;
    if (digits == kPow10.value[shown]) {
        digits = kPow10.value[shown - 1];
        ++d.exponent10;
    }
    d.digits = digits;
}

// The largest power of five below 2^64.
inline constexpr int kMaxShortFivePower = 27;

// WrittenShortDecimal and then ShowDigits(kShown) in one, the same digits, for the writers of
// millions of values; the values it does not scale with one or two multiplications (above about
// 1E18, and the ones WrittenShortDecimal leaves out) go the long way. The two roundings come
// down to one, without a branch on the digits, which differ from value to value and would keep
// the branches guessing. With X the value scaled to 18 integer digits and r = X mod cut (cut =
// 10^(18 - kShown), at least 100), the ties-to-even rounding gives a last part of at least cut/2
// exactly when r >= cut/2 - 1/2: that tie has an odd last digit (...499.5) and goes up. So the
// shown digits go up when 2r >= cut - 1, which floor(2X) alone decides; with 19 digits, when
// 2r >= 10 cut - 10 for r = X mod 10 cut.
template <int kShown>
inline bool ShownShortDecimal(std::uint64_t mantissa, std::uint16_t signAndExponent,
                              ShortDecimal& out) {
    static_assert(kShown >= 1 && kShown <= kWrittenDigits - 2);
    const int biased = signAndExponent & 0x7FFF;
    const int e = biased - 16383 - 63;  // v = mantissa x 2^e
    const int d10 = ((e + 63) * 78913) >> 18;
    const int k = 17 - d10;  // as in WrittenShortDecimal: v x 10^k lies in [10^17, 2 x 10^18)
    // Zero, denormals (k is then far above the largest), specials and values from 1E18 up.
    if ((mantissa >> 63) == 0 || biased == 0x7FFF || k < 0 || k > kMaxFivePower) {
        if (!WrittenShortDecimal(mantissa, signAndExponent, out)) return false;
        ShowDigits(out, kShown);
        return true;
    }
    // 2 v 10^k = mantissa x 5^k / 2^shift: top holds the product (without its low 64 bits where
    // 5^k needs more than 64), and its floor takes 57 to 62 bits of it, so the shift lies in
    // 2..70.
    U128 top = 0;
    int shift = -(e + k + 1);
    const U128 five = kPow5.value[k];
    if (k <= kMaxShortFivePower) {
        top = static_cast<U128>(mantissa) * static_cast<std::uint64_t>(five);
    } else {
        const U128 low = static_cast<U128>(mantissa) * static_cast<std::uint64_t>(five);
        const U128 high = static_cast<U128>(mantissa) * static_cast<std::uint64_t>(five >> 64);
        top = high + (low >> 64);
        shift -= 64;
    }
    const auto twice = static_cast<std::uint64_t>(top >> shift);  // floor(2X)
    constexpr std::uint64_t cut = kPow10.value[kWrittenDigits - kShown];
    const std::uint64_t eighteen = (twice + cut + 1) / (2 * cut);
    const std::uint64_t nineteen = (twice + 10 * cut + 10) / (20 * cut);
    const std::uint64_t longer = twice >= 2 * kPow10.value[kWrittenDigits] ? 1 : 0;
    std::uint64_t digits = (nineteen & (0 - longer)) | (eighteen & (longer - 1));
    int exponent10 = -k + static_cast<int>(longer) + (kWrittenDigits - kShown);
    // 9.99...95 and up carry into the exponent.
    if (digits == kPow10.value[kShown]) {
        digits = kPow10.value[kShown - 1];
        ++exponent10;
    }
    out.negative = (signAndExponent & 0x8000) != 0;
    out.digits = digits;
    out.exponent10 = exponent10;
    return true;
}

// ShownShortDecimal for 1, 2, ... digits shown, one for each of kLess = 0, 1, ...
template <std::size_t... kLess>
constexpr auto ShownShortDecimals(std::index_sequence<kLess...>) {
    return std::array{&ShownShortDecimal<static_cast<int>(kLess) + 1>...};
}

// ShownShortDecimal for digits shown known only at run time (1..18), such as a format pattern's:
// each count of digits has its own, which divides by a constant.
inline bool ShownShortDecimal(long double v, int shown, ShortDecimal& out) {
    static constexpr auto kShownShortDecimals =
        ShownShortDecimals(std::make_index_sequence<kWrittenDigits - 2>());
    const auto [mantissa, signAndExponent, unused] = std::bit_cast<X87Image>(v);
    if (shown >= 1 && shown <= kWrittenDigits - 2)
        return kShownShortDecimals[static_cast<std::size_t>(shown - 1)](mantissa,
                                                                        signAndExponent, out);
    if (!WrittenShortDecimal(mantissa, signAndExponent, out)) return false;
    ShowDigits(out, shown);
    return true;
}

}  // namespace platform::number_text_detail
