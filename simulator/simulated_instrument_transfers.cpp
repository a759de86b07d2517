// The simulated instrument's file transfers: the upload frame with its paced blocks and the
// packet transfer opened by a handshake frame.

#include <algorithm>
#include <string>

#include "instrument/crc16.h"
#include "instrument/protocol_codes.h"
#include "platform/d2xx_simulated.h"
#include "simulator/simulated_instrument.h"

namespace simulator {

namespace {

// Works as a small state machine over the bytes the host sends. StartUpload or StartPacketTransfer
// sets transfer_, and TakeTransferBytes then hands incoming bytes to the routine for that state,
// which returns how many it used. A return of 0 means that no transfer is open or that the unit is
// still incomplete, so nothing was consumed. Completed units go through AnswerTransferUnit, where
// OnFrame may replace the built-in answer.
constexpr std::uint32_t kUploadBlockBytes = 64;
constexpr std::size_t kUploadHeadBytes = 4;  // name length, size in 3 bytes
constexpr std::size_t kPacketHeaderBytes = 32;
constexpr std::size_t kPacketPrefixBytes = 4;  // block index, CRC
constexpr std::uint8_t kReadyByte = 0;
constexpr std::uint8_t kAccepted = 1;
constexpr std::uint8_t kTransferEnd = 255;
constexpr std::uint8_t kMonitorEnd = 254;
constexpr std::uint16_t kLastBlockIndex = 0xFFFF;

}  // namespace

void SimulatedInstrument::ToggleHandshake() { device_.SetDsr(!device_.Dsr()); }

void SimulatedInstrument::StartUpload(const HostFrame& header) {
    const std::span<const std::uint8_t> body = header.body;
    ReceivedUpload upload;
    // The size is little-endian over three bytes: 0x2C, 0x01, 0x00 gives 300. The body must hold
    // at least the four head bytes.
    upload.size = body[1] | (static_cast<std::uint32_t>(body[2]) << 8) |
                  (static_cast<std::uint32_t>(body[3]) << 16);
    upload.name.assign(body.begin() + kUploadHeadBytes, body.end());
    uploadLeft_ = upload.size;
    uploadBlockFill_ = 0;
    uploadCrc_ = 0;
    // Keeps the header so that data and CRC can be appended to it, and the whole upload is later
    // answered as one frame.
    uploadFrame_ = header;
    uploads_.push_back(std::move(upload));
    transfer_ = Transfer::UploadData;
    if (uploadReadyToggle_) ToggleHandshake();
}

void SimulatedInstrument::StartPacketTransfer(std::uint8_t mode) {
    if (mode == 0) {
        transfer_ = Transfer::PacketHeader;
        Reply({frame_lead::kPacketHandshakeAnswer, kReadyByte});
        return;
    }
    // A transfer watched on another port: two blocks taken, then its end.
    Reply({frame_lead::kPacketHandshakeAnswer, kReadyByte, kAccepted, kAccepted, kMonitorEnd});
}

std::size_t SimulatedInstrument::TakeTransferBytes(std::span<const std::uint8_t> bytes) {
    switch (transfer_) {
        case Transfer::UploadData:
            return TakeUploadBytes(bytes);
        case Transfer::PacketHeader:
        case Transfer::PacketBlocks:
            return TakePacket(bytes);
        case Transfer::None:
            break;
    }
    return 0;
}

std::size_t SimulatedInstrument::TakeUploadBytes(std::span<const std::uint8_t> bytes) {
    ReceivedUpload& upload = uploads_.back();
    const std::size_t data = std::min<std::size_t>(uploadLeft_, bytes.size());
    if (data > 0) {
        const std::span<const std::uint8_t> chunk = bytes.first(data);
        upload.writes.emplace_back(chunk.begin(), chunk.end());
        uploadFrame_.body.insert(uploadFrame_.body.end(), chunk.begin(), chunk.end());
        Crc16Array(chunk, data, uploadCrc_);
        for (std::size_t i = 0; i < data; ++i) {
            --uploadLeft_;
            // The fill count carries over between calls, so the pacing doesn't depend on how the
            // host splits its writes. An upload of 150 bytes toggles after bytes 64, 128 and 150;
            // one of 128 toggles only twice, as its end coincides with a full block.
            if (++uploadBlockFill_ == kUploadBlockBytes || uploadLeft_ == 0) {
                uploadBlockFill_ = 0;
                ToggleHandshake();
            }
        }
        // Bytes beyond the announced size, such as the CRC, stay unconsumed for the next call.
        return data;
    }
    if (bytes.size() < 2) return 0;
    upload.crc = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    uploadFrame_.body.insert(uploadFrame_.body.end(), bytes.begin(), bytes.begin() + 2);
    transfer_ = Transfer::None;
    const std::uint8_t status = upload.crc == uploadCrc_ ? 0 : 2;
    AnswerTransferUnit(std::move(uploadFrame_), {frame_lead::kUploadVerdict, status});
    return 2;
}

std::size_t SimulatedInstrument::TakePacket(std::span<const std::uint8_t> bytes) {
    if (transfer_ == Transfer::PacketHeader) {
        if (bytes.size() < kPacketHeaderBytes) return 0;
        // Byte 3 of the header sets the data length of every following packet: 128 makes packets
        // of 132 bytes with index and CRC.
        packetBytes_ = bytes[3] + kPacketPrefixBytes;
        transfer_ = Transfer::PacketBlocks;
        AnswerTransferUnit({bytes[0], {bytes.begin() + 1, bytes.begin() + kPacketHeaderBytes}},
                           {kAccepted});
        return kPacketHeaderBytes;
    }
    if (bytes.size() < packetBytes_) return 0;
    const std::span<const std::uint8_t> packet = bytes.first(packetBytes_);
    const bool last = (packet[0] | (packet[1] << 8)) == kLastBlockIndex;
    // Must precede AnswerTransferUnit, which may set the state back to PacketBlocks.
    if (last) transfer_ = Transfer::None;
    std::vector<std::uint8_t> builtIn{kAccepted};
    if (last) builtIn.push_back(kTransferEnd);
    AnswerTransferUnit({kPacketBlockLead, {packet.begin(), packet.end()}}, std::move(builtIn));
    return packetBytes_;
}

void SimulatedInstrument::AnswerTransferUnit(HostFrame unit, std::vector<std::uint8_t> builtIn) {
    // Recorded before OnFrame runs, so units whose answer is replaced are kept too.
    if (recording_) frames_.push_back(unit);
    if (OnFrame) {
        if (std::optional<std::vector<std::uint8_t>> reply = OnFrame(unit)) {
            // A refused last block leaves the transfer open for the host's next attempt.
            if (unit.lead == kPacketBlockLead) transfer_ = Transfer::PacketBlocks;
            Reply(std::move(*reply));
            return;
        }
    }
    Reply(std::move(builtIn));
}

}  // namespace simulator
