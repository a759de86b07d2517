#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "analysis/checked_math.h"

class TZtextendedList;

// Fast Fourier transform of the complex values held in two columns of a data line, and the
// window and baseline steps of the noise analysis. Lines are 1-based (column 1 x, 2 y, 3 z).

// A transform was asked for a line it cannot transform correctly.
class FftArgumentError : public EMathError {
public:
    explicit FftArgumentError(const std::string& message) : EMathError(message) {}
};

// User-facing names of the window types 0..5.
constexpr std::array<const char*, 6> kWindowTypeNames = {"square", "Bartlett", "Welch",
                                                         "Hann",   "Hamming",  "Blackman"};

// In-place radix-2 transform of rows 1..Count, real part in reColumn, imaginary part in
// imColumn: X(k) = sum over j of x(j) exp(+2 pi i sign (j-1)(k-1) / Count), unscaled in both
// directions (an inverse divides by Count itself). Other columns stay as they are. Throws
// FftArgumentError unless Count is 0 or a power of two and sign is 1 or -1, and
// platform::RangeError for a column outside the line; the line is unchanged then.
void FFT(TZtextendedList& line, int reColumn, int imColumn, int sign);

// Removes the straight line through the means of the first and last ten rows from columns 2
// and 3 (when subtractBaseline is set), then weights both columns with the window `type`
// (0..5) from both ends towards the middle. Lines of fewer than 11 rows are left as they are.
// Throws platform::RangeError for a type outside 0..5, before anything changes.
void WindowAndDetrend(int type, bool subtractBaseline, TZtextendedList& line);

// The window step of the filter object: leaves the line unchanged whatever its arguments.
void ApplyWindow(int type, bool flag, TZtextendedList& line);
