#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/byte_order.h"

// One point record of the instrument as the reply parser decodes it from its 16 bytes
// (little-endian words). The channel's data manager keeps the latest one: records that carry
// only the front of it (10 bytes) and the pairs of raw values leave the rest as it was, and
// the manager itself sets the ranges, the cycle number and the direction bit at the start of
// a run. Bytes 4-5 and 10-15 mean different things in different records: the fields are named
// for the point record, the member functions give the other readings.
struct PointRecord {
    static constexpr std::size_t kBytes = 16;

    // Bits of flags.
    static constexpr std::uint8_t kAnalogSample = 0x01;  // bytes 10-15: an analog input sample
    static constexpr std::uint8_t kFixedPoint = 0x02;    // 16.16 values, fractions in 12-15
    static constexpr std::uint8_t kLevelStart = 0x40;    // the first point of a new level
    static constexpr std::uint8_t kDirection = 0x80;     // the sweep direction, turned at a vertex
    // Overload bits of status.
    static constexpr std::uint8_t kCurrentOverload = 0x04;    // the current beyond its range
    static constexpr std::uint8_t kPotentialOverload = 0x20;  // the counter electrode's limit

    std::uint16_t firstWord = 0;    // bytes 0-1: the current (the first current of two)
    std::uint16_t secondWord = 0;   // bytes 2-3: the potential, or a second current
    std::uint8_t currentGain = 0;   // byte 4: gain exponent of the current input
    std::uint8_t secondGain = 0;    // byte 5: gain exponent of the potential (second) input
    std::uint8_t currentRange = 0;  // byte 6: absolute current range index, 0 = 10 A
    // Byte 7: the second working electrode's range; the detector in an impedance record.
    std::uint8_t secondRange = 0;
    std::uint8_t status = 0;  // byte 8: the instrument's status bits
    // Byte 9: the bits above; in a booster record the booster kind.
    std::uint8_t flags = 0;
    std::uint8_t analogSelector = 0;  // byte 10: the analog input pair (low 6 bits)
    std::uint8_t filter = 0;          // byte 11: the filter of an impedance record
    // Bytes 12-13 and 14-15: analog inputs 1 and 2, or the fractions of the two words.
    std::uint16_t thirdWord = 0;
    std::uint16_t fourthWord = 0;

    bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
    void Set(std::uint8_t flag, bool on) {
        flags = static_cast<std::uint8_t>(on ? flags | flag : flags & ~flag);
    }
    // Bytes 4-5 as one word: the cycle of a cyclic scan, or the scan count sent for it.
    std::uint16_t CycleNumber() const {
        return static_cast<std::uint16_t>(currentGain | secondGain << 8);
    }
    void SetCycleNumber(std::uint16_t cycle);
    // The six samples of a pulse-level record, in the order the pulse conversion takes them:
    // the words at bytes 0, 2, 10, 12, 14 and 4.
    std::array<std::uint16_t, 6> PulseSamples() const;

    bool operator==(const PointRecord&) const = default;
};

// Overwrites the fields that bytes, the front of a record on the wire, carry: the two raw
// values of a 4-byte pair, the first ten bytes of a short record, or all sixteen. bytes ends
// on a field's end; beyond 16 bytes nothing more is read.
void ReadPointBytes(std::span<const std::uint8_t> bytes, PointRecord& record);
// The first ten bytes of a point record (a short point record's body): the two words and the
// bytes up to the flags. The fields after them are left as they are. Inline: every streamed
// point passes here.
inline void ReadPointFront(std::span<const std::uint8_t, 10> bytes, PointRecord& record) {
    record.firstWord = platform::ReadU16Le(&bytes[0]);
    record.secondWord = platform::ReadU16Le(&bytes[2]);
    record.currentGain = bytes[4];
    record.secondGain = bytes[5];
    record.currentRange = bytes[6];
    record.secondRange = bytes[7];
    record.status = bytes[8];
    record.flags = bytes[9];
}
PointRecord DecodePointRecord(std::span<const std::uint8_t, PointRecord::kBytes> bytes);

// The open-circuit record: the cell's current and potential as two 6-byte reals, the current
// range, the status and the kind (1 open-circuit monitor, 2 and 3 pretreatment).
struct OpenCircuitReading {
    long double currentA = 0.0L;    // bytes 0-5
    long double potentialV = 0.0L;  // bytes 6-11
    std::uint8_t currentRange = 0;  // byte 12
    std::uint8_t status = 0;        // byte 14
    std::uint8_t kind = 0;          // byte 15
};
OpenCircuitReading DecodeOpenCircuitRecord(std::span<const std::uint8_t, 16> bytes);
