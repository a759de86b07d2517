#pragma once

#include <cstddef>
#include <cstdint>

// AppendFloatText's text (number_text.h) written from a stored value's 10-byte x87 image
// (platform/extended.h), for writers of value tables such as a run's streamed CSV copy, which
// write millions of values from their rows: the value is never loaded. Defined with the
// appending writers in number_text_append.cpp.
namespace platform {

// Room for the text of a value of the short path: "-0.0000" and 15 digits, or "-" and 15 digits
// with a point or 14 zeros, or the exponent form.
inline constexpr std::size_t kFloatTextMax = 32;

// The text at out (room for kFloatTextMax characters) for zero and magnitudes from about 1E-37
// to 1E38; returns the text's length, or 0 for any other value, which the caller then loads
// and writes the general way. The room after the text may be overwritten: the digits go out
// sixteen at a time.
std::size_t PutShortFloatText(const std::uint8_t* image, char* out);

}  // namespace platform
