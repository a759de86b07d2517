/*
 * Builds a 256-entry table at compile time and computes a 16-bit checksum with it. The array and
 * block forms loop over the same single step and carry the register in crc, so data can be fed in
 * pieces.
 */
#include "instrument/crc16.h"

#include <array>

#include "platform/errors.h"

namespace {

constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int step = 0; step < 8; ++step)
            crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1;
        table[i] = static_cast<std::uint16_t>(crc & 0xFFFFu);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x1021 && kCrcTable[2] == 8258 && kCrcTable[3] == 12387);

}  // namespace

std::uint16_t Crc16Update(std::uint8_t byte, std::uint16_t crc) {
    // For crc 0x0100 and byte 5 the masked shift leaves 0, so the result is 0x1021 xor 5 = 0x1024.
    return static_cast<std::uint16_t>(kCrcTable[crc >> 8] ^ ((crc << 8) & 0xFFFF) ^ byte);
}

void Crc16Array(std::span<const std::uint8_t> bytes, std::size_t n, std::uint16_t& crc) {
    if (n > bytes.size()) throw platform::RangeError();
    for (std::size_t i = 0; i < n; ++i) crc = Crc16Update(bytes[i], crc);
}

void Crc16Block(const std::uint8_t* address, std::uint16_t n, std::uint16_t& crc) {
    for (std::uint16_t i = 0; i < n; ++i) crc = Crc16Update(address[i], crc);
}

bool ByteBitIsSet(std::uint8_t value, unsigned k) {
    if (k > 15) throw platform::RangeError();
    return (value & (1u << k)) != 0;
}
