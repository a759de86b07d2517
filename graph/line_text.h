#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TZtLine;
class Tztlinelist;

// Text form of a curve and of a curve list, as carried inside parameter values. Items end
// with CR LF when written; the readers take the escaped form, in which CR is FS (28) and LF is
// RS (30), so that the whole text fits on one name=value line.
//
// A curve: name; column count and row count, each padded with blanks to 10 characters; the
// first 3 characters of the code; the three header values; then one item per row with the
// values in exponent form ("1.50000E+00"), each padded to 12 characters, separated by a blank.
// A curve list: name; curve count padded to 10 characters; then every curve.

// The curve's text form (a fresh text).
std::string LineToText(const TZtLine& line);
// The list's text form.
std::string LineListToText(const Tztlinelist& list);

// Read a curve's escaped text form into `line` from the start of `text`.
// Throws platform::ConvertError for a value that is not a number and for a text that ends
// before an item does; rows read before the error stay in the curve. Values beyond the curve's
// three columns are checked and skipped, never written into the next row.
void TextToLine(std::string_view text, TZtLine& line);
// The same from byte `position` (0-based); on return `position` is just behind the curve.
void TextToLineAt(std::string_view text, std::size_t& position, TZtLine& line);
// Reads a list's escaped text form into `list` (new curves come from the list's NewItem).
// Throws as TextToLine.
void TextToLineList(std::string_view text, Tztlinelist& list);

// CR becomes FS (28) and LF becomes RS (30); everything else is copied.
std::string EscapeLineBreaks(std::string_view text);
// FS becomes CR and RS becomes LF; everything else is copied.
std::string UnescapeLineBreaks(std::string_view text);
