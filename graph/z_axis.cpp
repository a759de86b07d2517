#include "graph/z_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

constexpr long double kEmptyMinimum = 1e15L;
constexpr long double kDefaultEnd = 0.1L;
constexpr long double kDegenerateRatio = 1.00000199L;
constexpr long double kWidenUp = 1.000001L;
constexpr long double kWidenDown = 0.999999L;
constexpr long double kSmallestSpan = 1e-15L;
// A range narrower than a billionth of its values is flat: no measured curve is, but a
// constant one comes with the data's margins of 1e-15 either side. Within 1e-14 of 0 it is
// flat at 0.
constexpr long double kFlatRatio = 1e-9L;
constexpr long double kFlatAtZero = 1e-14L;
constexpr long double kFlatRangeHalf = 1e-3L;
constexpr long double kFirstTickRatio = 0.999999999L;
constexpr long double kLastTickRatio = 1.000000001L;
constexpr const char* kMicro = "\xC2\xB5";  // U+00B5

long double PowerOfTen(long double e) { return std::pow(10.0L, e); }

// Decimal exponent of a magnitude: Trunc(log10), one less below 1.
long double DecimalExponent(long double magnitude) {
    long double e = std::trunc(std::log10(magnitude));
    if (magnitude < 1) e -= 1;
    return e;
}

