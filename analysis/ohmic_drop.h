#pragma once

class TZtLine;

// The "Correct for ohmic drop" rule: the potentials of a result lose the drop over a resistance.
// The dialog's "Resistance" field runs from -2 to 1e8 ohm and starts at 1 ohm.

inline constexpr long double kOhmicDropResistanceStart = 1.0L;
inline constexpr long double kOhmicDropResistanceMin = -2.0L;
inline constexpr long double kOhmicDropResistanceMax = 1e8L;

// x := x - y * resistance for every row (column 1 potential in V, column 2 current in A,
// resistance in ohm). Throws EMathError when a corrected potential is not finite; the line is
// unchanged then.
void CorrectOhmicDrop(TZtLine& line, long double resistance);
