/*
 * Sends a file or firmware image to the instrument as a header and numbered blocks, or counts the
 * bytes of a transfer it only watches. Handshake comes first: it clears an old abort and empties
 * the input. SendFile and SendFirmware then check the image and share SendImage, which sends each
 * block through SendBlock. The waits for the instrument's bytes poll the port and pump events, so
 * a handler can set the abort flag that ends them. Progress and the last error stay in the
 * TPacketTransfer passed to each step.
 */
#include "instrument/pac_send.h"

#include <algorithm>
#include <vector>

#include "instrument/crc16.h"
#include "instrument/upload_name.h"
#include "instrument/usb_com1.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_reader.h"

namespace pac_send {

namespace {

constexpr std::uint8_t kFileMark = 'F';
constexpr std::uint8_t kReadyByte = 0;
constexpr std::uint8_t kAccepted = 1;
constexpr std::uint8_t kTransferEnd = 255;
constexpr std::uint8_t kMonitorEnd = 254;
// Sent instead of the number of the last block. With at most 65534 blocks the highest ordinary
// index is 65533, so the two can't collide.
constexpr std::uint16_t kLastBlockIndex = 0xFFFF;
constexpr char kFirmwareName[] = "firmware.exe";

// Stored as plain numbers in TPacketTransfer::status; the enum is unscoped, so the assignments
// need no cast.
enum Status : std::uint32_t {
    kHeaderNotWritten = 1,
    kAbortedInByteWait = 3,
    kUnexpectedByte = 4,
    kBlockNotWritten = 8,
    kAbortedInAckWait = 9,
    kRefused2 = 10,
    kRefused3 = 11,
    kRefusedOther = 12,
};

void Progress(TPacketTransfer& transfer) {
    if (transfer.progress) transfer.progress();
}

// Reads until a byte came or the transfer is aborted.
bool AwaitByte(TPacketTransfer& transfer, std::uint8_t& byte) {
    // The port is polled before the flag is tested, so a byte already waiting is still taken after
    // an abort.
    while (!ReadByte(transfer, byte)) {
        if (transfer.abort) return false;
        // Lets the abort handler run; without it a silent instrument would keep this loop going
        // forever.
        transfer.clock->ProcessMessages();
    }
    return true;
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    platform::FileReader reader(path);
    std::vector<std::uint8_t> bytes;
    std::vector<char> piece(64 * 1024);
    // A read of 0 bytes ends the loop, and only the got bytes of a piece are appended. A FileError
    // passes through to SendFile.
    while (const std::size_t got = reader.Read(piece))
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + got);
    return bytes;
}

// Needs transfer.fileSize set and the image accepted by CheckImage: a 23-character name after the
// 9 fixed bytes fills the 32 exactly.
void BuildHeader(TPacketTransfer& transfer, const std::string& name) {
    std::array<std::uint8_t, TPacketTransfer::kHeaderBytes>& h = transfer.header;
    h.fill(0);
    h[0] = kHeaderMarker & 0xFF;
    h[1] = kHeaderMarker >> 8;
    h[2] = kFileMark;
    h[3] = transfer.blockSize;
    // For 300 bytes in blocks of 128 this is 3, so bytes 4 and 5 become 3 and 0 (low byte first)
    // and byte 6 becomes 44.
    const std::uint32_t blocks = BlockCount(transfer.fileSize, transfer.blockSize);
    h[4] = static_cast<std::uint8_t>(blocks & 0xFF);
    h[5] = static_cast<std::uint8_t>(blocks >> 8);
    h[6] = LastBlockSize(transfer.fileSize, transfer.blockSize);
    h[7] = static_cast<std::uint8_t>(transfer.retries);
    h[8] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), h.begin() + 9);
}

std::optional<std::string> CheckImage(const TPacketTransfer& transfer, const std::string& name,
                                      std::uint64_t size) {
    if (name.empty() || name.size() > TPacketTransfer::kMaxNameBytes)
        return "cannot send '" + name + "': its name has " + std::to_string(name.size()) +
               " characters, the instrument takes 1 to " +
               std::to_string(TPacketTransfer::kMaxNameBytes) + " (rename the file)";
    if (size == 0) return "cannot send '" + name + "': the file is empty";
    // Must stay ahead of the division below, which a block size of 0 would break.
    if (transfer.blockSize < TPacketTransfer::kMinBlockSize)
        return "cannot send '" + name + "': packetsize " + std::to_string(transfer.blockSize) +
               " is below " + std::to_string(TPacketTransfer::kMinBlockSize);
    // Rounds up in 64 bits, so a huge file is refused here rather than wrapped when SendImage
    // narrows its size. The most that passes is 65534 * 255 = 16711170 bytes.
    const std::uint64_t blocks = (size + transfer.blockSize - 1) / transfer.blockSize;
    if (blocks > TPacketTransfer::kMaxBlocks)
        return "cannot send '" + name + "': " + std::to_string(size) + " bytes need " +
               std::to_string(blocks) + " packets, at most " +
               std::to_string(TPacketTransfer::kMaxBlocks) + " go (raise the packetsize)";
    return std::nullopt;
}

