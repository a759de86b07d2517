#include "platform/number_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/extended.h"
#include "platform/number_text_short.h"

namespace platform {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "number text expects the x87 80-bit long double");

// ---------------------------------------------------------------------------------------
// Exact decimal expansion

// At most this many leading digits of the exact expansion are kept, and whether any digit
// beyond them is non-zero. That is all the rounding to kWrittenDigits below, and to
// kExactDigits, needs.
constexpr std::size_t kKeptDigits = 22;

// Significant digits that tell every long double from its neighbours: 64 mantissa bits need
// ceil(64 x log10(2)) + 1 = 21.
constexpr int kExactDigits = 21;

// Every writer first takes a value to kWrittenDigits (18) significant digits, rounded to
// nearest (ties to even), and rounds that decimal again, half away from zero, to the digits
// shown. A decimal of up to 18 digits survives the trip through long double, so a typed 0.35 is
// the tie it was typed as and "0.#" writes it as 0.4, not as the 0.3 of its binary value.
using number_text_detail::kDigitPairs;
using number_text_detail::kWrittenDigits;

// A short run of decimal digits without heap allocation.
class DigitString {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    char operator[](std::size_t i) const { return chars_[i]; }
    char& operator[](std::size_t i) { return chars_[i]; }
    std::string_view view() const { return {chars_, size_}; }
    // Digits beyond the kept count are dropped; a dropped non-zero digit is remembered.
    void push_back(char c) {
        if (size_ < kKeptDigits) {
            chars_[size_++] = c;
        } else if (c != '0') {
            droppedNonZero_ = true;
        }
    }
    // As push_back for each character.
    void Append(const char* text, std::size_t n) {
        const std::size_t taken = std::min(n, kKeptDigits - size_);
        std::memcpy(chars_ + size_, text, taken);
        size_ += taken;
        for (std::size_t i = taken; i < n; ++i)
            if (text[i] != '0') droppedNonZero_ = true;
    }
    void Shorten(std::size_t n) { size_ = std::min(size_, n); }
    void clear() {
        size_ = 0;
        droppedNonZero_ = false;
    }
    void TrimTrailingZeros() {
        while (size_ > 0 && chars_[size_ - 1] == '0') --size_;
    }
    // Whether the exact value goes on with non-zero digits after the ones held.
    bool DroppedNonZero() const { return droppedNonZero_; }
    void MarkDroppedNonZero() { droppedNonZero_ = true; }
    void ForgetDropped() { droppedNonZero_ = false; }

private:
    char chars_[kKeptDigits] = {};
    std::size_t size_ = 0;
    bool droppedNonZero_ = false;
};

// A finite value as 0.d1d2d3... x 10^exponent. `digits` has no leading zeros and no
// trailing zeros; it is empty for zero (exponent 0 then).
struct Decimal {
    bool negative = false;
    DigitString digits;
    int exponent = 0;
};

constexpr std::uint32_t kBillion = 1'000'000'000;

// Little-endian base-10^9 number large enough for every finite long double expanded as an
// integer: m * 5^16445 has about 11520 digits, m * 2^16383 about 4950.
class BillionNumber {
public:
    explicit BillionNumber(std::uint64_t v) {
        while (v != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(v % kBillion);
            v /= kBillion;
        }
    }

    // factor * limb + carry must fit 64 bits, which holds for factors below 2^34.
    void Multiply(std::uint64_t factor) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t t = limbs_[i] * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(t % kBillion);
            carry = t / kBillion;
        }
        while (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry % kBillion);
            carry /= kBillion;
        }
    }

    // Leading digits into `out`; returns the total number of digits.
    int LeadingDigits(DigitString& out) const {
        char top[10];
        int topCount = 0;
        for (std::uint32_t v = limbs_[size_ - 1]; v != 0; v /= 10) {
            top[topCount++] = static_cast<char>('0' + v % 10);
        }
        for (int k = topCount; k-- > 0;) out.push_back(top[k]);
        std::size_t i = size_ - 1;  // limbs below i are not written yet
        while (i > 0 && out.size() < kKeptDigits) {
            std::uint32_t v = limbs_[--i];
            char nine[9];
            for (int k = 8; k >= 0; --k) {
                nine[k] = static_cast<char>('0' + v % 10);
                v /= 10;
            }
            for (char c : nine) out.push_back(c);
        }
        while (i > 0) {
            if (limbs_[--i] != 0) out.MarkDroppedNonZero();
        }
        return topCount + static_cast<int>(size_ - 1) * 9;
    }

private:
    std::uint32_t limbs_[1300];  // only the first size_ are meaningful
    std::size_t size_ = 0;
};

