#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class Tkxs_usbport;

namespace platform {
class IClock;
}

// The state of one packet transfer into the instrument's file system: after a handshake a
// 32-byte header names the file and announces its blocks, then each block goes with its index
// and CRC-16 and is acknowledged, with a bounded number of retries. Embedded in the window
// that runs it. GUI thread only: the abort flag is set by a button handler that runs inside
// the event pump of a wait.
struct TPacketTransfer {
    static constexpr std::size_t kHeaderBytes = 32;
    static constexpr std::size_t kMaxNameBytes = 23;
    static constexpr std::uint8_t kMinBlockSize = 8;
    static constexpr std::uint16_t kMaxRetries = 128;
    static constexpr std::uint32_t kMaxBlocks = 65534;

    // The last error: 1 header not written, 3 aborted in a byte wait, 4 unexpected byte, 8 block
    // not written, 9 aborted in an acknowledgement wait, 10/11/12 block refused with 2/3/other.
    std::uint32_t status = 0;
    // 1 the ready byte came, 2 header about to be sent, 3 header answered, 4 blocks.
    std::uint32_t phase = 0;
    // The block being sent (1-based); in the monitor mode the bytes received.
    std::uint32_t packetNumber = 0;
    // Failed block attempts; in the monitor mode the unexpected bytes.
    std::uint32_t errorCount = 0;
    std::array<std::uint8_t, kHeaderBytes> header{};
    Tkxs_usbport* port = nullptr;       // the channel's; not owned
    platform::IClock* clock = nullptr;  // not owned
    // Called after each step; may pump events, and so set abort.
    std::function<void()> progress;
    // Each byte read outside the monitor mode, as "R :" and its decimal value (the window's
    // text list); empty: not logged.
    std::function<void(std::string_view)> byteLog;
    bool abort = false;
    std::uint32_t fileSize = 0;
    // Bytes of data per block (8..255) and attempts per block (1..128).
    std::uint8_t blockSize = 128;
    std::uint16_t retries = 3;
};

namespace pac_send {

inline constexpr std::uint16_t kHeaderMarker = 0xC93B;
inline constexpr std::uint32_t kHandshakeTimeoutMs = 8000;

// Why a file cannot go with these settings (empty file, name above 23 characters, more than
// 65534 blocks, unreadable), or nothing; checked before the handshake so nothing is sent.
std::optional<std::string> CheckFile(const TPacketTransfer& transfer,
                                     const std::filesystem::path& path);
// Why the settings are refused ("packetsize" 8..255, "max retries" 1..128), or nothing.
std::optional<std::string> CheckSettings(long long blockSize, long long retries);

// The abort line (DTR cleared when abort) and the abort flag.
void SetAbort(TPacketTransfer& transfer, bool abort);
bool WriteBlock(TPacketTransfer& transfer, std::span<const std::uint8_t> bytes);
// True when a byte was waiting.
bool ReadByte(TPacketTransfer& transfer, std::uint8_t& byte);
// Waits, pumping events, without a time limit until a byte comes or the transfer is aborted.
bool WaitForByte(TPacketTransfer& transfer, std::uint8_t expected);
bool WaitForAck(TPacketTransfer& transfer);
// Sends one block packet (index, CRC, data) up to retries times until it is acknowledged.
bool SendBlock(TPacketTransfer& transfer, std::uint16_t index, std::uint16_t crc,
               std::span<const std::uint8_t> data);
// "S" and the mode byte (0 send, 1 monitor), then up to 8000 ms for the answer "s".
bool Handshake(TPacketTransfer& transfer, std::uint8_t mode);
// Sends a file after Handshake(0); true when its last block went through. Files that
// CheckFile refuses are not sent (false).
bool SendFile(TPacketTransfer& transfer, const std::filesystem::path& path);
// Sends image (the container's entry 1) as "firmware.exe".
bool SendFirmware(TPacketTransfer& transfer, std::span<const std::uint8_t> image);
// The monitor mode after Handshake(1): counts the bytes of a transfer the instrument takes on
// another port until it ends (254) or the transfer is aborted.
bool ReceiveFromRemote(TPacketTransfer& transfer);
// The blocks a file of size bytes needs with blockSize bytes per block, and its last block's size.
std::uint32_t BlockCount(std::uint32_t size, std::uint8_t blockSize);
std::uint8_t LastBlockSize(std::uint32_t size, std::uint8_t blockSize);

}  // namespace pac_send