// The transfer after the ready byte's wait: header, blocks, closing byte.
bool SendImage(TPacketTransfer& transfer, const std::string& name,
               std::span<const std::uint8_t> image) {
    transfer.errorCount = 0;
    const bool ready = WaitForByte(transfer, kReadyByte);
    transfer.phase = 1;
    if (!ready) return false;
    // BuildHeader and the block arithmetic below read this field, so it is set first.
    transfer.fileSize = static_cast<std::uint32_t>(image.size());
    BuildHeader(transfer, name);
    const std::uint32_t blocks = BlockCount(transfer.fileSize, transfer.blockSize);
    transfer.phase = 2;
    transfer.packetNumber = 0;
    Progress(transfer);
    if (!WriteBlock(transfer, transfer.header)) {
        transfer.status = kHeaderNotWritten;
        return false;
    }
    const bool answered = WaitForByte(transfer, kAccepted);
    transfer.phase = 3;
    if (!answered) return false;
    transfer.phase = 4;
    transfer.packetNumber = 0;
    // Filler after the last block's bytes is 0; the receiver takes the size from the header.
    std::vector<std::uint8_t> data(transfer.blockSize);
    bool sent = false;
    // Runs at least once, which is right because CheckImage refuses empty images. 300 bytes at 128
    // per block go as indexes 1, 2 and 0xFFFF, from offsets 0, 128 and 256, with 128, 128 and 44
    // bytes.
    do {
        ++transfer.packetNumber;
        const bool last = transfer.packetNumber == blocks;
        const std::uint16_t index =
            last ? kLastBlockIndex : static_cast<std::uint16_t>(transfer.packetNumber);
        const std::size_t at =
            static_cast<std::size_t>(transfer.packetNumber - 1) * transfer.blockSize;
        const std::size_t count =
            last ? LastBlockSize(transfer.fileSize, transfer.blockSize) : transfer.blockSize;
        // The buffer is reused, so without this a short last block would carry the tail of the one
        // before.
        std::fill(data.begin(), data.end(), 0);
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at), count, data.begin());
        std::uint16_t crc = 0;
        // Covers the whole block, filler included, not just the count bytes copied.
        Crc16Array(data, data.size(), crc);
        sent = SendBlock(transfer, index, crc, data);
        Progress(transfer);
        if (!sent) SetAbort(transfer, true);
    } while (transfer.packetNumber < blocks && sent);
    // After a failed block the transfer is aborted: a wait would only overwrite its status.
    if (sent) (void)WaitForByte(transfer, kTransferEnd);
    Progress(transfer);
    return sent;
}

}  // namespace

// Adding 1 for a remainder avoids the 32-bit overflow that rounding up by addition could cause.
// 256 bytes at 128 give 2 blocks, 257 give 3. blockSize must not be 0.
std::uint32_t BlockCount(std::uint32_t size, std::uint8_t blockSize) {
    return size / blockSize + (size % blockSize != 0 ? 1 : 0);
}

std::uint8_t LastBlockSize(std::uint32_t size, std::uint8_t blockSize) {
    const std::uint32_t rest = size % blockSize;
    // An exact multiple ends in a full block: 256 bytes at 128 give 128, not 0.
    return static_cast<std::uint8_t>(rest != 0 ? rest : blockSize);
}

std::optional<std::string> CheckFile(const TPacketTransfer& transfer,
                                     const std::filesystem::path& path) {
    // With an error code file_size reports a missing file without throwing. Only the size is
    // looked at here, so reading can still fail later.
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error) return platform::FileErrorText("read", path, platform::ErrorReason(error));
    return CheckImage(transfer, InstrumentFileName(path), size);
}

// Takes wide integers so that an entry such as 300 is refused before it is narrowed to the
// transfer's smaller fields.
std::optional<std::string> CheckSettings(long long blockSize, long long retries) {
    if (blockSize < TPacketTransfer::kMinBlockSize || blockSize > 255)
        return "packetsize " + std::to_string(blockSize) + " is outside 8..255 bytes";
    if (retries < 1 || retries > TPacketTransfer::kMaxRetries)
        return "max retries " + std::to_string(retries) + " is outside 1..128";
    return std::nullopt;
}

void SetAbort(TPacketTransfer& transfer, bool abort) {
    transfer.port->SetAbortLine(abort);
    transfer.abort = abort;
}

bool WriteBlock(TPacketTransfer& transfer, std::span<const std::uint8_t> bytes) {
    return transfer.port->WriteBlock(static_cast<std::uint32_t>(bytes.size()), bytes);
}