void AppendUnsigned(std::string& out, std::uint64_t v) {
    char buf[20];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out.push_back(buf[--n]);
}

using U128 = unsigned __int128;

// 10^0 .. 10^38, the powers of ten below 2^128.
struct Pow10Table {
    U128 value[39];
    constexpr Pow10Table() : value() {
        value[0] = 1;
        for (int i = 1; i < 39; ++i) value[i] = value[i - 1] * 10;
    }
};
constexpr Pow10Table kPow10U128;

// A lower bound of floor(bits * log10(2)) for 0 <= bits <= 4096.
constexpr int DecimalDigitsInBits(int bits) { return (bits * 1233) >> 12; }

// Writes v as exactly `count` digits (leading zeros included) to out; v < 10^count.
// Blocks of eight are written independently and two digits per step, which keeps the chain
// of dependent divisions short.
void WriteDigits(std::uint64_t v, int count, char* out) {
    while (count > 0) {
        const int block = std::min(count, 8);
        auto part = static_cast<std::uint32_t>(v % 100'000'000);
        v /= 100'000'000;
        char* at = out + count;
        int k = block;
        for (; k >= 2; k -= 2, part /= 100) {
            at -= 2;
            std::memcpy(at, kDigitPairs.text + 2 * (part % 100), 2);
        }
        if (k == 1) *--at = static_cast<char>('0' + part % 10);
        count -= block;
    }
}

// Number of decimal digits of v (1 for zero).
int DigitCount(std::uint64_t v) {
    int count = 1;
    for (std::uint64_t limit = 10; count < 20 && v >= limit; limit *= 10) ++count;
    return count;
}

// Digits of m * 2^e for -124 <= e <= 60, the range of nearly all measured values, in
// 128-bit arithmetic: the integer part stays below 2^124 (so its top 19-digit split fits
// 64 bits), and the fraction f / 2^k (k <= 124) gives exact digits by multiplying f with a
// power of ten that keeps the product below 2^128. Stops once `wanted` digits are known.
void SmallExactDigits(std::uint64_t mantissa, int e, std::size_t wanted, Decimal& d) {
    U128 integer = 0;
    U128 fraction = 0;
    const int fractionBits = e < 0 ? -e : 0;
    if (e >= 0) {
        integer = static_cast<U128>(mantissa) << e;
    } else if (fractionBits < 64) {
        integer = mantissa >> fractionBits;
        fraction = mantissa & ((std::uint64_t{1} << fractionBits) - 1);
    } else {
        fraction = mantissa;
    }
    if (integer != 0) {
        constexpr std::uint64_t kTen19 = 10'000'000'000'000'000'000ULL;
        char text[40];
        int count = 0;
        if ((integer >> 64) != 0) {
            const auto high = static_cast<std::uint64_t>(integer / kTen19);
            const int highCount = DigitCount(high);
            WriteDigits(high, highCount, text);
            WriteDigits(static_cast<std::uint64_t>(integer % kTen19), 19, text + highCount);
            count = highCount + 19;
        } else {
            const auto low = static_cast<std::uint64_t>(integer);
            count = DigitCount(low);
            WriteDigits(low, count, text);
        }
        d.exponent = count;
        d.digits.Append(text, static_cast<std::size_t>(count));  // marks dropped digits
    } else if (fraction != 0) {
        // Skip the leading zeros at once: f * 10^z < 2^k while z stays within the gap
        // between the fraction's width and k.
        const int gap = fractionBits - static_cast<int>(std::bit_width(mantissa));
        const int zeros = DecimalDigitsInBits(std::max(gap, 0));
        fraction *= kPow10U128.value[zeros];
        d.exponent = -zeros;
    }
    const U128 mask = (static_cast<U128>(1) << fractionBits) - 1;
    const int maxChunk = std::min(19, DecimalDigitsInBits(128 - fractionBits));
    while (fraction != 0 && d.digits.size() < wanted) {
        // The skip above can leave a leading zero or two in the first block: two more digits
        // there spare a second block.
        const int slack = d.digits.empty() ? 2 : 0;
        const int chunk =
            std::min<int>(maxChunk, static_cast<int>(wanted - d.digits.size()) + slack);
        fraction *= kPow10U128.value[chunk];
        const auto block = static_cast<std::uint64_t>(fraction >> fractionBits);
        fraction &= mask;
        char text[19];
        WriteDigits(block, chunk, text);
        int first = 0;
        if (d.digits.empty()) {
            while (first < chunk && text[first] == '0') ++first;
            d.exponent -= first;
        }
        d.digits.Append(text + first, static_cast<std::size_t>(chunk - first));
    }
    if (fraction != 0) d.digits.MarkDroppedNonZero();
    d.digits.TrimTrailingZeros();
}

