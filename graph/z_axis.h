#pragma once

#include <array>
#include <cstdint>
#include <string>

// One axis of a plot window: the value range, the mapping of values to a percent position
// along the window, and the ticks with their labels and the unit text. Owned by its plot
// window; the window reads and sets the fields directly and draws from them. Ticks are
// 1-based (Ticks[1..TickCount]). GUI thread only.
class axis {
public:
    static constexpr int kMaxTicks = 16;

    // Positions in percent of the window's width or height.
    axis(long double startPosition, long double endPosition);

    long double FirstValue = 0;  // value at the start position
    long double LastValue = 0;   // value at the end position
    long double Minimum = 0;
    long double Maximum = 0;
    long double StartPosition = 0;
    long double EndPosition = 0;
    long double OriginValue = 0;  // value placed at the start position
    long double Centre = 0;
    long double Scale = 0;  // percent per value unit; negative when reversed
    long double FirstMinorTick = 0;
    long double MinorStep = 0;
    long double TwoUnitSpan = 0;  // the value span of 2 percent
    bool Reversed = false;
    bool ExponentForm = false;  // the label suffix is to be shown
    bool IntegerSteps = false;  // prefer a step of 1 (logarithmic axes)
    // Writes the micro prefix as "u" (the rule under a Korean system language).
    bool MicroSignAsU = false;
    std::array<long double, kMaxTicks + 1> Ticks{};  // [1..TickCount]
    std::array<std::string, kMaxTicks + 1> TickLabels{};
    std::uint16_t TickCount = 0;
    std::string LabelSuffix;  // SI prefix and unit, or "*E" and the exponent
    std::string Unit;         // set by the window before ComputeTicks

    // An empty range (1e15 .. -1e15), then Recalc.
    void Reset();
    void SetRange(long double minimum, long double maximum);
    // -0.1 .. 0.1, then Recalc.
    void SetDefaultRange();
    // A flat range (narrower than a billionth of its values, as a constant curve gives with
    // the data's margins) opens to 0.1 % of its centre either side, or to the default range
    // when it lies within 1e-14 of 0, then Recalc: Recalc alone widens it by a millionth,
    // whose ticks differ only in their seventh digit. An empty range (Maximum below Minimum:
    // no finite value widened it) becomes the default range, as for no data. Other ranges
    // stay.
    void OpenFlatRange();
    // Widens a degenerate range so that Maximum - Minimum is never 0, then derives the scale,
    // origin, centre and end values.
    void Recalc();
    // Tick step, ticks, labels and label suffix from the range and Unit. A range with a
    // non-finite end or span, or one still empty (its minimum above its maximum, as an
    // autoscaled axis without data keeps it), gets no ticks and names the unit without a
    // prefix: a prefix chosen from the empty range's ends (giga for 1e10) tells of values that
    // are not there.
    void ComputeTicks();
    // Percent position of a value.
    long double PositionOf(long double v) const {
        return StartPosition + (v - OriginValue) * Scale;
    }

private:
    // No ticks, and the unit as its values are stored ("uA" as microamperes).
    void NameEmptyAxis();
};