bool ReadByte(TPacketTransfer& transfer, std::uint8_t& byte) {
    // Returns at once when nothing is waiting; repeating the call is up to the waits.
    if (!transfer.port->DataAvailable() || !transfer.port->ReadByte(byte)) return false;
    if (transfer.byteLog) transfer.byteLog("R :" + std::to_string(byte));
    return true;
}

bool WaitForByte(TPacketTransfer& transfer, std::uint8_t expected) {
    std::uint8_t byte = 0;
    if (!AwaitByte(transfer, byte)) {
        transfer.status = kAbortedInByteWait;
        return false;
    }
    // The first byte decides: a different one is consumed and fails the wait instead of being
    // skipped.
    if (byte == expected) return true;
    transfer.status = kUnexpectedByte;
    return false;
}

bool WaitForAck(TPacketTransfer& transfer) {
    std::uint8_t byte = 0;
    if (!AwaitByte(transfer, byte)) {
        transfer.status = kAbortedInAckWait;
        return false;
    }
    switch (byte) {
        case kAccepted:
            return true;
        case 2:
            transfer.status = kRefused2;
            break;
        case 3:
            transfer.status = kRefused3;
            break;
        default:
            transfer.status = kRefusedOther;
            break;
    }
    return false;
}

bool SendBlock(TPacketTransfer& transfer, std::uint16_t index, std::uint16_t crc,
               std::span<const std::uint8_t> data) {
    // Index and CRC go low byte first, so index 300 (0x012C) is sent as 0x2C, 0x01. The packet is
    // built once and every attempt repeats the same bytes.
    std::vector<std::uint8_t> packet{
        static_cast<std::uint8_t>(index & 0xFF), static_cast<std::uint8_t>(index >> 8),
        static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
    packet.insert(packet.end(), data.begin(), data.end());
    for (std::uint16_t attempt = 0; attempt < transfer.retries; ++attempt) {
        // Checked before each attempt, because a wait or the progress callback may have set the
        // flag since the last one.
        if (transfer.abort) return false;
        if (WriteBlock(transfer, packet)) {
            if (WaitForAck(transfer)) return true;
            ++transfer.errorCount;
        } else {
            transfer.status = kBlockNotWritten;
        }
        Progress(transfer);
    }
    return false;
}

bool Handshake(TPacketTransfer& transfer, std::uint8_t mode) {
    SetAbort(transfer, false);
    std::uint8_t byte = 0;
    // Drops bytes left from earlier traffic, which could otherwise be taken for the answer.
    while (transfer.port->DataAvailable() && transfer.port->ReadByte(byte)) {
    }
    const std::array<std::uint8_t, 2> request{'S', mode};
    // The result is not used: if the write fails, no answer is expected and the wait below runs
    // out.
    WriteBlock(transfer, request);
    bool came = false;
    (void)platform::WaitUntil(*transfer.clock, kHandshakeTimeoutMs, [&] {
        came = ReadByte(transfer, byte);
        return came;
    });
    // Without came, an 's' left in byte by the draining loop could pass for an answer after a
    // timeout.
    return came && byte == 's';
}

bool SendFile(TPacketTransfer& transfer, const std::filesystem::path& path) {
    if (CheckFile(transfer, path)) return false;
    std::vector<std::uint8_t> bytes;
    try {
        // The whole file is in memory before the first block goes, so a read error can't break off
        // a transfer halfway.
        bytes = ReadWholeFile(path);
    } catch (const platform::FileError&) {
        return false;
    }
    const std::string name = InstrumentFileName(path);
    // Checked again with the bytes actually read, since the file may have changed after CheckFile
    // took its size.
    if (CheckImage(transfer, name, bytes.size())) return false;
    return SendImage(transfer, name, bytes);
}

bool SendFirmware(TPacketTransfer& transfer, std::span<const std::uint8_t> image) {
    if (CheckImage(transfer, kFirmwareName, image.size())) return false;
    return SendImage(transfer, kFirmwareName, image);
}

bool ReceiveFromRemote(TPacketTransfer& transfer) {
    transfer.fileSize = 0;
    transfer.status = 0;
    transfer.errorCount = 0;
    transfer.packetNumber = 0;
    // The byte where BuildHeader puts the block size; no block size applies while monitoring.
    transfer.header[3] = 0;
    bool came = false;
    std::uint8_t byte = 0;
    do {
        // Reads the port directly, not through ReadByte, so these bytes don't reach byteLog.
        came = transfer.port->DataAvailable() && transfer.port->ReadByte(byte);
        if (came) {
            ++transfer.packetNumber;
            if (byte != kReadyByte && byte != kAccepted && byte != kMonitorEnd)
                ++transfer.errorCount;
        }
        // Runs on every pass, with or without a byte, so the display and the abort handler stay
        // alive during silence.
        Progress(transfer);
        transfer.clock->ProcessMessages();
    } while (!transfer.abort && !(came && byte == kMonitorEnd));
    return came;
}

}  // namespace pac_send