// Every finite long double is m * 2^e with a 64-bit integer m, hence a terminating
// decimal fraction: m * 2^e for e >= 0, (m * 5^-e) / 10^-e otherwise. Only the first
// `wanted` digits (at most kKeptDigits) are needed by the caller; more may be delivered.
Decimal ExactDecimal(long double v, std::size_t wanted = kKeptDigits) {
    Decimal d;
    d.negative = std::signbit(v);
    if (v == 0) return d;
    // The x87 image: 64-bit mantissa with explicit integer bit, then sign and 15-bit
    // biased exponent; denormals use the exponent of the smallest normal.
    auto [mantissa, signAndExponent] = WordsOf(v);
    const int biased = signAndExponent & 0x7FFF;
    int e = (biased == 0 ? 1 : biased) - 16383 - 63;
    if (mantissa == 0) return d;  // a pseudo-zero image reads as zero
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    e += zeros;

    if (e >= -124 && e <= 60) {
        SmallExactDigits(mantissa, e, std::min(wanted, kKeptDigits), d);
        return d;
    }
    // The rest in base 10^9, built directly so that no big division is needed.
    BillionNumber number(mantissa);
    int scale = 0;  // value = number * 10^-scale
    if (e > 0) {
        int rest = e;
        for (; rest >= 28; rest -= 28) number.Multiply(std::uint64_t{1} << 28);
        if (rest > 0) number.Multiply(std::uint64_t{1} << rest);
    } else if (e < 0) {
        constexpr std::uint64_t kFivePow13 = 1'220'703'125;
        int rest = -e;
        scale = rest;
        for (; rest >= 13; rest -= 13) number.Multiply(kFivePow13);
        std::uint64_t factor = 1;
        while (rest-- > 0) factor *= 5;
        if (factor != 1) number.Multiply(factor);
    }
    d.exponent = number.LeadingDigits(d.digits) - scale;
    d.digits.TrimTrailingZeros();
    return d;
}

