#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The identity an instrument keeps in its configuration memory, as the service window's
// "config" tab reads and writes it byte by byte: the serial number at indices 2..7, the ship
// date as a day number (days since 1899-12-30) at 8 and 9, the hardware revision at 10 and 11,
// 16-bit values low byte first. The encoders check their whole value before the caller sends
// the first byte.

inline constexpr std::uint8_t kSerialIndex = 2;
inline constexpr std::uint8_t kShipDateIndex = 8;
inline constexpr std::uint8_t kHardwareRevisionIndex = 10;

// "KX" followed by the six characters read.
std::string SerialNumberText(const std::array<std::uint8_t, 6>& bytes);
// The first six characters of the record's serial number (the instrument's USB serial without
// "KX"). Throws platform::RangeError, naming the text, when it has fewer than six.
std::array<std::uint8_t, 6> SerialNumberBytes(std::string_view recordSerial);

// Bytes for indices 8 and 9 of the whole day number of `today` (a day count). Throws
// platform::RangeError for a day outside 0..65535 (after 4 June 2079).
std::array<std::uint8_t, 2> ShipDateBytes(double today);

// Bytes for indices 10 and 11 of the revision typed as text. Throws platform::ConvertError
// for text that is not an integer and platform::RangeError for a number outside 0..65535.
std::array<std::uint8_t, 2> HardwareRevisionBytes(std::string_view text);

// The ship day number or the hardware revision from its two bytes as read.
std::uint16_t ConfigWord(std::uint8_t low, std::uint8_t high);
