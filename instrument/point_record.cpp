/*
 * Decodes the instrument's 16-byte point and open-circuit records and gives the alternative
 * readings of a point record's fields. ReadPointBytes updates a record in place, so a short front
 * keeps the older values behind it; DecodePointRecord runs it on a fresh record with all 16 bytes.
 */
#include "instrument/point_record.h"

#include <algorithm>

#include "platform/byte_order.h"
#include "platform/real48.h"

void PointRecord::SetCycleNumber(std::uint16_t cycle) {
    // Low byte first, matching CycleNumber(): cycle 300 (0x012C) is stored as 0x2C and 0x01.
    currentGain = static_cast<std::uint8_t>(cycle & 0xFF);
    secondGain = static_cast<std::uint8_t>(cycle >> 8);
}

std::array<std::uint16_t, 6> PointRecord::PulseSamples() const {
    // The shift binds tighter than the or: selector 0x34 and filter 0x12 give 0x1234.
    return {firstWord, secondWord, static_cast<std::uint16_t>(analogSelector | filter << 8),
            thirdWord, fourthWord, CycleNumber()};
}

void ReadPointBytes(std::span<const std::uint8_t> bytes, PointRecord& record) {
    const std::size_t n = std::min(bytes.size(), PointRecord::kBytes);
    const auto word = [&](std::size_t at, std::uint16_t& field) {
        // A word is replaced only when both its bytes are present.
        if (at + 2 <= n) field = platform::ReadU16Le(&bytes[at]);
    };
    const auto byte = [&](std::size_t at, std::uint8_t& field) {
        if (at < n) field = bytes[at];
    };
    word(0, record.firstWord);
    word(2, record.secondWord);
    byte(4, record.currentGain);
    byte(5, record.secondGain);
    byte(6, record.currentRange);
    byte(7, record.secondRange);
    byte(8, record.status);
    byte(9, record.flags);
    byte(10, record.analogSelector);
    byte(11, record.filter);
    word(12, record.thirdWord);
    word(14, record.fourthWord);
}

PointRecord DecodePointRecord(std::span<const std::uint8_t, PointRecord::kBytes> bytes) {
    PointRecord record;
    ReadPointBytes(bytes, record);
    return record;
}

OpenCircuitReading DecodeOpenCircuitRecord(std::span<const std::uint8_t, 16> bytes) {
    OpenCircuitReading reading;
    reading.currentA = platform::DecodeReal48(&bytes[0]);
    reading.potentialV = platform::DecodeReal48(&bytes[6]);
    reading.currentRange = bytes[12];
    reading.status = bytes[14];
    reading.kind = bytes[15];
    return reading;
}
