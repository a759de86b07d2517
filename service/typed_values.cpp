/*
 * Converts typed text or computed numbers to a byte or word and throws instead of cutting off a
 * value that does not fit. Each public function first obtains a 64-bit integer, from
 * platform::StrToInt, Hexadecimal, Rounded or its caller, then passes it through InRange, and
 * narrows it last.
 */
#include "service/typed_values.h"

#include <cmath>
#include <string>

#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

// Both ends are allowed. The check has to come before the callers' casts, which would turn 256
// into byte 0 without notice.
std::int64_t InRange(std::int64_t value, std::int64_t last, std::string_view field) {
    if (value < 0 || value > last)
        throw platform::RangeError(std::string("\"")
                                       .append(field)
                                       .append("\" ")
                                       .append(platform::IntToStr(value))
                                       .append(" is outside 0 to ")
                                       .append(platform::IntToStr(last))
                                       .append(" (type a value that fits)"));
    return value;
}

std::int64_t Hexadecimal(std::string_view text) {
    std::int64_t value = 0;
    const bool digitsOnly =
        !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    // The digit test comes first because the "$" is added here: "7F" is parsed as "$7F" and gives
    // 127. Text longer than eight digits is refused even when it starts with zeros.
    if (!digitsOnly || text.size() > 8 ||
        !platform::TryStrToInt(std::string("$").append(text), value))
        throw platform::ConvertError(
            std::string("'").append(text).append("' is not a valid hexadecimal value"));
    return value;
}

std::int64_t Rounded(long double value, std::string_view field) {
    // Infinities, NaN and huge values are stopped here, as they have no 64-bit integer to round
    // to. Negative values pass and are left to InRange.
    if (!std::isfinite(value) || std::fabs(value) > 1e15L)
        throw platform::RangeError(std::string("\"").append(field).append(
            "\" is not a number that fits (type a value that fits)"));
    return platform::Round(value);
}

}  // namespace

std::uint8_t ParseByte(std::string_view text, std::string_view field) {
    return static_cast<std::uint8_t>(InRange(platform::StrToInt(text), 255, field));
}

std::uint16_t ParseWord(std::string_view text, std::string_view field) {
    return static_cast<std::uint16_t>(InRange(platform::StrToInt(text), 65535, field));
}

std::uint8_t ParseHexByte(std::string_view text, std::string_view field) {
    return static_cast<std::uint8_t>(InRange(Hexadecimal(text), 255, field));
}

std::uint16_t ParseHexWord(std::string_view text, std::string_view field) {
    return static_cast<std::uint16_t>(InRange(Hexadecimal(text), 65535, field));
}

std::uint8_t FittingByte(std::int64_t value, std::string_view field) {
    return static_cast<std::uint8_t>(InRange(value, 255, field));
}

// Rounding comes before the range check, so 255.4 is accepted as 255, while 255.5 rounds to 256
// and is refused.
std::uint8_t RoundedByte(long double value, std::string_view field) {
    return static_cast<std::uint8_t>(InRange(Rounded(value, field), 255, field));
}

std::uint16_t RoundedWord(long double value, std::string_view field) {
    return static_cast<std::uint16_t>(InRange(Rounded(value, field), 65535, field));
}
