#pragma once

// The text of method, configuration and batch files below the parameters it names: its lines
// and line ends, the decoding of its bytes, the first lines that name no parameter (the version
// line and the "AnalysisType=" line), the texts of true and false, and numbers in a unit with
// an SI prefix. The parameter tree (g_database) reads and writes its lines through it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct SiPrefix {
    std::string_view Character;  // UTF-8; prefix 0 is a blank
    long double Multiplier;
};

// Indexed by Prefix + 6.
inline constexpr std::array<SiPrefix, 11> SiPrefixes = {{
    {"a", 1e-18L},
    {"f", 1e-15L},
    {"p", 1e-12L},
    {"n", 1e-9L},
    {"\xC2\xB5", 1e-6L},
    {"m", 1e-3L},
    {" ", 1.0L},
    {"k", 1e3L},
    {"M", 1e6L},
    {"G", 1e9L},
    {"T", 1e12L},
}};

// The entry of SI prefix index `prefix`. Throws platform::RangeError for a prefix outside -6..4.
const SiPrefix& SiPrefixOf(std::int32_t prefix);

// A value in base units from a number in the unit of SI prefix index `prefix` (-6..4), and
// back. Scaling goes through exact powers of ten (dividing by 1000^k for negative prefixes),
// so "400" with prefix m is exactly 0.4. Throws platform::RangeError for a prefix outside
// -6..4. Display text does not come through here: its prefix shifts the decimal exponent of
// the text, so it is rounded once ("0.015" in mV is exactly 1.5E-5, which 0.015 / 1000 is not).
double ValueFromPrefixed(double number, std::int32_t prefix);
double PrefixedFromValue(double value, std::int32_t prefix);

// Display text in the unit of `prefix` into base units. The prefix shifts the decimal
// exponent of the text, so the number is rounded once, exactly as the same value written in
// base units would be ("0.015" with prefix m reads as "0.015E-3"). Parsing first and then
// dividing by 1000 rounds twice and can land one step beside a limit, which then fails its own
// range check. False when the text is not a number; the result may lie beyond a double.
// Throws platform::RangeError for a prefix outside -6..4.
bool ParseDisplayNumber(std::string_view text, std::int32_t prefix, long double& out);

// An optional sign and decimal digits, nothing else, within 32 bits; out is unchanged when
// false.
bool ParseInt32(std::string_view text, std::int32_t& out);

// "true" or "false".
std::string BoolToText(bool value);
// True only for the exact text "true".
bool TextToBool(std::string_view text);

// Hands each line of text to take, without its end (CR LF, CR or LF); a NUL ends the text.
void ForEachLine(std::string_view text, const std::function<void(std::string_view line)>& take);
// Appends line and the CR LF the writers end every line with.
void AppendLine(std::string& text, std::string_view line);

// The text of a file's or stream's bytes: up to the NUL that ends it, decoded as UTF-8 or, when
// that is not valid, as Windows-1252. Bytes behind the NUL must not decide the encoding.
std::string TextBeforeNul(std::string_view bytes);
// TextBeforeNul of the whole file. Throws platform::FileError when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);

// A first line "AnalysisType=..." (key in any case), which analysis sets write before their
// parameters.
bool IsAnalysisTypeLine(std::string_view line);
// The analysis type name ("Impedance", "Corrosion", ...) of a set text whose first line is
// "AnalysisType=" + name, as analysis sets write it; "" when the first line is not one.
std::string AnalysisTypeOfText(std::string_view text);

// What the first line of a method, configuration or batch file says.
struct MethodFileHead {
    // From a first line "vs=" + decimal number (key in any case); 0 without one.
    std::int32_t version = 0;
    // A version line or an "AnalysisType=" line, which the readers skip whatever the version.
    bool firstLineSkipped = false;
    // A ".kbf" file (extension exactly so) below version 1 names its lines and is read by
    // name; every other file is read in the writers' order.
    bool readByName = false;
};
// Throws platform::ConvertError naming path when the version is not a 32-bit decimal number.
MethodFileHead ReadMethodFileHead(std::string_view firstLine, const std::filesystem::path& path);
