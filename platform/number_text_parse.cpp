#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/number_text.h"

// Reading number text: the strict grammar, correctly rounded to long double or double, and
// integer text.
namespace platform {
namespace {

constexpr std::uint32_t kDecimalLimb = 1'000'000'000;

// Little-endian base-2^32 unsigned integer, just what correctly rounded parsing needs.
class BigUnsigned {
public:
    explicit BigUnsigned(std::uint64_t v = 0) {
        while (v != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(v));
            v >>= 32;
        }
    }

    bool IsZero() const { return limbs_.empty(); }

    void MulAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void MulPow10(int count) {
        while (count >= 9) {
            MulAdd(kDecimalLimb, 0);
            count -= 9;
        }
        std::uint32_t factor = 1;
        while (count-- > 0) factor *= 10;
        if (factor != 1) MulAdd(factor, 0);
    }

    int BitLength() const {
        if (limbs_.empty()) return 0;
        return static_cast<int>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
    }

    void ShiftLeft(int bits) {
        if (limbs_.empty() || bits == 0) return;
        const std::size_t words = static_cast<std::size_t>(bits / 32);
        const int rest = bits % 32;
        if (rest != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - rest);
                limb = (limb << rest) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), words, 0);
    }

    void ShiftRightOne() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
            limbs_[i] = (limbs_[i] >> 1) | high;
        }
        Trim();
    }

    bool GreaterOrEqual(const BigUnsigned& other) const {
        if (limbs_.size() != other.limbs_.size()) return limbs_.size() > other.limbs_.size();
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] > other.limbs_[i];
        }
        return true;
    }

    // Requires *this >= other.
    void Subtract(const BigUnsigned& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t t = static_cast<std::int64_t>(limbs_[i]) - borrow -
                             (i < other.limbs_.size() ? other.limbs_[i] : 0);
            borrow = t < 0 ? 1 : 0;
            if (t < 0) t += std::int64_t{1} << 32;
            limbs_[i] = static_cast<std::uint32_t>(t);
        }
        Trim();
    }

private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

constexpr int kMinDenormalExponent = -16445;  // weight of the lowest bit of the smallest denormal
constexpr int kMaxBinaryExponent = 16383;

// Nearest long double to num / den (both non-zero), ties to even. False on overflow.
bool NearestQuotient(BigUnsigned num, BigUnsigned den, long double& out) {
    // Scale so that the quotient has 66 or 67 bits: two guard bits below the 64-bit
    // mantissa plus the remainder as sticky bit decide the rounding exactly.
    const int shift = 66 - (num.BitLength() - den.BitLength());
    if (shift > 0) {
        num.ShiftLeft(shift);
    } else {
        den.ShiftLeft(-shift);
    }
    BigUnsigned step = den;
    step.ShiftLeft(66);
    unsigned __int128 q = 0;
    for (int bit = 66; bit >= 0; --bit) {
        if (num.GreaterOrEqual(step)) {
            num.Subtract(step);
            q |= static_cast<unsigned __int128>(1) << bit;
        }
        step.ShiftRightOne();
    }
    const bool sticky = !num.IsZero();
    const int qBits = 128 - (static_cast<std::uint64_t>(q >> 64) != 0
                                 ? std::countl_zero(static_cast<std::uint64_t>(q >> 64))
                                 : 64 + std::countl_zero(static_cast<std::uint64_t>(q)));
    // value = q * 2^-shift; its top bit has weight 2^top.
    const long long top = static_cast<long long>(qBits) - 1 - shift;
    if (top > kMaxBinaryExponent) return false;
    const long long lsb = std::max<long long>(top - 63, kMinDenormalExponent);
    const long long drop = lsb + shift;  // low bits of q below the kept mantissa
    if (drop > qBits || drop >= 127) {
        out = 0;
        return true;
    }
    const unsigned __int128 one = 1;
    unsigned __int128 mantissa = q >> drop;
    const unsigned __int128 rest = q & ((one << drop) - 1);
    const unsigned __int128 half = one << (drop - 1);
    if (rest > half || (rest == half && (sticky || (mantissa & 1) != 0))) ++mantissa;
    out = std::ldexp(static_cast<long double>(mantissa), static_cast<int>(lsb));
    return !std::isinf(out);
}

