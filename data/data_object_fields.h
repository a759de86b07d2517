#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TZtLine;
class Tztlinelist;
namespace platform {
class OutputBuffer;
}

// The fixed-width text fields of the "Data Objects" section of a data file. Every field ends
// with CR LF:
// - integer: decimal text padded with blanks to 10 characters (12 bytes);
// - name: padded with blanks to 16 bytes, longer names cut at a character boundary (18);
// - extended: exponent form ("1.50000E+00") padded to 12 characters (14 bytes);
// - boolean: "1" or "0" (3 bytes);
// - data line: integer fields with the column count C and the point count N, then N rows of
//   the C values, each padded to 12 characters, separated by a blank (13 C + 1 bytes a row);
// - line list: integer field with the curve count, then every curve as a data line.

// The 12-character number text of a value. Values whose exponent form would be longer (a
// negative value from -1E100 on, any value from 1E1000 on) are written as 9.99999E+99 with
// their sign when large and as 0 when tiny; a NaN or infinity as 0. Everything else is the
// plain exponent form.
std::string FixedWidthNumber(long double value);

void AppendIntegerField(std::string& out, std::int32_t value);
void AppendNameField(std::string& out, std::string_view name);
void AppendExtendedField(std::string& out, long double value);
void AppendBooleanField(std::string& out, bool value);
// A data line or line list may be long; it goes out through the buffer as it is written.
void AppendDataLine(platform::OutputBuffer& out, const TZtLine& line);
void AppendLineList(platform::OutputBuffer& out, const Tztlinelist& list);

// Reads the fields back from a section held in memory. Every count is checked against the
// bytes left before anything is allocated or read, so a damaged section cannot make the
// reader allocate or read past its end. Throws platform::TruncatedError when the section ends
// inside a field or a count asks for more than is left, platform::ConvertError for a number
// field that is not a number.
class DataObjectReader {
public:
    explicit DataObjectReader(std::string_view section) : section_(section) {}

    std::size_t Position() const { return pos_; }
    std::size_t BytesLeft() const { return section_.size() - pos_; }

    std::int32_t IntegerField();
    // The name's characters above the blank (trailing padding and control bytes go).
    std::string NameField();
    long double ExtendedField();
    bool BooleanField();
    // Replaces the curve's points; columns beyond the curve's are read and dropped.
    void DataLine(TZtLine& line);
    // Sets the list's curve count, then reads every curve.
    void LineList(Tztlinelist& list);

private:
    // The next n bytes; throws when fewer are left.
    std::string_view Take(std::size_t n, const char* what);
    // Throws unless count items of at least minBytes each can still follow.
    void RequireRoom(std::int64_t count, std::int64_t minBytes, const char* what) const;

    std::string_view section_;
    std::size_t pos_ = 0;
};
