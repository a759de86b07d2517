#pragma once

#include <cstdint>
#include <span>

// The 16-bit checksum that the instrument computes over its frames, uploads and stored
// record: polynomial 0x1021, most significant bit first, table driven. Each step indexes the
// table with the high byte and lets the data byte enter the low end of the register, so the
// value equals the common CRC-16 (XModem) only when two zero bytes follow the data. The
// instrument checks exactly this rule; do not replace it with the common form.

// One step: T[crc >> 8] xor (crc << 8) xor byte.
std::uint16_t Crc16Update(std::uint8_t byte, std::uint16_t crc);

// Runs the first n bytes of bytes through Crc16Update, updating crc in place; the caller
// presets crc (0 everywhere in this program). Throws platform::RangeError when n exceeds
// bytes.size(), so nothing past the array is read.
void Crc16Array(std::span<const std::uint8_t> bytes, std::size_t n, std::uint16_t& crc);

// The same over n bytes at address.
void Crc16Block(const std::uint8_t* address, std::uint16_t n, std::uint16_t& crc);

// Bit k (0..15) of a byte; k = 8..15 is always false. Throws platform::RangeError for k > 15.
bool ByteBitIsSet(std::uint8_t value, unsigned k);
