#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The 16-byte identity block of a multi-channel instrument's backplane: CRC-16 of bytes 2..15
// (low byte first), hardware identifier, revision (low byte first), six serial characters,
// day, month and year of the write, configuration byte and slot number.
using BackplaneBlock = std::array<std::uint8_t, 16>;

// The block as the "Read" button shows it.
struct BackplaneIdentity {
    std::uint8_t slot = 0;
    std::uint8_t config = 0;
    std::uint8_t hardwareId = 0;
    std::uint16_t revision = 0;
    std::string serial;           // bytes 5..10
    std::uint16_t storedCrc = 0;  // shown as stored, not checked
    std::string dateLabel;        // "D:M:Y = 5:3:24"
    std::string rawLabel;         // all 16 bytes in decimal joined by ":"
};

BackplaneIdentity DecodeBackplaneBlock(const BackplaneBlock& block);

// What the "Write" button takes from its fields; the numbers are rounded already.
struct BackplaneFields {
    std::int64_t slot = 0;
    std::int64_t config = 0;
    std::int64_t hardwareId = 0;
    std::int64_t revision = 0;  // only its low 16 bits are kept
    std::string serial;
};

// The block to write, dated `today` (a day count; the year is stored as year mod 100) and with
// its CRC. Throws platform::RangeError, naming the field, for a slot, configuration or hardware
// identifier outside 0..255 or a serial of fewer than six characters; nothing is to be sent then.
BackplaneBlock EncodeBackplaneBlock(const BackplaneFields& fields, double today);

// CRC-16 of bytes 2..15 from start 0, as the block stores it in bytes 0 and 1.
std::uint16_t BackplaneCrc(const BackplaneBlock& block);
