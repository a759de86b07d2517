#pragma once

#include <cstdint>
#include <string_view>

// Values typed into the service window's edits, converted and checked whole before a handler
// sends anything. `field` names the edit in the messages. Integers are read as the program
// reads integer text (decimal, or hexadecimal after "$"); hexadecimal edits take their digits
// without "$". Text that is not a number throws platform::ConvertError, a number that does not
// fit its byte or word platform::RangeError.

std::uint8_t ParseByte(std::string_view text, std::string_view field);
std::uint16_t ParseWord(std::string_view text, std::string_view field);
std::uint8_t ParseHexByte(std::string_view text, std::string_view field);
std::uint16_t ParseHexWord(std::string_view text, std::string_view field);
// A whole value that must fit a byte (a field read from a number edit and rounded).
std::uint8_t FittingByte(std::int64_t value, std::string_view field);
// A value of a number edit rounded (halves to even) into a byte or word.
std::uint8_t RoundedByte(long double value, std::string_view field);
std::uint16_t RoundedWord(long double value, std::string_view field);