// Keeps `count` significant digits, rounding half away from zero. Because the digits are
// exact, the first dropped digit alone decides: 5 or more rounds the magnitude up.
// A count of 0 rounds at the place above the first digit (0.5 becomes 1, 0.4 zero); a
// negative count gives zero.
void RoundSignificant(Decimal& d, int count) {
    if (d.digits.empty() || count >= static_cast<int>(d.digits.size())) return;
    if (count < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(count)] >= '5';
    d.digits.Shorten(static_cast<std::size_t>(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') --i;
        if (i < 0) {
            d.digits.clear();
            d.digits.push_back('1');
            ++d.exponent;
            return;
        }
        d.digits.Shorten(static_cast<std::size_t>(i) + 1);
        ++d.digits[static_cast<std::size_t>(i)];
    }
    d.digits.TrimTrailingZeros();
    if (d.digits.empty()) d.exponent = 0;
}

// The first rounding of every writer: to kWrittenDigits significant digits, to nearest,
// ties to even. Needs the digits up to kWrittenDigits + 1 and the dropped-digit mark.
void RoundToWrittenDigits(Decimal& d) {
    constexpr auto kCut = static_cast<std::size_t>(kWrittenDigits);
    if (d.digits.size() > kCut) {
        const char next = d.digits[kCut];
        const bool moreAfter = d.digits.size() > kCut + 1 || d.digits.DroppedNonZero();
        const bool oddLast = (d.digits[kCut - 1] - '0') % 2 != 0;
        if (next > '5' || (next == '5' && (moreAfter || oddLast))) {
            RoundSignificant(d, kWrittenDigits);  // the first dropped digit is 5 or more
        } else {
            d.digits.Shorten(kCut);
            d.digits.TrimTrailingZeros();
        }
    }
    // From here on the value is this decimal.
    d.digits.ForgetDropped();
}

char DigitAt(const Decimal& d, int index) {
    return index >= 0 && index < static_cast<int>(d.digits.size())
               ? d.digits[static_cast<std::size_t>(index)]
               : '0';
}

// The writers' decimal of v for a writer that next rounds it to `shown` significant digits.
// Rounding the exact value half away from zero at `shown` digits gives what the two roundings
// give, unless the 18-digit step makes a tie at the shown place or carries into it: a tail of
// "49999" there (a tail of nines carries to the same result either way). So a few guard digits
// beyond the shown ones usually settle it, and the full expansion is made only for such a
// tail. The result is for RoundSignificant(d, shown) only.
Decimal WrittenDecimal(long double v, int shown) {
    constexpr int kGuardDigits = 5;
    if (shown > 0 && shown + kGuardDigits < kWrittenDigits) {
        Decimal d = ExactDecimal(v, static_cast<std::size_t>(shown + kGuardDigits));
        if (d.digits.size() > static_cast<std::size_t>(kWrittenDigits)) {
            RoundToWrittenDigits(d);  // long integer part: every needed digit is there
            return d;
        }
        // The first shown + kGuardDigits digits are exact (missing ones are trimmed zeros).
        bool nearTie = d.digits.DroppedNonZero();
        for (int i = 0; nearTie && i < kGuardDigits; ++i)
            nearTie = DigitAt(d, shown + i) == (i == 0 ? '4' : '9');
        if (!nearTie) {
            d.digits.ForgetDropped();
            return d;
        }
    }
    Decimal d = ExactDecimal(v, kWrittenDigits + 1);
    RoundToWrittenDigits(d);
    return d;
}

// WrittenDecimal(v, shown) for a writer that shows 1..18 significant digits, already rounded
// to them: a value of the short path gets its digits from integer arithmetic, any other one
// from the expansion.
Decimal ShownDecimal(long double v, int shown) {
    number_text_detail::ShortDecimal shortDecimal;
    if (!number_text_detail::ShownShortDecimal(v, shown, shortDecimal))
        return WrittenDecimal(v, shown);
    Decimal d;
    d.negative = shortDecimal.negative;
    if (shortDecimal.digits == 0) return d;
    char text[kKeptDigits];  // shown is at most kWrittenDigits
    WriteDigits(shortDecimal.digits, shown, text);
    d.digits.Append(text, static_cast<std::size_t>(shown));
    d.digits.TrimTrailingZeros();
    d.exponent = shortDecimal.exponent10 + shown;
    return d;
}

// Rounds to `precision` significant digits and, at the same time, to `decimals` places
// after the point: whichever place is coarser wins, and the value is rounded once.
void RoundTo(Decimal& d, int precision, int decimals) {
    if (d.digits.empty()) return;
    const long long byDecimals = static_cast<long long>(d.exponent) + decimals;
    const long long count = std::min<long long>(precision, byDecimals);
    RoundSignificant(d, static_cast<int>(std::max<long long>(count, -1)));
}

template <class Out>
void AppendExponent(Out& out, int exponent, bool alwaysSign, int minDigits) {
    if (exponent < 0) {
        out.push_back('-');
    } else if (alwaysSign) {
        out.push_back('+');
    }
    char digits[12];
    int n = 0;
    for (long long rest = exponent < 0 ? -static_cast<long long>(exponent) : exponent;
         n == 0 || rest != 0; rest /= 10)
        digits[n++] = static_cast<char>('0' + rest % 10);
    for (; n < minDigits; --minDigits) out.push_back('0');
    while (n > 0) out.push_back(digits[--n]);
}

// "NAN", "INF" or "-INF" for a value that is not finite; nullptr for a finite one.
const char* SpecialText(long double v) {
    if (std::isfinite(v)) return nullptr;
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Integer digits of a rounded decimal (at least "0"), with "," between groups of three
// when asked.
void AppendIntegerPart(std::string& out, const Decimal& d, bool grouping) {
    if (d.digits.empty() || d.exponent <= 0) {
        out.push_back('0');
        return;
    }
    for (int i = 0; i < d.exponent; ++i) {
        out.push_back(DigitAt(d, i));
        const int remaining = d.exponent - 1 - i;
        if (grouping && remaining > 0 && remaining % 3 == 0) out.push_back(',');
    }
}

// lowestPlainExponent: the smallest decimal exponent (value = 0.ddd x 10^exponent) still
// written in plain digits.
std::string GeneralText(Decimal d, int precision, int expDigits, int lowestPlainExponent = -3) {
    RoundSignificant(d, precision);
    if (d.digits.empty()) return "0";
    std::string out;
    if (d.negative) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent > precision || d.exponent < lowestPlainExponent) {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(d.digits.view().substr(1));
        }
        out.push_back('E');
        AppendExponent(out, d.exponent - 1, false, expDigits);
    } else if (d.exponent <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent), '0');
        out.append(d.digits.view());
    } else if (n <= d.exponent) {
        out.append(d.digits.view());
        out.append(static_cast<std::size_t>(d.exponent - n), '0');
    } else {
        const std::string_view digits = d.digits.view();
        out.append(digits.substr(0, static_cast<std::size_t>(d.exponent)));
        out.push_back('.');
        out.append(digits.substr(static_cast<std::size_t>(d.exponent)));
    }
    return out;
}