// Exact powers of ten in long double: 10^27 = 2^27 * 5^27 and 5^27 < 2^64.
constexpr int kExactPow10 = 27;
constexpr long double kExactPowersOf10[kExactPow10 + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// Up to this many decimal digits make an integer below 2^64, exact in long double.
constexpr int kMaxExactDigits = 19;

bool IsExactPow10(long long exponent) {
    return exponent >= -kExactPow10 && exponent <= kExactPow10;
}

// n * 10^exponent for n < 10^19 and |exponent| <= 27: both operands are exact, so the one x87
// operation rounds correctly.
long double ExactStep(std::uint64_t n, long long exponent) {
    // Through a signed integer where it fits: one load, where the unsigned conversion adds a
    // correction step.
    constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 63;
    const long double value = n < kSignedLimit
                                  ? static_cast<long double>(static_cast<std::int64_t>(n))
                                  : static_cast<long double>(n);
    return exponent >= 0 ? value * kExactPowersOf10[exponent] : value / kExactPowersOf10[-exponent];
}

// Correctly rounded digits * 10^exponent, digits without leading zeros (may be empty).
bool DecimalToLongDouble(std::string_view digits, long long exponent, long double& out) {
    if (digits.empty()) {
        out = 0;
        return true;
    }
    const long long magnitude = static_cast<long long>(digits.size()) + exponent;
    if (magnitude > 4933) return false;  // at least 10^4933, beyond the largest long double
    if (magnitude < -4951) {             // below 10^-4951, under half the smallest denormal
        out = 0;
        return true;
    }
    if (digits.size() <= kMaxExactDigits && IsExactPow10(exponent)) {
        std::uint64_t n = 0;
        for (char c : digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
        out = ExactStep(n, exponent);
        return true;
    }
    // Exact halfway cases of long double need fewer than 12000 significant digits; a
    // longer text is cut there with a trailing 1 standing for the non-zero rest.
    constexpr std::size_t kMaxDigits = 12000;
    std::string_view used = digits.substr(0, std::min(digits.size(), kMaxDigits));
    BigUnsigned num;
    std::size_t i = 0;
    while (i < used.size()) {
        const std::size_t chunk = std::min<std::size_t>(9, used.size() - i);
        std::uint32_t part = 0;
        std::uint32_t factor = 1;
        for (std::size_t k = 0; k < chunk; ++k) {
            part = part * 10 + static_cast<std::uint32_t>(used[i + k] - '0');
            factor *= 10;
        }
        num.MulAdd(factor, part);
        i += chunk;
    }
    exponent += static_cast<long long>(digits.size() - used.size());
    if (used.size() < digits.size()) {
        num.MulAdd(10, 1);
        --exponent;
    }
    BigUnsigned den(1);
    if (exponent >= 0) {
        num.MulPow10(static_cast<int>(exponent));
    } else {
        den.MulPow10(static_cast<int>(-exponent));
    }
    return NearestQuotient(std::move(num), std::move(den), out);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// The strict number grammar: blanks around, sign, digits with one ".", optional exponent.
// On success `digits` holds the significant digits without leading or trailing zeros and
// the value is digits x 10^exponent.
bool SplitNumberText(std::string_view text, bool& negative, std::string& digits,
                     long long& exponent) {
    const std::string_view s = TrimBlanks(text);
    std::size_t i = 0;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    digits.clear();
    exponent = 0;
    int mantissaDigits = 0;
    bool seenPoint = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            ++mantissaDigits;
            if (seenPoint) --exponent;
            if (c != '0' || !digits.empty()) digits.push_back(c);
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        if (i == s.size() || !IsDigit(s[i])) return false;
        long long value = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            // Past a million the result is zero or overflow anyway; stop growing.
            if (value < 1'000'000) value = value * 10 + (s[i] - '0');
        }
        exponent += expNegative ? -value : value;
    }
    if (i != s.size()) return false;
    const std::size_t lastNonZero = digits.find_last_not_of('0');
    const std::size_t kept = lastNonZero == std::string::npos ? 0 : lastNonZero + 1;
    exponent += static_cast<long long>(digits.size() - kept);
    digits.resize(kept);
    return true;
}

enum class ScanResult { Invalid, Short, Long };

// A number text with at most 19 significant digits (trailing zeros counted):
// significand * 10^exponent, significand 0 for zero.
struct ShortNumber {
    bool negative = false;
    std::uint64_t significand = 0;
    long long exponent = 0;
};

// Powers of ten up to 10^8, for appending a run of up to eight digits at once.
constexpr std::uint64_t kPow10Int[9] = {1,       10,        100,        1'000,      10'000,
                                        100'000, 1'000'000, 10'000'000, 100'000'000};

// The leading run of decimal digits in the 8 bytes at p (0 to 8 of them) and its value, in
// one step with the usual word-wide tricks: a 15-digit text costs two steps instead of
// fifteen, and the short runs of exponent texts ("1.23457E-04" holds runs of one and five)
// one each.
int LeadingDigits(const char* p, std::uint64_t& value) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // Each byte minus '0' is 0..9 exactly for a digit; the top bit of each byte of `other`
    // is set for every other character (the masked add never carries between bytes).
    const std::uint64_t digits = word ^ 0x3030303030303030ULL;
    const std::uint64_t other =
        (((digits & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | digits) &
        0x8080808080808080ULL;
    const int count = other == 0 ? 8 : std::countr_zero(other) / 8;
    // The run moves to the high bytes (the low ones become leading zeros) and the usual
    // pairwise combination gives its value.
    word = count == 0 ? 0 : digits << (8 * (8 - count));
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;        // pairs of digits
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFULL;      // groups of four
    value = (word * 10'000 + (word >> 32)) & 0x00000000FFFFFFFFULL;  // all eight
    return count;
}

// Digits from p on into significand; returns the end of the run. Beyond 19 digits the
// significand wraps, which the caller sees in the digit count. Inlined into the one pass: a
// call per run costs as much as the run.
[[gnu::always_inline]] inline const char* AddDigits(const char* p, const char* end,
                                                    std::uint64_t& significand) {
    while (end - p >= 8) {
        std::uint64_t run = 0;
        const int count = LeadingDigits(p, run);
        significand = significand * kPow10Int[count] + run;
        p += count;
        if (count < 8) return p;
    }
    for (; p != end && IsDigit(*p); ++p)
        significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
    return p;
}

// One pass over the text that checks the strict grammar (as SplitNumberText does) and
// collects the digits straight into an integer, for the texts data and parameter files
// hold. Long when more than 19 digits follow the leading zeros; SplitNumberText then takes
// over.
ScanResult ScanShortNumber(std::string_view text, ShortNumber& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') ++p;
    if (p != end && (*p == '+' || *p == '-')) {
        out.negative = *p == '-';
        ++p;
    }
    const char* const mantissaStart = p;
    while (p != end && *p == '0') ++p;
    std::uint64_t significand = 0;
    const char* digitsStart = p;
    p = AddDigits(p, end, significand);
    long long digitCount = p - digitsStart;
    long long exponent = 0;
    bool anyDigit = p != mantissaStart;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        // Zeros right after the point lead while no digit came before it.
        if (digitCount == 0)
            while (p != end && *p == '0') ++p;
        digitsStart = p;
        p = AddDigits(p, end, significand);
        digitCount += p - digitsStart;
        exponent = -(p - fraction);
        anyDigit = anyDigit || p != fraction;
    }
    if (!anyDigit) return ScanResult::Invalid;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool expNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p == end || !IsDigit(*p)) return ScanResult::Invalid;
        long long value = 0;
        for (; p != end && IsDigit(*p); ++p) {
            // Past a million the result is zero or overflow anyway; stop growing.
            if (value < 1'000'000) value = value * 10 + (*p - '0');
        }
        exponent += expNegative ? -value : value;
    }
    while (p != end && *p == ' ') ++p;
    if (p != end) return ScanResult::Invalid;
    if (digitCount > kMaxExactDigits) return ScanResult::Long;
    out.significand = significand;
    out.exponent = exponent;
    return ScanResult::Short;
}

// A short number whose exponent is beyond the one-operation step: the exact path, on the
// digits just collected. NaN when the value is beyond the long double range.
long double ReadFarFromOne(const ShortNumber& number) {
    char digits[kMaxExactDigits];
    char* first = digits + kMaxExactDigits;
    for (std::uint64_t n = number.significand; n != 0; n /= 10)
        *--first = static_cast<char>('0' + n % 10);
    const std::string_view view(first, static_cast<std::size_t>(digits + kMaxExactDigits - first));
    long double value = 0;
    if (!DecimalToLongDouble(view, number.exponent, value))
        return std::numeric_limits<long double>::quiet_NaN();
    return number.negative ? -value : value;
}

// The value of a number text, or NaN when it is none (no text of the grammar reads as NaN).
// Returned in a register: going through a long double in memory costs a store and a reload
// that the processor cannot forward.
long double ParseFloat(std::string_view text) {
    constexpr long double kInvalid = std::numeric_limits<long double>::quiet_NaN();
    ShortNumber number;
    const ScanResult scan = ScanShortNumber(text, number);
    if (scan == ScanResult::Invalid) return kInvalid;
    if (scan == ScanResult::Short) {
        if (number.significand == 0) return number.negative ? -0.0L : 0.0L;
        // Trailing zeros only widen the exponent; dropping them keeps more texts on the
        // one-operation step.
        if (!IsExactPow10(number.exponent)) {
            while (number.significand % 10 == 0) {
                number.significand /= 10;
                ++number.exponent;
            }
        }
        if (IsExactPow10(number.exponent)) {
            const long double value = ExactStep(number.significand, number.exponent);
            return number.negative ? -value : value;
        }
        return ReadFarFromOne(number);
    }
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    if (!SplitNumberText(text, negative, digits, exponent)) return kInvalid;
    long double value = 0;
    if (!DecimalToLongDouble(digits, exponent, value)) return kInvalid;
    return negative ? -value : value;
}

}  // namespace

