#pragma once

#include <string>
#include <vector>

// Short value texts with an SI prefix for status bars, readouts, result headers and the
// fitting and test windows. The micro prefix is written "u" here; range names have their own
// rule. Numbers use "." whatever the process locale.
namespace I_config {

// Each formatter writes text only when the value lies inside its outer limit; outside it the
// caller's text stays. A value exactly on a threshold falls into the next smaller unit.

// Current in A: " A", " mA", " uA", " nA", " pA", " fA" with "0.000", or "0.000 aA" for
// magnitudes down to 1e-15 A and below. Leaves text alone above 1000 A.
void FormatCurrent(std::string& text, double currentA);

// Potential in V: " V" with "0.0000", " mV" with "0.00" or "0.000", or "0.00 mV" for
// magnitudes of 1 uV and below. Leaves text alone beyond +-1000 V.
void FormatPotential(std::string& text, double potentialV);

// The readout texts of the direct page and the status bar: "E = " + FormatPotential and
// "I = " + FormatCurrent; a value outside the formatter's limits leaves the bare lead text.
std::string PotentialReadout(long double volts);
std::string CurrentReadout(long double amperes);

// Resistance in Ohm: " GOhm", " MOhm", " kOhm", " Ohm" or "mOhm" with "0.00". Tests the
// signed value, so every negative resistance is written in mOhm. Leaves text alone above 1e20.
void FormatResistance(std::string& text, long double resistanceOhm);

// Capacitance in F: " F", " mF", " uF", " nF", " pF", " fF" or " aF" with "0.00". Leaves text
// alone for magnitudes above 1e20.
void FormatCapacitance(std::string& text, long double capacitanceF);

// Rescales the number inside a range text such as "400mV": the digits, signs, "." and "E"
// form the number, every other character stays as unit text in its order, so the prefix
// letter is not part of the arithmetic. The product is written with "0.##".
// Throws platform::ConvertError when the number part is not a valid number.
void ScaleValueText(std::string& line, double factor);

// ScaleValueText on every line, in order. A line that fails stops the rescaling; the lines
// before it keep their new text.
void ScaleListValues(std::vector<std::string>& lines, double factor);

}  // namespace I_config
