#pragma once

// How a word of the current input becomes a current. The point conversion and the reader of a
// run journal that keeps the words share it, so that the journal gives back the currents the
// run stored, bit for bit.

namespace current_formula {

// The volts of the input's value (a word, or its offset-binary form).
[[gnu::always_inline]] inline long double InputVolts(long double value, long double adcOffset,
                                                     long double adcGain) {
    return (value - adcOffset) * adcGain;
}

// The current of the volts read in a range of these constants.
[[gnu::always_inline]] inline long double RangeCurrent(long double volts, long double rangeOffset,
                                                       long double fullScale,
                                                       long double rangeGain) {
    return (volts - rangeOffset) * fullScale / rangeGain;
}

}  // namespace current_formula
