// The despatcher's uploads into the instrument's file system, against the simulated
// instrument's upload frame.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/crc16.h"
#include "instrument/iresourcebase.h"
#include "instrument/upload_progress.h"
#include "platform/byte_order.h"
#include "tests/instrument/link_fakes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// A container image holding one entry of size bytes (i mod 251) under identifier id.
Bytes ContainerWith(std::int32_t id, std::size_t size) {
    // The zeroed header is filled at four offsets at most: the entry count at 4, the first entry's
    // size at 8 and its identifier at 408. The entry's bytes follow directly after the header.
    Bytes image(ResourceContainer::kHeaderBytes, 0);
    platform::WriteU32Le(&image[4], 1);
    platform::WriteU32Le(&image[8], static_cast<std::uint32_t>(size));
    platform::WriteU32Le(&image[408], static_cast<std::uint32_t>(id));
    // 251 is no multiple of the 64-byte block, so neighbouring blocks differ and a lost or
    // repeated one shows. Byte 250 is 250 and byte 251 is 0 again.
    for (std::size_t i = 0; i < size; ++i) image.push_back(static_cast<std::uint8_t>(i % 251));
    return image;
}

// Writes all four kinds of call into one list, so a test can check their order relative to each
// other and not just their content.
class RecordingProgress : public IUploadProgress {
public:
    void ShowProgress(std::uint32_t bytes, std::uint32_t total) override {
        lines.push_back("progress " + std::to_string(bytes) + "/" + std::to_string(total));
    }
    void ShowUploadComplete() override { lines.push_back("blocks sent"); }
    void SetUploadStatus(std::string_view text) override {
        // Copies the text, since a string_view need not stay valid after the call.
        lines.push_back("status " + std::string(text));
    }
    void SetStatusLabel(std::string_view text) override {
        lines.push_back("label " + std::string(text));
    }
    std::vector<std::string> lines;
};

// Joins the progress recorder to the despatcher of LinkTest and gives each test its own directory
// for the files it sends.
class UploadTest : public LinkTest {
protected:
    UploadTest() { despatch->SetUploadProgress(&progress); }

    // Creates a file of the given size with the same i mod 251 pattern as the container entries
    // and returns its path. A second call with the same name just yields the same path again.
    std::filesystem::path File(const std::string& name, std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
        WriteBytes(temp.Path() / name, bytes);
        return temp.Path() / name;
    }

    TempDir temp;
    RecordingProgress progress;
};

TEST_F(UploadTest, SendsAFileInPacedBlocksWithItsCrc) {
    // 130 bytes make two full blocks and a short one, 64 + 64 + 2. The name changes on the way:
    // FIRMWARE.BIN arrives as firmware.exe.
    const auto path = File("FIRMWARE.BIN", 130);
    EXPECT_TRUE(despatch->UploadFile(path));

    ASSERT_EQ(instrument->Uploads().size(), 1u);
    const auto& upload = instrument->Uploads()[0];
    EXPECT_EQ(upload.name, "firmware.exe");
    EXPECT_EQ(upload.size, 130u);
    std::vector<std::size_t> writes;
    std::vector<std::uint8_t> data;
    for (const auto& write : upload.writes) {
        writes.push_back(write.size());
        // Joins the blocks again, because the CRC covers the whole file and not each block.
        data.insert(data.end(), write.begin(), write.end());
    }
    EXPECT_THAT(writes, ElementsAre(64, 64, 2));
    // The checksum starts from 0 and is worked out over what the instrument received, so it ties
    // the data and the trailer together.
    std::uint16_t crc = 0;
    Crc16Array(data, data.size(), crc);
    EXPECT_EQ(upload.crc, crc);
    // Progress counts the bytes sent so far, not the size of each block, and the verified label
    // comes last, after the verdict.
    EXPECT_THAT(progress.lines, ElementsAre("progress 64/130", "progress 128/130",
                                            "progress 130/130", "blocks sent", "status complete ",
                                            "label Upload complete, and verified"));
    EXPECT_THAT(host.With("status1"),
                ElementsAre("status1 upload firmware.exe", "status1 verifying firmware.exe",
                            "status1 complete firmware.exe"));
    EXPECT_EQ(despatch->LastStatus(), 0);
}

TEST_F(UploadTest, AnnouncesTheSizeInThreeBytes) {
    // 70000 does not fit in two bytes, so the third size byte is put to use: 112 + 17 * 256 + 1 *
    // 65536 = 70000.
    EXPECT_TRUE(despatch->UploadFile(File("data.bin", 70000)));
    // 'U', the name length, the size bytes 112, 17, 1, the name.
    const std::vector<std::uint8_t>& sent = bridge->Received();
    // 13 is the 5 bytes before the name plus its 8 characters; the iterators below would overrun a
    // shorter buffer.
    ASSERT_GE(sent.size(), 13u);
    EXPECT_THAT(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 5),
                ElementsAre('U', 8, 112, 17, 1));
    EXPECT_EQ(std::string(sent.begin() + 5, sent.begin() + 13), "data.bin");
    // 1093 full blocks carry 69952 bytes, and one more carries the remaining 48.
    EXPECT_EQ(instrument->Uploads()[0].writes.size(), 1094u);
}

