#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Number text for files, protocols and displays. Nothing here looks at the process locale:
// the decimal separator is always ".", the thousands separator always ",". Values are kept
// as 80-bit long double throughout. Writing first takes the value to 18 significant digits
// (nearest, ties to even) and rounds those again, half away from zero, to the digits shown,
// so that a decimal typed with up to 18 digits is rounded as typed (0.35 under "0.#" gives
// "0.4", though its binary value lies just below the tie). Parsing rounds correctly to the
// nearest long double.
// Writing lives in number_text.cpp, the appending writers and FormatExponent (with the short
// path of number_text_short.h) in number_text_append.cpp, reading in number_text_parse.cpp.
namespace platform {

enum class FloatFormat { General, Exponent, Fixed, Number };

// General form with 15 significant digits, as written to parameter files: plain digits
// while the value is at least 0.00001 and has at most 15 integer digits, otherwise
// mantissa, "E" and the exponent with a "-" only when negative ("1E-6", "2.5E20").
// No trailing zeros; negative zero reads "0"; "NAN", "INF" and "-INF" for the specials.
std::string FloatToStr(long double v);

// As FloatToStr with 21 significant digits taken straight from the exact value (half away
// from zero), enough for StrToFloat to give back the same long double bit for bit.
std::string FloatToStrExact(long double v);

// General: as FloatToStr with `precision` significant digits (1..18) and at least
//   `digits` exponent digits (0..4) in exponent form.
// Exponent: "-d.ddddE+dd" with `precision` significant digits and at least `digits`
//   exponent digits; the exponent sign is always written.
// Fixed: `digits` decimals (0..18), `precision` significant digits at most; values with
//   more than `precision` integer digits fall back to the general form.
// Number: as Fixed with "," between groups of three integer digits.
// Rounding is half away from zero on the 18-digit decimal value.
std::string FloatToStrF(long double v, FloatFormat format, int precision, int digits);

// Exponent form of data objects and text tables: FloatToStrF(v, Exponent, 6, 2),
// e.g. "1.50000E+00", "-2.50000E-04".
std::string FormatExponent(long double v);

// FormatExponent and FloatToStr appended to out, the same text byte for byte, for writers of
// millions of values (data files, streamed copies): nothing is allocated but out's growth, and
// magnitudes from about 1E-37 to 1E38 take a short exact path in integer arithmetic.
void AppendExponentText(std::string& out, long double v);
void AppendFloatText(std::string& out, long double v);
// The longest text of AppendExponentText ("-d.dddddE-dddd").
inline constexpr std::size_t kExponentTextMax = 14;
// AppendExponentText's text of the value whose 10-byte x87 image (platform/extended.h) is at
// image, written at out, for the values of the short exact path (zero and magnitudes from
// about 1E-37 to 1E38, whose texts have at most 12 characters); returns the characters
// written, or 0 for any other value, which the caller then loads and writes the general
// way. For writers of value tables, which keep such images: the value is never loaded.
std::size_t PutShortExponentText(const std::uint8_t* image, char* out);

// Pattern formatting: "0" digit always written, "#" digit written when significant,
// the first "." is the decimal point, any "," asks for thousands separators, "E+00",
// "E-00", "e+00", "e-00" switch to exponent form (the zeros give the minimum exponent
// digits), '...' and "..." are literal text, every other character is copied. Up to three
// sections separated by ";" for positive, negative and zero values; an empty or missing
// negative section uses the first one with a leading "-", an empty or missing zero section
// the first one. A value that rounds to zero is written with the zero section (or the
// first one) and without a sign. The value is rounded half away from zero to the last
// digit place, at most 15 significant digits in plain form (at most 18 in exponent form).
// An empty pattern, and a value with more than 18 integer digits under a plain pattern,
// give the general 15-digit form; the specials read as in FloatToStr.
// Each thread keeps its last four patterns parsed, so a writer that formats many values with
// one pattern parses it once and allocates nothing but a long result.
std::string FormatFloat(std::string_view pattern, long double v);

// Strict number text: optional blanks (spaces), an optional sign, decimal digits with at
// most one "." (at least one digit), an optional exponent "E"/"e" with optional sign and at
// least one digit, optional blanks; nothing else. False on anything else and on values
// beyond the long double range (out is then unchanged).
bool TryStrToFloat(std::string_view text, long double& out);
// FloatToStr's texts read back: a number as TryStrToFloat reads it, or exactly "NAN", "INF" or
// "-INF" as the value each stands for. False on anything else (out is then unchanged).
bool TryStrToFloatOrSpecial(std::string_view text, long double& out);
// Throws ConvertError "'<text>' is not a valid floating point value".
long double StrToFloat(std::string_view text);
long double StrToFloatDef(std::string_view text, long double def);
// The same grammar rounded once, straight to the nearest double (ties to even). Going
// through long double first would round twice and can land one step beside the double the
// text names. False beyond the double range; magnitudes below its smallest denormal read as
// zero.
bool TryStrToDouble(std::string_view text, double& out);

// Integer text: optional blanks around, optional sign, decimal digits or "$" and hex digits
// (hex digits give the 64-bit pattern, so "$FFFFFFFFFFFFFFFF" is -1). False when the value
// does not fit 64 bits (out is then unchanged).
bool TryStrToInt(std::string_view text, std::int64_t& out);
// Decimal only: an optional sign and decimal digits, nothing else (no blanks, no "$").
bool TryStrToIntDecimal(std::string_view text, std::int64_t& out);
// Throws ConvertError "'<text>' is not a valid integer value".
std::int64_t StrToInt(std::string_view text);
std::int64_t StrToIntDef(std::string_view text, std::int64_t def);
std::string IntToStr(std::int64_t v);

}  // namespace platform