std::string ExponentText(Decimal d, int precision, int expDigits) {
    RoundSignificant(d, precision);
    std::string out;
    if (d.negative && !d.digits.empty()) out.push_back('-');
    out.push_back(DigitAt(d, 0));
    if (precision > 1) {
        out.push_back('.');
        for (int i = 1; i < precision; ++i) out.push_back(DigitAt(d, i));
    }
    out.push_back('E');
    AppendExponent(out, d.digits.empty() ? 0 : d.exponent - 1, true, expDigits);
    return out;
}

std::string FixedText(const Decimal& exact, int precision, int decimals, bool grouping) {
    Decimal d = exact;
    RoundTo(d, precision, decimals);
    if (!d.digits.empty() && d.exponent > precision) return GeneralText(exact, precision, 0);
    std::string out;
    if (d.negative && !d.digits.empty()) out.push_back('-');
    AppendIntegerPart(out, d, grouping);
    if (decimals > 0) {
        out.push_back('.');
        for (int i = 0; i < decimals; ++i) out.push_back(DigitAt(d, d.exponent + i));
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Pattern formatting

struct Section {
    std::string_view text;
    bool present = false;
};

// Splits at ";" outside quoted literals; at most three sections count.
void SplitSections(std::string_view pattern, Section (&sections)[3]) {
    int index = 0;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        if (i == pattern.size() || (quote == 0 && pattern[i] == ';')) {
            sections[index].text = pattern.substr(start, i - start);
            sections[index].present = true;
            if (i == pattern.size() || ++index == 3) return;
            start = i + 1;
        } else if (quote != 0) {
            if (pattern[i] == quote) quote = 0;
        } else if (pattern[i] == '\'' || pattern[i] == '"') {
            quote = pattern[i];
        }
    }
}

enum class TokenKind { Digit, Point, Exponent, Literal };

struct Token {
    TokenKind kind;
    char ch = 0;        // Digit: '0' or '#'; Exponent: 'E' or 'e'
    bool plus = false;  // Exponent: sign always written
    int minDigits = 0;  // Exponent: minimum exponent digits
    std::string_view literal;
};

// A section of the common exponent shape: literals, the integer slots, an optional point with
// the fraction slots, the exponent, literals; no grouping, 1 to 18 slots. Its text for a value
// that is not zero follows in one pass from the shown digits alone.
struct ExponentShape {
    bool usable = false;
    std::string prefix;  // the literals before the first slot
    std::string suffix;  // the literals after the exponent
    char letter = 'E';
    bool plus = false;
    int minDigits = 0;
};

struct ParsedSection {
    std::vector<Token> tokens;
    bool grouping = false;
    bool scientific = false;
    int intSlots = 0;
    int fracSlots = 0;
    int firstIntZero = -1;  // slot index of the first "0" before the point
    int lastFracZero = -1;  // slot index of the last "0" after the point
    // Characters of literals and exponents at most (an exponent: letter, sign, digits).
    std::size_t fixedLength = 0;

    ExponentShape shape;

    // Significant digits shown in exponent form.
    int SignificantDigits() const { return std::max(1, std::min(intSlots + fracSlots, 18)); }
};

// The longest text an exponent shape writes in its own buffer.
constexpr std::size_t kShapeTextMax = 64;

// Fills p.shape when the section has the exponent shape and its text fits kShapeTextMax.
void ShapeExponentSection(ParsedSection& p) {
    const int slots = p.intSlots + p.fracSlots;
    if (!p.scientific || p.grouping || slots < 1 || slots > kWrittenDigits) return;
    ExponentShape shape;
    enum class Part { Prefix, Slots, Suffix } part = Part::Prefix;
    for (const Token& t : p.tokens) {
        switch (t.kind) {
            case TokenKind::Literal:
                if (part == Part::Slots) return;
                (part == Part::Prefix ? shape.prefix : shape.suffix).append(t.literal);
                break;
            case TokenKind::Digit:
            case TokenKind::Point:
                part = Part::Slots;
                break;
            case TokenKind::Exponent:
                shape.letter = t.ch;
                shape.plus = t.plus;
                shape.minDigits = t.minDigits;
                part = Part::Suffix;
                break;
        }
    }
    // Sign, slots, point, letter, exponent sign and up to five exponent digits.
    const std::size_t longest =
        shape.prefix.size() + shape.suffix.size() + static_cast<std::size_t>(slots) + 9;
    if (longest > kShapeTextMax) return;
    shape.usable = true;
    p.shape = std::move(shape);
}

ParsedSection ParseSection(std::string_view s) {
    ParsedSection p;
    bool afterPoint = false;
    bool afterExponent = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = s.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            p.tokens.push_back({TokenKind::Literal, 0, false, 0, s.substr(i + 1, stop - i - 1)});
            i = stop == s.size() ? stop : stop + 1;
            continue;
        }
        if (!afterExponent && (c == '0' || c == '#')) {
            if (afterPoint) {
                if (c == '0') p.lastFracZero = p.fracSlots;
                ++p.fracSlots;
            } else {
                if (c == '0' && p.firstIntZero < 0) p.firstIntZero = p.intSlots;
                ++p.intSlots;
            }
            p.tokens.push_back({TokenKind::Digit, c, false, 0, {}});
        } else if (!afterExponent && c == '.' && !afterPoint) {
            afterPoint = true;
            p.tokens.push_back({TokenKind::Point, c, false, 0, {}});
        } else if (!afterExponent && c == ',') {
            p.grouping = true;
        } else if (!afterExponent && (c == 'E' || c == 'e') && i + 1 < s.size() &&
                   (s[i + 1] == '+' || s[i + 1] == '-')) {
            Token t{TokenKind::Exponent, c, s[i + 1] == '+', 0, {}};
            i += 2;
            while (i < s.size() && s[i] == '0') {
                ++t.minDigits;
                ++i;
            }
            t.minDigits = std::min(t.minDigits, 4);
            p.tokens.push_back(t);
            p.scientific = true;
            afterExponent = true;
            continue;
        } else if (!afterExponent && c == '.') {
            // Only the first point places the decimal separator; later ones are dropped.
        } else {
            p.tokens.push_back({TokenKind::Literal, 0, false, 0, s.substr(i, 1)});
        }
        ++i;
    }
    for (const Token& t : p.tokens) {
        if (t.kind == TokenKind::Literal) p.fixedLength += t.literal.size();
        if (t.kind == TokenKind::Exponent) p.fixedLength += 2 + 5;
    }
    ShapeExponentSection(p);
    return p;
}