// Each row scripts the instrument's answer to the upload and lists what the host and the progress
// window must then show.
TEST_F(UploadTest, SucceedsOnlyOnAVerdictOfStatus0) {
    struct Case {
        const char* what;
        // An empty verdict stands for an instrument that says nothing after the trailer.
        std::vector<std::uint8_t> verdict;
        std::uint8_t status;
        std::vector<std::string> messages;
        std::string panel;
        std::string window;
    };
    const Case cases[] = {
        {"crc error",
         {'u', 2},
         2,
         {"message uploading err 2"},
         "status1 crc error a.txt",
         "status crc error "},
        {"receive error",
         {'u', 1},
         1,
         {"message uploading err 1"},
         "status1 rec. error a.txt",
         "status rec. error "},
        {"other code",
         {'u', 9},
         9,
         {"message uploading err 9"},
         "status1 error code : 9",
         "status error code : 9"},
        {"no verdict",
         {},
         0,
         {"message error during file upload"},
         "status1 complete a.txt",
         "status timeout error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.lines.clear();
        progress.lines.clear();
        instrument->OnFrame =
            [&c](const simulator::HostFrame& frame) -> std::optional<std::vector<std::uint8_t>> {
            // An empty vector is still an answer, one with no bytes, and so differs from the
            // nullopt that the other frames get.
            if (frame.lead == 'U') return c.verdict;
            return std::nullopt;
        };
        EXPECT_FALSE(despatch->UploadFile(File("A.TXT", 10)));
        // With no verdict the last status reads 0, the same as after a success, so a caller has to
        // go by the return value.
        EXPECT_EQ(despatch->LastStatus(), c.status);
        EXPECT_EQ(host.With("message"), c.messages);
        EXPECT_EQ(host.With("status1").back(), c.panel);
        // Only the last line counts here, since the progress of the ten bytes comes before it.
        EXPECT_EQ(progress.lines.back(), c.window);
    }
}

// A stored image goes block by block, each only once the instrument toggled its handshake
// line for the one before (the boot shell toggles for the header).
TEST_F(UploadTest, SendsAStoredImageEachBlockAfterAToggle) {
    const Bytes image = ContainerWith(2, 130);
    const ResourceContainer container(image);
    instrument->SetUploadReadyToggle(true);
    // The identifier selects both the stored bytes and the name on the instrument: entry 2 arrives
    // as portboot.exe.
    EXPECT_TRUE(despatch->UploadEmbeddedFile(2, container));

    ASSERT_EQ(instrument->Uploads().size(), 1u);
    const auto& upload = instrument->Uploads()[0];
    EXPECT_EQ(upload.name, "portboot.exe");
    std::vector<std::size_t> writes;
    Bytes data;
    for (const auto& write : upload.writes) {
        writes.push_back(write.size());
        data.insert(data.end(), write.begin(), write.end());
    }
    EXPECT_THAT(writes, ElementsAre(64, 64, 2));
    // Compares with the image from the end of its header on, so no header byte may slip into the
    // transfer.
    EXPECT_EQ(data, Bytes(image.begin() + ResourceContainer::kHeaderBytes, image.end()));
    std::uint16_t crc = 0;
    Crc16Array(data, data.size(), crc);
    EXPECT_EQ(upload.crc, crc);
    EXPECT_THAT(host.With("dialog"), testing::IsEmpty());
}

// An instrument that does not toggle its handshake line takes no block: after the wait of 2 s
// the transfer stops with "timeout 1", the trailer still goes, and the upload fails.
TEST_F(UploadTest, AHandshakeTimeOutEndsTheTransferAndFailsTheUpload) {
    const Bytes image = ContainerWith(1, 130);
    const ResourceContainer container(image);
    // The line never toggles, so the wait before the first block is the one that runs out.
    instrument->SetUploadReadyToggle(false);
    const std::uint32_t start = clock.TickCount();
    EXPECT_FALSE(despatch->UploadEmbeddedFile(1, container));
    // Unsigned subtraction gives the right elapsed time even if the tick counter wraps in between.
    EXPECT_GE(clock.TickCount() - start, 2000u);
    EXPECT_THAT(host.With("dialog"), ElementsAre("dialog timeout 1"));
    ASSERT_EQ(instrument->Uploads().size(), 1u);
    // The trailer is all the instrument got.
    EXPECT_THAT(instrument->Uploads()[0].writes, ElementsAre(ElementsAre(0, 0)));
    // No progress line appears, as no block was sent, yet the end of the sending phase is still
    // announced before the failure.
    EXPECT_THAT(progress.lines, ElementsAre("blocks sent", "status timeout error"));
}

TEST_F(UploadTest, RefusesBeforeSendingAnything) {
    // One byte over the limit of 300000, so the refusal is tested right at its edge.
    File("big.bin", 300001);
    struct Case {
        std::filesystem::path path;
        std::string dialog;
    };
    const Case cases[] = {
        {temp.Path() / "big.bin", "dialog cannot upload '" + (temp.Path() / "big.bin").string() +
                                      "': 300001 bytes exceed the 300000-byte limit"},
        {temp.Path() / "none.bin", "dialog cannot open '" + (temp.Path() / "none.bin").string() +
                                       "': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        host.lines.clear();
        EXPECT_FALSE(despatch->UploadFile(c.path));
        // Compares all host lines, so the dialog must be the one thing a refused upload reports;
        // no status line may suggest that a transfer began.
        EXPECT_THAT(host.lines, ElementsAre(c.dialog));
    }
    host.lines.clear();
    // Without a container argument the entry is looked up in the build's own store, which has no
    // entry 1 here.
    EXPECT_FALSE(despatch->UploadEmbeddedFile(1));
    EXPECT_THAT(host.lines, ElementsAre("dialog this build carries no stored entry 1"));
    // Checked once at the end, this covers the oversized file, the absent file and the absent
    // entry together.
    EXPECT_TRUE(bridge->Received().empty());
    EXPECT_TRUE(instrument->Uploads().empty());
}

}  // namespace
