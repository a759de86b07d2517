#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/z_data.h"

namespace platform {
class IMessageSink;
}

// The current-interrupt measurement of the cell's ohmic drop: the instrument interrupts the
// cell current and records 50 samples; the potential decay after the interruption is fitted
// with a line or an exponential and extrapolated back to the interruption. GUI thread.

inline constexpr std::int32_t kCurrentInterruptSamples = 50;
// Sample 5 is the moment of interruption.
inline constexpr std::int32_t kInterruptSample = 5;

struct CurrentInterruptSample {
    long double currentA = 0.0L;
    long double potentialV = 0.0L;
};
using CurrentInterruptTransient = std::array<CurrentInterruptSample, kCurrentInterruptSamples>;

// Where the transient comes from: the window implements it on the active channel's instrument.
class ICurrentInterruptSource {
public:
    virtual ~ICurrentInterruptSource() = default;
    // Interrupts the current and records the samples at intervalCode * 10 us. False when the
    // exchange failed (samples are then unspecified); otherwise the samples in A and V.
    virtual bool ReadTransient(std::uint16_t intervalCode, CurrentInterruptTransient& samples) = 0;
};

// Sample-interval code of a "Period" in ms: period * 100 / 50 rounded half to even, so that
// 50 samples span the period. Throws platform::RangeError outside 0..65535.
std::uint16_t CurrentInterruptIntervalCode(long double periodMs);

enum class CurrentInterruptFit { Linear = 0, Exponential = 1 };

inline constexpr const char* kCurrentInterruptReadFailedText =
    "The instrument did not return a current-interrupt transient; nothing was evaluated";

// The state of the current-interrupt window: the last transient (x time in s, y current in A,
// z potential in V, 50 rows), its fitted decay (x time, z potential; row 1 at time 0) and the
// memo lines.
class CurrentInterruptView {
public:
    explicit CurrentInterruptView(platform::IMessageSink& messages);

    // Measures and evaluates. rangeItem is the "data range" item: 0 "all" (45 points), 1 "25",
    // 2 "10", 3 "3". A failed exchange clears transient, decay and memo and says so. A zero
    // current before the interruption or a zero fitted slope ends the memo at the line that
    // divides by it and reports the division error. Throws platform::RangeError for a period
    // whose interval code does not fit 16 bits, before anything is measured.
    void Apply(long double periodMs, CurrentInterruptFit fit, std::int32_t rangeItem,
               ICurrentInterruptSource& source);

    const TZtLine& Transient() const { return transient_; }
    const TZtLine& FittedDecay() const { return decay_; }
    const std::vector<std::string>& Memo() const { return memo_; }

private:
    void Evaluate(CurrentInterruptFit fit, std::int32_t points);

    platform::IMessageSink& messages_;
    TZtLine transient_;
    TZtLine decay_;
    std::vector<std::string> memo_;
    // Samples 6..50: time and potential after the interruption (0-based here).
    std::vector<long double> time_;
    std::vector<long double> potential_;
};