bool TryStrToFloat(std::string_view text, long double& out) {
    const long double value = ParseFloat(text);
    if (std::isnan(value)) return false;
    out = value;
    return true;
}

bool TryStrToFloatOrSpecial(std::string_view text, long double& out) {
    if (TryStrToFloat(text, out)) return true;
    if (text == "NAN")
        out = std::numeric_limits<long double>::quiet_NaN();
    else if (text == "INF")
        out = std::numeric_limits<long double>::infinity();
    else if (text == "-INF")
        out = -std::numeric_limits<long double>::infinity();
    else
        return false;
    return true;
}

bool TryStrToDouble(std::string_view text, double& out) {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    if (!SplitNumberText(text, negative, digits, exponent)) return false;
    if (digits.empty()) {
        out = negative ? -0.0 : 0.0;
        return true;
    }
    // The grammar is checked above; the standard parser only rounds the canonical form
    // "digitsEexponent" to the nearest double, which it does exactly and without a locale.
    const std::string canonical = digits + "e" + std::to_string(exponent);
    double value = 0;
    const auto [end, error] =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small for the smallest denormal reads as zero; too large does not convert.
        const long long decimalExponent = exponent + static_cast<long long>(digits.size());
        if (decimalExponent > 0) return false;
        value = 0;
    } else if (error != std::errc() || end != canonical.data() + canonical.size()) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