// v right-aligned in at least `width` characters.
std::string PadLeft(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string ExponentText(long double e2) {
    return "*E" + PadLeft(platform::IntToStr(static_cast<std::int64_t>(e2)), 2);
}

struct PrefixRow {
    int lowest;  // lowest exponent of the row; the factor is 1 / 10^lowest
    const char* prefix;
};

constexpr PrefixRow kPrefixes[] = {
    {-18, "a"}, {-15, "f"}, {-12, "p"}, {-9, "n"}, {-6, kMicro}, {-3, "m"},
    {0, " "},   {3, "k"},   {6, "M"},   {9, "G"},  {12, "T"},
};

// Byte length of the first UTF-8 character of s at byte `at`.
std::size_t CharLength(const std::string& s, std::size_t at) {
    std::size_t n = 1;
    while (at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Decimals the most a label is written with: FloatToStrF's 18 digits.
constexpr int kMostDecimals = 18;

// Width of a label: the decimals the label step needs and three places before the point.
// Below 9e-7 a step needs more than the seven decimals the widths stop at, or neighbouring
// ticks of a narrow range read alike: a step of m * 10^k (m = 1, 2 or 5) needs -k.
int LabelWidth(long double labelStep) {
    const long double limits[] = {0.9L, 0.09L, 0.009L, 0.0009L, 9e-5L, 9e-6L, 9e-7L};
    int width = 3;
    for (long double limit : limits) {
        if (labelStep > limit) return width;
        ++width;
    }
    // The tolerance keeps an exact power of ten that log10 puts just below its integer.
    const auto decimals = static_cast<int>(-std::floor(std::log10(labelStep) + 1e-6L));
    return std::clamp(decimals, width - 3, kMostDecimals) + 3;
}

}  // namespace

axis::axis(long double startPosition, long double endPosition)
    : StartPosition(startPosition), EndPosition(endPosition) {
    Reset();
}

void axis::Reset() { SetRange(kEmptyMinimum, -kEmptyMinimum); }

void axis::SetRange(long double minimum, long double maximum) {
    Minimum = minimum;
    Maximum = maximum;
    Recalc();
}

void axis::SetDefaultRange() { SetRange(-kDefaultEnd, kDefaultEnd); }

void axis::OpenFlatRange() {
    if (!std::isfinite(Minimum) || !std::isfinite(Maximum)) return;
    if (Maximum < Minimum) {
        // Still the empty range: the data had no finite value to widen it.
        SetDefaultRange();
        return;
    }
    const long double magnitude = std::max(std::fabs(Minimum), std::fabs(Maximum));
    if (magnitude <= kFlatAtZero) {
        SetDefaultRange();
        return;
    }
    if (Maximum - Minimum > kFlatRatio * magnitude) return;
    const long double centre = (Minimum + Maximum) / 2;
    const long double half = std::fabs(centre) * kFlatRangeHalf;
    SetRange(centre - half, centre + half);
}

void axis::Recalc() {
    if (Maximum < kDegenerateRatio * Minimum) {
        Maximum *= kWidenUp;
        Minimum *= kWidenDown;
    }
    if (Minimum > kDegenerateRatio * Maximum) {
        Minimum *= kWidenUp;
        Maximum *= kWidenDown;
    }
    if (std::fabs(Maximum - Minimum) < kSmallestSpan) Maximum += kSmallestSpan;
    Scale = (EndPosition - StartPosition) / (Maximum - Minimum);
    OriginValue = Minimum;
    Centre = (Maximum + Minimum) / 2;
    FirstValue = Minimum;
    LastValue = Maximum;
    if (Reversed) {
        Scale = -std::fabs(Scale);
        OriginValue = Maximum;
        FirstValue = Maximum;
        LastValue = Minimum;
    }
    TwoUnitSpan = 2 / Scale;
}

void axis::ComputeTicks() {
    const long double span = std::fabs(Maximum - Minimum);
    if (!std::isfinite(span) || span == 0 || Maximum < Minimum) {
        NameEmptyAxis();
        return;
    }
    const long double e = DecimalExponent(span);
    const long double m = span / PowerOfTen(e);
    long double s = 2;
    if (IntegerSteps && m > 2)
        s = 1;
    else if (m / 0.2L < 6)
        s = 0.2L;
    else if (m / 0.5L < 6)
        s = 0.5L;
    else if (m < 6)
        s = 1;
    const long double minorMantissa = s < 0.9L ? 0.1L : s / 2;

    const long double step = s * PowerOfTen(e);
    long double t = std::trunc(Minimum / step) * step;
    if (Minimum < 0) t -= step;
    MinorStep = minorMantissa * PowerOfTen(e);
    FirstMinorTick = std::trunc(Minimum / MinorStep) * MinorStep;
    if (Minimum > FirstMinorTick) FirstMinorTick += MinorStep;
    if (Minimum > kFirstTickRatio * t) t += step;

    int count = 0;
    // The bound is the window's; stopping at 17 changes nothing that is kept.
    while (t <= Maximum * kLastTickRatio && count <= kMaxTicks) {
        ++count;
        if (count <= kMaxTicks) Ticks[static_cast<std::size_t>(count)] = t;
        t += step;
    }
    TickCount = static_cast<std::uint16_t>(count > kMaxTicks ? kMaxTicks : count);

    const long double larger =
        std::fabs(Maximum) > std::fabs(Minimum) ? std::fabs(Maximum) : std::fabs(Minimum);
    long double e2 = DecimalExponent(larger);
    ExponentForm = std::fabs(e2) > 2;

    long double factor = 1;
    long double labelStep = step;
    if (!Unit.empty()) {
        if (Unit == "uA") e2 -= 6;
        ExponentForm = true;
        if (Unit == "V" && e2 == -1) {
            LabelSuffix = " " + Unit;
        } else {
            const PrefixRow* row = nullptr;
            for (const PrefixRow& r : kPrefixes)
                if (e2 >= r.lowest && e2 <= r.lowest + 2) row = &r;
            if (row != nullptr) {
                LabelSuffix = std::string(row->prefix) + Unit;
                factor = 1 / PowerOfTen(row->lowest);
            } else {
                LabelSuffix = ExponentText(e2) + Unit;
                factor = PowerOfTen(-e2);
            }
        }
        // A "uA" unit behind a prefix: the "u" goes, and the prefix moves six places.
        const std::size_t second = LabelSuffix.empty() ? 0 : CharLength(LabelSuffix, 0);
        if (second < LabelSuffix.size() && LabelSuffix[second] == 'u') {
            LabelSuffix.erase(second, 1);
            factor *= 1e-6L;
            e2 += 6;
        }
        labelStep = step * factor;
    } else if (ExponentForm) {
        LabelSuffix = ExponentText(e2);
        factor = PowerOfTen(-e2);
        labelStep = step / PowerOfTen(e2);
    }

    const int width = LabelWidth(labelStep);
    for (int i = 1; i <= TickCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        TickLabels[k] = PadLeft(
            platform::FloatToStrF(Ticks[k] * factor, platform::FloatFormat::Fixed, 18, width - 3),
            static_cast<std::size_t>(width));
    }
    if (MicroSignAsU && LabelSuffix.rfind(kMicro, 0) == 0) LabelSuffix.replace(0, 2, "u");
}

void axis::NameEmptyAxis() {
    TickCount = 0;
    ExponentForm = !Unit.empty();
    if (Unit == "uA")
        LabelSuffix = std::string(MicroSignAsU ? "u" : kMicro) + "A";
    else if (!Unit.empty())
        LabelSuffix = " " + Unit;
    else
        LabelSuffix.clear();
}
