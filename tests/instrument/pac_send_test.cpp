// Packet transfers against the simulated instrument's handshake frame and packet receiver.

#include "instrument/pac_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/crc16.h"
#include "instrument/upload_name.h"
#include "tests/instrument/link_fakes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;
using simulator::SimulatedInstrument;

// Adds a packet transfer to the simulated link. It runs on the link's own port and virtual clock,
// so waits pass in simulated time and the instrument records what arrives.
class PacketTest : public LinkTest {
protected:
    PacketTest() {
        // The base constructor has already created the despatcher and opened its port. The
        // transfer holds plain pointers into base members, which is fine because the base is
        // destroyed after it.
        transfer.port = &despatch->Port();
        transfer.clock = &clock;
    }

    std::filesystem::path File(const std::string& name, std::size_t size) {
        std::string bytes(size, '\0');
        // The bytes run from 1 to 253 and are never 0, so zero filler behind the data can be told
        // from the data itself. The period of 253 also makes neighbouring 128-byte blocks differ.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 253 + 1);
        WriteBytes(temp.Path() / name, bytes);
        return temp.Path() / name;
    }

    // Gives copies of the recorded frames with this lead byte, in the order they were recorded.
    std::vector<simulator::HostFrame> FramesLed(std::uint8_t lead) const {
        std::vector<simulator::HostFrame> found;
        for (const auto& frame : instrument->Frames())
            if (frame.lead == lead) found.push_back(frame);
        return found;
    }

    TempDir temp;
    TPacketTransfer transfer;
};

