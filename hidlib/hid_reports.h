#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The report protocol between kxhid and the instrument's firmware. Byte 0 of every report is
// its id; multi-byte values are little-endian; bytes a report does not use are sent as 0.
//   input 1:   [1][n][n serial bytes], n <= 61     output 2: [2][n][n serial bytes], 1 <= n
//   input 6:   [6][n][n bytes of the answer to a device-data request]
//   feature 3 (6 bytes, written):  [3][sub-command][argument bytes 2..5]
//   feature 4 (12 bytes, read):    [4][3 bytes][status word][4 bytes]
//   feature 5 (10 bytes, written): [5][7][selector][count]
namespace kxhid::report {

inline constexpr std::size_t kBytes = 63;  // input and output reports
inline constexpr std::size_t kPayloadBytes = 61;

inline constexpr std::uint8_t kSerialInput = 1;
inline constexpr std::uint8_t kOutput = 2;
inline constexpr std::uint8_t kCommandFeature = 3;
inline constexpr std::uint8_t kStatusFeature = 4;
inline constexpr std::uint8_t kDeviceDataRequest = 5;
inline constexpr std::uint8_t kDeviceDataInput = 6;

inline constexpr std::size_t kCommandFeatureBytes = 6;
inline constexpr std::size_t kStatusFeatureBytes = 12;
inline constexpr std::size_t kDeviceDataRequestBytes = 10;
inline constexpr std::size_t kStatusWordAt = 4;
inline constexpr std::uint8_t kDeviceDataSubCommand = 7;

// Sub-commands of feature report 3 (argument in bytes 2..5).
inline constexpr std::uint8_t kOpened = 1;       // none; once per open
inline constexpr std::uint8_t kFlowControl = 2;  // byte 2: 0 none, 1 RTS/CTS
inline constexpr std::uint8_t kBaudRate = 3;     // bytes 2..5
inline constexpr std::uint8_t kRts = 4;          // byte 2: 1 on, 0 off
inline constexpr std::uint8_t kDtr = 5;          // byte 2: the level inverted, 0 for on
inline constexpr std::uint8_t kDeviceReset = 6;  // none

// Bits of the status word: set means the line is off.
inline constexpr std::uint32_t kStatusDsrOff = 0x01;
inline constexpr std::uint32_t kStatusCtsOff = 0x02;

// 0 when the bytes end before the value does.
constexpr std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (bytes.size() < at + 4) return 0;
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Writes what fits of the value.
constexpr void WriteU32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace kxhid::report
