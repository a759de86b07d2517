/*
 * Converts identity values of an instrument between their readable form and their bytes. Input
 * that is too short, not a number or too large for its field throws before any bytes are returned.
 * The 16-bit values go low byte first through LowHigh, and ConfigWord joins two bytes in that same
 * order.
 */
#include "service/identity_codec.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

std::array<std::uint8_t, 2> LowHigh(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

}  // namespace

// The "KX" prefix exists only in this text. SerialNumberBytes expects the serial without it: given
// "KX123456" it would return the bytes of "KX1234".
std::string SerialNumberText(const std::array<std::uint8_t, 6>& bytes) {
    return "KX" + std::string(bytes.begin(), bytes.end());
}

std::array<std::uint8_t, 6> SerialNumberBytes(std::string_view recordSerial) {
    if (recordSerial.size() < 6)
        throw platform::RangeError(
            "the instrument record's serial number \"" + std::string(recordSerial) + "\" has " +
            platform::IntToStr(static_cast<std::int64_t>(recordSerial.size())) +
            " characters, 6 are needed (connect the instrument so that its "
            "record holds its serial number)");
    std::array<std::uint8_t, 6> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(recordSerial[i]);
    return bytes;
}

std::array<std::uint8_t, 2> ShipDateBytes(double today) {
    // The time of day is dropped before the check, so 45000.75 becomes day 45000 and the bytes 200
    // and 175.
    const double day = std::floor(today);
    if (!(day >= 0.0 && day <= 65535.0))
        throw platform::RangeError("the day number " +
                                   platform::IntToStr(static_cast<std::int64_t>(day)) +
                                   " of today does not fit the ship date's 16 bits (0 to 65535, "
                                   "up to 4 June 2079; check the computer's clock)");
    return LowHigh(static_cast<std::uint16_t>(day));
}

std::array<std::uint8_t, 2> HardwareRevisionBytes(std::string_view text) {
    std::int64_t value = 0;
    // Parsing into 64 bits lets 70000 reach the range check and be reported instead of wrapping.
    if (!platform::TryStrToInt(text, value))
        throw platform::ConvertError("the hardware revision '" + std::string(text) +
                                     "' is not a whole number (type a revision from 0 to 65535)");
    if (value < 0 || value > 65535)
        throw platform::RangeError("the hardware revision " + platform::IntToStr(value) +
                                   " is outside 0 to 65535 (type a revision that fits 16 bits)");
    return LowHigh(static_cast<std::uint16_t>(value));
}

std::uint16_t ConfigWord(std::uint8_t low, std::uint8_t high) {
    // The sum is formed as int and peaks at 255 + 256 * 255 = 65535, so the cast loses nothing;
    // bytes 2 and 1 give 258.
    return static_cast<std::uint16_t>(low + 256 * high);
}
