/*
 * Checks a buffer that loads a file of at most 300000 bytes and hands it out in order.
 * LoadFromFile returns the file's size; each ReadNext then fills the whole vector it is given and
 * moves the position on by that length. A file that is too long is told by its returned size and
 * not by an exception, so a caller must compare that size before reading.
 */
#include "instrument/i_config_filebuffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // The factor 7 is odd, so the bytes repeat after 256 and not sooner; a block read 128 bytes
    // off shows up as a mismatch.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

TEST(Tifilebuffer, LoadsAFileOfTheFullSizeWhole) {
    TempDir temp;
    const std::string bytes = Pattern(300000);
    WriteBytes(temp.Path() / "full.bin", bytes);
    Tifilebuffer buffer;
    EXPECT_EQ(buffer.LoadFromFile(temp.Path() / "full.bin"), 300000);
    std::vector<std::uint8_t> read(300000);
    buffer.ReadNext(read);
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
}

TEST(Tifilebuffer, ReadsAFileInBlocksUpToItsSize) {
    TempDir temp;
    const std::string bytes = Pattern(1000);
    WriteBytes(temp.Path() / "f.bin", bytes);
    Tifilebuffer buffer;
    ASSERT_EQ(buffer.LoadFromFile(temp.Path() / "f.bin"), 1000);
    std::string read;
    for (std::int32_t left = 1000; left > 0; left -= 128) {
        // 1000 bytes make seven blocks of 128 and a last one of 104; a full block there would
        // reach past the size and raise.
        std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(left, 128)));
        buffer.ReadNext(block);
        read.append(block.begin(), block.end());
    }
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(buffer.Position(), 1000);
    // Past the loaded size nothing is read and the position stays.
    std::vector<std::uint8_t> more(1);
    EXPECT_THAT([&] { buffer.ReadNext(more); },
                testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
                    "cannot read 1 bytes at position 1000 of a 1000-byte file buffer")));
    EXPECT_EQ(buffer.Position(), 1000);
}

TEST(Tifilebuffer, GivesTheSizeOfALongerFileAndHoldsNothing) {
    TempDir temp;
    WriteBytes(temp.Path() / "long.bin", Pattern(300001));
    Tifilebuffer buffer;
    EXPECT_EQ(buffer.LoadFromFile(temp.Path() / "long.bin"), 300001);
    std::vector<std::uint8_t> one(1);
    EXPECT_THROW(buffer.ReadNext(one), platform::RangeError);
}

TEST(Tifilebuffer, RefusesAMissingFileByItsPath) {
    TempDir temp;
    Tifilebuffer buffer;
    const auto path = temp.Path() / "none.bin";
    // The text after the colon is left open; the path in front of it must match.
    EXPECT_THAT([&] { buffer.LoadFromFile(path); },
                testing::ThrowsMessage<platform::FileError>(
                    testing::StartsWith("cannot open '" + path.string() + "': ")));
}

}  // namespace