TEST_F(PacketTest, AnnouncesAndSendsTheBlocksOfAFile) {
    struct Case {
        std::size_t size;
        std::uint8_t blocks;
        std::uint8_t lastSize;
        std::vector<std::uint16_t> indices;
    };
    // 300 bytes are two blocks of 128 and one of 44. An exact multiple such as 256 ends with a
    // full block of 128 and no empty one after it. The last block carries the index 0xFFFF instead
    // of its number, even when it is the sole block.
    const Case cases[] = {
        {300, 3, 44, {1, 2, 0xFFFF}},
        {256, 2, 128, {1, 0xFFFF}},
        {100, 1, 100, {0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Frames of the case before would otherwise count towards the single header expected
        // below.
        instrument->ClearFrames();
        const auto path = File("Data.BIN", c.size);
        // The handshake makes the instrument announce that it is ready; SendFile waits for that
        // byte before it sends the header.
        ASSERT_TRUE(pac_send::Handshake(transfer, 0));
        ASSERT_TRUE(pac_send::SendFile(transfer, path));
        EXPECT_EQ(transfer.phase, 4u);
        EXPECT_EQ(transfer.errorCount, 0u);

        const auto headers = FramesLed(SimulatedInstrument::kPacketHeaderLead);
        ASSERT_EQ(headers.size(), 1u);
        // The marker's second byte, "F", the block size, count, last size, retries, name.
        Bytes expected{0xC9, 'F', 128, c.blocks, 0, c.lastSize, 3, 8};
        for (char ch : std::string("data.bin")) expected.push_back(static_cast<std::uint8_t>(ch));
        // Eight fixed bytes and a name field of 23, padded with zeros, make the 31 bytes. This is
        // where the limit of 23 characters for a name comes from.
        expected.resize(31, 0);
        EXPECT_THAT(headers[0].body, ElementsAreArray(expected));

        const auto blocks = FramesLed(SimulatedInstrument::kPacketBlockLead);
        std::vector<std::uint16_t> indices;
        for (const auto& block : blocks) {
            // Two bytes of index, two of CRC, both low byte first, and 128 of data; a short last
            // block is sent at full length too.
            ASSERT_EQ(block.body.size(), 132u);
            indices.push_back(static_cast<std::uint16_t>(block.body[0] | (block.body[1] << 8)));
            // The CRC covers the whole data area as sent, filler included.
            std::uint16_t crc = 0;
            Crc16Array(std::span(block.body).subspan(4), 128, crc);
            EXPECT_EQ(block.body[2] | (block.body[3] << 8), crc);
        }
        EXPECT_EQ(indices, c.indices);
        // The last block's filler is 0.
        const Bytes& last = blocks.back().body;
        // For the 300-byte file this covers 132 - 4 - 44 = 84 filler bytes; for 256 bytes the
        // range is empty.
        EXPECT_TRUE(std::all_of(last.begin() + 4 + c.lastSize, last.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

TEST_F(PacketTest, ABlockRefusedOnEveryAttemptAbortsTheTransfer) {
    // Answers each block with 2, which the sender takes as a refusal. Returning nullopt leaves the
    // other frames to the simulated instrument's normal answer, so the handshake and header still
    // go through.
    instrument->OnFrame = [](const simulator::HostFrame& frame) -> std::optional<Bytes> {
        if (frame.lead == SimulatedInstrument::kPacketBlockLead) return Bytes{2};
        return std::nullopt;
    };
    ASSERT_TRUE(pac_send::Handshake(transfer, 0));
    EXPECT_FALSE(pac_send::SendFile(transfer, File("a.bin", 300)));
    EXPECT_EQ(transfer.status, 10u);
    EXPECT_EQ(transfer.errorCount, 3u);
    // Three attempts at the first block and none at the second: giving up ends the whole file, and
    // the abort also reaches the instrument.
    EXPECT_EQ(FramesLed(SimulatedInstrument::kPacketBlockLead).size(), 3u);
    EXPECT_TRUE(transfer.abort);
    EXPECT_TRUE(instrument->AbortActive());
}

TEST_F(PacketTest, AbortEndsTheWaitForTheReadyByte) {
    // No handshake: the instrument never says it is ready.
    clock.AddActor([this] {
        if (clock.TickCount() >= 50) pac_send::SetAbort(transfer, true);
    });
    EXPECT_FALSE(pac_send::SendFile(transfer, File("a.bin", 10)));
    // Status 3 marks the abort, and phase 1 shows that the transfer was still waiting for the
    // ready byte, before any header went out.
    EXPECT_EQ(transfer.status, 3u);
    EXPECT_EQ(transfer.phase, 1u);
    EXPECT_TRUE(FramesLed(SimulatedInstrument::kPacketHeaderLead).empty());
}

TEST_F(PacketTest, HandshakeNeedsTheAnswerWithin8Seconds) {
    instrument->SetSilent(true);
    const std::uint32_t start = clock.TickCount();
    EXPECT_FALSE(pac_send::Handshake(transfer, 0));
    EXPECT_GE(clock.TickCount() - start, 8000u);
    // A single frame in the whole wait shows that the request is not repeated.
    EXPECT_THAT(instrument->Frames(), ElementsAre(simulator::HostFrame{'S', {0}}));
}

TEST_F(PacketTest, MonitorModeCountsTheBytesUntilTheEnd) {
    ASSERT_TRUE(pac_send::Handshake(transfer, 1));
    EXPECT_TRUE(pac_send::ReceiveFromRemote(transfer));
    // The ready byte, two acknowledgements and the end mark.
    EXPECT_EQ(transfer.packetNumber, 4u);
    EXPECT_EQ(transfer.errorCount, 0u);
}

TEST(InstrumentFileName, LowerCasesAndRenamesFirmware) {
    struct Case {
        const char* path;
        const char* name;
    };
    // The folder is dropped and the name lowered before the check. A name that begins with
    // firmware gets the extension exe and keeps the rest, as in firmware_v2; myfirmware.bin merely
    // contains the word and keeps its own.
    const Case cases[] = {
        {"/any/folder/FIRMWARE.BIN", "firmware.exe"},
        {"FirmWare_v2.hex", "firmware_v2.exe"},
        {"/x/Data.TXT", "data.txt"},
        {"myfirmware.bin", "myfirmware.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(InstrumentFileName(c.path), c.name);
    }
}

TEST(PacketChecks, RefuseWhatTheHeaderCannotCarry) {
    TempDir temp;
    WriteBytes(temp.Path() / "empty.bin", "");
    WriteBytes(temp.Path() / "a_name_of_24_characters_", "x");
    // The index 0xFFFF is taken by the last block, and the count stops at 65534. With blocks of 8
    // bytes, 65535 * 8 = 524280 bytes are one packet too many.
    WriteBytes(temp.Path() / "huge.bin", std::string(65535 * 8, 'x'));
    WriteBytes(temp.Path() / "fits.bin", std::string(65534 * 8, 'x'));
    TPacketTransfer transfer;
    // The smallest block size allowed reaches the packet limit with about half a megabyte; 128
    // would need over 8 MB.
    transfer.blockSize = 8;
    struct Case {
        const char* file;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"empty.bin", "cannot send 'empty.bin': the file is empty"},
        {"a_name_of_24_characters_",
         "cannot send 'a_name_of_24_characters_': its name has 24 characters, the instrument "
         "takes 1 to 23 (rename the file)"},
        {"huge.bin",
         "cannot send 'huge.bin': 524280 bytes need 65535 packets, at most 65534 go (raise the "
         "packetsize)"},
        {"fits.bin", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(pac_send::CheckFile(transfer, temp.Path() / c.file), c.refusal);
    }
}

TEST(PacketChecks, RefuseSettingsOutsideTheirRanges) {
    struct Case {
        // The wide type lets a value such as 256 reach the check whole. The header gives the block
        // size one byte, where 256 would turn into 0.
        long long blockSize;
        long long retries;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {8, 1, std::nullopt},
        {255, 128, std::nullopt},
        {7, 3, "packetsize 7 is outside 8..255 bytes"},
        {256, 3, "packetsize 256 is outside 8..255 bytes"},
        {64, 0, "max retries 0 is outside 1..128"},
        {64, 129, "max retries 129 is outside 1..128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockSize);
        EXPECT_EQ(pac_send::CheckSettings(c.blockSize, c.retries), c.refusal);
    }
}

}  // namespace