long double StrToFloat(std::string_view text) {
    const long double value = ParseFloat(text);
    if (std::isnan(value)) {
        throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
    }
    return value;
}

long double StrToFloatDef(std::string_view text, long double def) {
    const long double value = ParseFloat(text);
    return std::isnan(value) ? def : value;
}

namespace {

// Sign and magnitude digits of an integer text; `hex` allows a "$" prefix.
bool ParseInteger(std::string_view s, bool allowHex, std::int64_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (allowHex && i < s.size() && s[i] == '$') {
        ++i;
        if (i == s.size() || s.size() - i > 16) return false;
        std::uint64_t v = 0;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            int nibble = 0;
            if (IsDigit(c)) {
                nibble = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                nibble = c - 'A' + 10;
            } else if (c >= 'a' && c <= 'f') {
                nibble = c - 'a' + 10;
            } else {
                return false;
            }
            v = (v << 4) | static_cast<std::uint64_t>(nibble);
        }
        const std::int64_t pattern = static_cast<std::int64_t>(v);
        out = negative ? static_cast<std::int64_t>(0 - v) : pattern;
        return true;
    }
    if (i == s.size()) return false;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        const auto digit = static_cast<std::uint64_t>(s[i] - '0');
        if (v > (limit - digit) / 10) return false;
        v = v * 10 + digit;
    }
    out = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int64_t& out) {
    return ParseInteger(TrimBlanks(text), true, out);
}

bool TryStrToIntDecimal(std::string_view text, std::int64_t& out) {
    return ParseInteger(text, false, out);
}

std::int64_t StrToInt(std::string_view text) {
    std::int64_t value = 0;
    if (!TryStrToInt(text, value)) {
        throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
    }
    return value;
}

std::int64_t StrToIntDef(std::string_view text, std::int64_t def) {
    std::int64_t value = 0;
    return TryStrToInt(text, value) ? value : def;
}

}  // namespace platform