// Characters written straight into a buffer the caller has sized.
class CharWriter {
public:
    explicit CharWriter(char* at) : at_(at) {}
    void push_back(char c) { *at_++ = c; }
    void append(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    char* end() const { return at_; }

private:
    char* at_;
};

// Writes a rounded decimal into the slots of a section. `exponent` is the exponent shown
// by an exponent token (scientific form only).
template <class Out>
void WriteSection(const ParsedSection& p, const Decimal& d, bool minus, int exponent, Out& out) {
    // Integer digits: everything before the point, padded with zeros from the first "0".
    const int ownDigits = !d.digits.empty() && d.exponent > 0 ? d.exponent : 0;
    const int forced = p.firstIntZero < 0 ? 0 : p.intSlots - p.firstIntZero;
    const int padding = std::max(forced - ownDigits, 0);
    const int intLength = ownDigits + padding;
    auto intDigit = [&](int index) { return index < padding ? '0' : DigitAt(d, index - padding); };

    // Fraction digits: trailing zeros drop back to the last "0" slot.
    int keep = p.fracSlots;
    while (keep > p.lastFracZero + 1 && DigitAt(d, d.exponent + keep - 1) == '0') --keep;

    if (minus) out.push_back('-');
    int intSlot = 0;
    int fracSlot = 0;
    bool afterPoint = false;
    int emitted = 0;  // integer digits written so far
    auto emitIntDigit = [&](int index) {
        out.push_back(intDigit(index));
        ++emitted;
        const int remaining = intLength - emitted;
        if (p.grouping && remaining > 0 && remaining % 3 == 0) out.push_back(',');
    };
    for (const Token& t : p.tokens) {
        switch (t.kind) {
            case TokenKind::Literal:
                out.append(t.literal);
                break;
            case TokenKind::Point:
                afterPoint = true;
                if (p.intSlots == 0) {
                    for (int k = 0; k < intLength; ++k) emitIntDigit(k);
                }
                if (keep > 0) out.push_back('.');
                break;
            case TokenKind::Exponent:
                out.push_back(t.ch);
                AppendExponent(out, exponent, t.plus, t.minDigits);
                break;
            case TokenKind::Digit:
                if (afterPoint) {
                    if (fracSlot < keep) out.push_back(DigitAt(d, d.exponent + fracSlot));
                    ++fracSlot;
                } else {
                    // Digits beyond the slots all go where the first slot stands.
                    const int firstDigitHere = intLength - (p.intSlots - intSlot);
                    if (intSlot == 0) {
                        for (int k = 0; k <= firstDigitHere; ++k) emitIntDigit(k);
                    } else if (firstDigitHere >= 0) {
                        emitIntDigit(firstDigitHere);
                    }
                    ++intSlot;
                }
                break;
        }
    }
}

std::string ApplySection(const ParsedSection& p, const Decimal& d, bool minus, int exponent) {
    // Most texts fit a small buffer, written without a capacity check per character; the
    // bound counts every character the section can produce.
    constexpr std::size_t kBuffer = 64;
    const int ownDigits = !d.digits.empty() && d.exponent > 0 ? d.exponent : 0;
    const std::size_t intDigits = static_cast<std::size_t>(std::max(ownDigits, p.intSlots));
    const std::size_t bound =
        2 + intDigits + intDigits / 3 + static_cast<std::size_t>(p.fracSlots) + p.fixedLength;
    if (bound <= kBuffer) {
        char buffer[kBuffer];
        CharWriter out(buffer);
        WriteSection(p, d, minus, exponent, out);
        return std::string(buffer, out.end());
    }
    std::string out;
    WriteSection(p, d, minus, exponent, out);
    return out;
}

// The text of a value that is not zero under a section of the exponent shape, from its digits
// rounded to the section's slots (d.digits then has exactly that many).
std::string ExponentShapeText(const ParsedSection& p, const number_text_detail::ShortDecimal& d,
                              bool minus) {
    const ExponentShape& shape = p.shape;
    const int shown = p.intSlots + p.fracSlots;
    char digits[kWrittenDigits];
    WriteDigits(d.digits, shown, digits);
    int keep = p.fracSlots;  // trailing zeros drop back to the last "0" slot
    while (keep > p.lastFracZero + 1 && digits[p.intSlots + keep - 1] == '0') --keep;

    char text[kShapeTextMax];
    CharWriter out(text);
    if (minus) out.push_back('-');
    out.append(shape.prefix);
    out.append({digits, static_cast<std::size_t>(p.intSlots)});
    if (keep > 0) {
        out.push_back('.');
        out.append({digits + p.intSlots, static_cast<std::size_t>(keep)});
    }
    out.push_back(shape.letter);
    AppendExponent(out, d.exponent10 + shown - p.intSlots, shape.plus, shape.minDigits);
    out.append(shape.suffix);
    return std::string(text, out.end());
}

// Rounds the value for a section: to the exponent slots' significant digits in exponent
// form (then `shownExponent` is the written exponent and the point follows the integer
// slots), otherwise to the decimal slots with at most 15 significant digits.
void RoundForSection(const ParsedSection& p, Decimal& d, int& shownExponent) {
    shownExponent = 0;
    if (p.scientific) {
        RoundSignificant(d, p.SignificantDigits());
        if (!d.digits.empty()) {
            shownExponent = d.exponent - p.intSlots;
            d.exponent = p.intSlots;
        }
    } else {
        RoundTo(d, 15, p.fracSlots);
    }
}

// A pattern split into its sections and parsed once. The sections view `text`, so a parsed
// pattern lives behind a pointer and never moves.
struct ParsedPattern {
    explicit ParsedPattern(std::string_view pattern) : text(pattern) {
        Section split[3];
        SplitSections(text, split);
        for (int i = 0; i < 3; ++i) {
            used[i] = split[i].present && !split[i].text.empty();
            sections[i] = ParseSection(split[i].text);
        }
        // A value that is not zero takes the first or the negative section; when both round
        // to the same significant digits, only the digits up to there need be exact.
        const ParsedSection& first = sections[0];
        const ParsedSection& negative = used[1] ? sections[1] : first;
        if (first.scientific && negative.scientific &&
            first.SignificantDigits() == negative.SignificantDigits())
            shownDigits = first.SignificantDigits();
    }

