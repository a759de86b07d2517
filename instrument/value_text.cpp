/*
 * Turns measured values into readout text with a fitting unit prefix, and rescales numbers inside
 * text that already exists. The formatters walk down a ladder of thresholds, and the first one
 * exceeded picks factor and unit. A value beyond the upper limit leaves the caller's text as it
 * was. The readout functions add a label to a formatter's result, while the scaling functions
 * split a line into number and unit and rebuild it.
 */
#include "instrument/value_text.h"

#include <cmath>
#include <string_view>

#include "platform/number_text.h"

namespace I_config {

namespace {

std::string Formatted(std::string_view pattern, long double value, std::string_view unit) {
    return platform::FormatFloat(pattern, value) + std::string(unit);
}

// Only a capital E counts as an exponent mark; a lower-case e is treated as part of the unit.
bool IsNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E';
}

}  // namespace

void FormatCurrent(std::string& text, double currentA) {
    const long double value = currentA;
    const long double magnitude = std::fabs(value);
    // The thresholds are products, not literals: in extended precision 1e-4 * 10 is not the
    // same number as 1e-3, and readouts of values near a decade boundary depend on which.
    if (magnitude > 1000.0L) return;
    // The first match wins, so the order must stay descending. For 0.0005 A the ampere and
    // milliampere tests fail and the next one gives "500.000 uA".
    if (magnitude > 0.1L * 10)
        text = Formatted("0.000", value, " A");
    else if (magnitude > 1e-4L * 10)
        text = Formatted("0.000", value * 1000, " mA");
    else if (magnitude > 1e-7L * 10)
        text = Formatted("0.000", value * 1e6L, " uA");
    else if (magnitude > 1e-10L * 10)
        text = Formatted("0.000", value * 1e9L, " nA");
    else if (magnitude > 1e-13L * 10)
        text = Formatted("0.000", value * 1e12L, " pA");
    else if (magnitude > 1e-16L * 10)
        text = Formatted("0.000", value * 1e15L, " fA");
    else
        text = "0.000 aA";
}

void FormatPotential(std::string& text, double potentialV) {
    const long double value = potentialV;
    const long double magnitude = std::fabs(value);
    if (value > 1000.0L || value < -1000.0L) return;
    // The comparison is strict, so exactly 1 V reads "1000.00 mV". Below 10 uV a third decimal is
    // added: 5e-6 V gives "0.005 mV".
    if (magnitude > 1.0L)
        text = Formatted("0.0000", value, " V");
    else if (magnitude > 1e-5L)
        text = Formatted("0.00", value * 1000, " mV");
    else if (magnitude > 1e-6L)
        text = Formatted("0.000", value * 1000, " mV");
    else
        text = "0.00 mV";
}

std::string PotentialReadout(long double volts) {
    // Starts empty, so a potential outside the 1000 V limit yields the bare label "E = ".
    // CurrentReadout does the same with its own label.
    std::string text;
    FormatPotential(text, static_cast<double>(volts));
    return "E = " + text;
}

std::string CurrentReadout(long double amperes) {
    std::string text;
    FormatCurrent(text, static_cast<double>(amperes));
    return "I = " + text;
}

void FormatResistance(std::string& text, long double resistanceOhm) {
    const long double r = resistanceOhm;
    if (r > 1e20L) return;
    // The limits lie slightly above the decades, so that a value at a decade keeps the smaller
    // unit: 1000 gives "1000.00 Ohm", while 1500 gives "1.50 kOhm".
    if (r > 1000000001.0L)
        text = Formatted("0.00", r / 1e9L, " GOhm");
    else if (r > 1000001.0L)
        text = Formatted("0.00", r / 1e6L, " MOhm");
    else if (r > 1001.0L)
        text = Formatted("0.00", r / 1000, " kOhm");
    else if (r > 1.001L)
        text = Formatted("0.00", r, " Ohm");
    else
        text = Formatted("0.00", r * 1000, "mOhm");
}

void FormatCapacitance(std::string& text, long double capacitanceF) {
    const long double c = capacitanceF;
    const long double magnitude = std::fabs(c);
    if (magnitude > 1e20L) return;
    // Units change at a tenth, not at one: 0.5 F stays "0.50 F", and 0.05 F becomes "50.00 mF".
    // The sign is kept, since only the magnitude is compared.
    if (magnitude > 0.1L)
        text = Formatted("0.00", c, " F");
    else if (magnitude > 1e-4L)
        text = Formatted("0.00", c * 1000, " mF");
    else if (magnitude > 1e-7L)
        text = Formatted("0.00", c * 1e6L, " uF");
    else if (magnitude > 1e-10L)
        text = Formatted("0.00", c * 1e9L, " nF");
    else if (magnitude > 1e-13L)
        text = Formatted("0.00", c * 1e12L, " pF");
    else if (magnitude > 1e-16L)
        text = Formatted("0.00", c * 1e15L, " fF");
    else
        text = Formatted("0.00", c * 1e18L, " aF");
}

void ScaleValueText(std::string& line, double factor) {
    std::string number;
    std::string unit;
    // Characters are sorted by kind, not position, and keep their order within each group. "12.5
    // mV" splits into "12.5" and " mV", and a factor of 2 makes it "25 mV".
    for (const char c : line) (IsNumberCharacter(c) ? number : unit) += c;
    const long double scaled = platform::StrToFloat(number) * static_cast<long double>(factor);
    // At most two decimals survive, so repeated scaling loses digits: "1.234 V" with a factor of 1
    // already becomes "1.23 V".
    line = platform::FormatFloat("0.##", scaled) + unit;
}

void ScaleListValues(std::vector<std::string>& lines, double factor) {
    for (std::string& line : lines) ScaleValueText(line, factor);
}

}  // namespace I_config