    std::string text;
    bool used[3] = {};  // positive, negative, zero: present and not empty
    ParsedSection sections[3];
    int shownDigits = 0;  // for ShownDecimal; 0: the full 18-digit decimal of WrittenDecimal
};

// The last few patterns this thread formatted with: a display or a file writer formats
// thousands of values with one or two patterns, and parsing is most of the work. Per thread,
// so nothing is shared; the reference stays valid until the thread's next call.
const ParsedPattern& CachedPattern(std::string_view pattern) {
    constexpr std::size_t kCachedPatterns = 4;
    thread_local std::unique_ptr<ParsedPattern> cache[kCachedPatterns];
    thread_local std::size_t newest = 0;
    for (std::size_t k = 0; k < kCachedPatterns; ++k) {
        const std::size_t i = (newest + kCachedPatterns - k) % kCachedPatterns;
        if (cache[i] != nullptr && cache[i]->text == pattern) return *cache[i];
    }
    auto parsed = std::make_unique<ParsedPattern>(pattern);
    newest = (newest + 1) % kCachedPatterns;
    cache[newest] = std::move(parsed);
    return *cache[newest];
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::string FloatToStr(long double v) {
    // Parameter files keep plain digits down to 0.00001 (0.1 x 10^-4); the general format
    // of FloatToStrF switches one decade earlier, below 0.0001.
    constexpr int kLowestPlainFileExponent = -4;
    if (const char* special = SpecialText(v)) return special;
    Decimal d = ExactDecimal(v, kWrittenDigits + 1);
    RoundToWrittenDigits(d);
    return GeneralText(d, 15, 0, kLowestPlainFileExponent);
}

std::string FloatToStrExact(long double v) {
    constexpr int kLowestPlainFileExponent = -4;
    if (const char* special = SpecialText(v)) return special;
    return GeneralText(ExactDecimal(v, kExactDigits + 1), kExactDigits, 0,
                       kLowestPlainFileExponent);
}

std::string FloatToStrF(long double v, FloatFormat format, int precision, int digits) {
    if (const char* special = SpecialText(v)) return special;
    precision = std::clamp(precision, 1, kWrittenDigits);
    if (format == FloatFormat::Exponent)
        return ExponentText(WrittenDecimal(v, precision), precision, std::clamp(digits, 0, 4));
    Decimal d = ExactDecimal(v, kWrittenDigits + 1);
    RoundToWrittenDigits(d);
    switch (format) {
        case FloatFormat::General:
            return GeneralText(d, precision, std::clamp(digits, 0, 4));
        case FloatFormat::Exponent:
            return ExponentText(d, precision, std::clamp(digits, 0, 4));
        case FloatFormat::Fixed:
            return FixedText(d, precision, std::clamp(digits, 0, 18), false);
        case FloatFormat::Number:
            return FixedText(d, precision, std::clamp(digits, 0, 18), true);
    }
    return GeneralText(d, precision, 0);
}

std::string FormatFloat(std::string_view pattern, long double v) {
    if (const char* special = SpecialText(v)) return special;
    const ParsedPattern& parts = CachedPattern(pattern);
    if (!parts.used[0]) return FloatToStr(v);

    // The common case in one pass: a value of the short path that is not zero, under an
    // exponent pattern whose sections show the same digits.
    if (parts.shownDigits > 0) {
        number_text_detail::ShortDecimal d;
        if (number_text_detail::ShownShortDecimal(v, parts.shownDigits, d) && d.digits != 0) {
            const bool ownNegative = d.negative && parts.used[1];
            const ParsedSection& section = parts.sections[ownNegative ? 1 : 0];
            if (section.shape.usable)
                return ExponentShapeText(section, d, d.negative && !ownNegative);
        }
    }

    Decimal exact =
        parts.shownDigits > 0 ? ShownDecimal(v, parts.shownDigits) : WrittenDecimal(v, 0);
    const bool negative = exact.negative && !exact.digits.empty();
    const bool isZero = exact.digits.empty();
    constexpr int kNegative = 1;
    constexpr int kZero = 2;

    int chosen = 0;
    bool minus = false;
    if (isZero && parts.used[kZero]) {
        chosen = kZero;
    } else if (negative) {
        if (parts.used[kNegative]) {
            chosen = kNegative;
        } else {
            minus = true;
        }
    }
    const ParsedSection* parsed = &parts.sections[chosen];
    // Plain form stays readable only up to 18 integer digits; beyond that the general
    // form says the same in fewer characters.
    if (!parsed->scientific && !isZero && exact.exponent > 18) return FloatToStr(v);
    int shownExponent = 0;
    Decimal& rounded = exact;
    RoundForSection(*parsed, rounded, shownExponent);
    if (!isZero && rounded.digits.empty()) {
        // Rounded away entirely: show it as zero, without a sign.
        parsed = &parts.sections[parts.used[kZero] ? kZero : 0];
        minus = false;
        rounded = Decimal{};
        RoundForSection(*parsed, rounded, shownExponent);
    }
    return ApplySection(*parsed, rounded, minus, shownExponent);
}

std::string IntToStr(std::int64_t v) {
    std::string out;
    if (v < 0) out.push_back('-');
    const std::uint64_t magnitude =
        v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    AppendUnsigned(out, magnitude);
    return out;
}

}  // namespace platform
