/*
 * Checks that a scratch file gives back the bytes written to it in pieces, at offsets of the
 * caller's choosing, and that its folder looks empty both while it is open and after it is
 * destroyed. The failure cases pin the whole message, which names the folder and the reason,
 * because the file has no name to report.
 */
#include "platform/scratch_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/errors.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using platform::ScratchFile;

TEST(ScratchFile, GivesBackWhatWasWrittenAndLeavesNoFileBehind) {
    TempDir temp;
    std::vector<std::uint8_t> bytes(300'000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    {
        // The inner scope destroys the file before the folder is looked at for the second time.
        ScratchFile file(temp.Path());
        file.Write(std::span(bytes).first(100'001));
        file.Write(std::span(bytes).subspan(100'001));
        EXPECT_TRUE(fs::is_empty(temp.Path()));  // unnamed from the start

        std::vector<std::uint8_t> back(bytes.size());
        file.ReadAt(0, back);
        EXPECT_TRUE(back == bytes);
        std::array<std::uint8_t, 4> across{};  // spans the two writes
        // The first write covers offsets 0 to 100,000, so these four bytes are the last two of it
        // and the first two of the second.
        file.ReadAt(99'999, across);
        EXPECT_EQ(across, (std::array<std::uint8_t, 4>{bytes[99'999], bytes[100'000],
                                                       bytes[100'001], bytes[100'002]}));
    }
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST(ScratchFile, FailuresNameTheFolderAndTheReason) {
    TempDir temp;
    const fs::path missing = temp / "missing";
    EXPECT_THAT([&] { ScratchFile file(missing); },
                testing::ThrowsMessage<platform::FileError>(
                    testing::StrEq("cannot create a scratch file in '" + missing.string() +
                                   "': No such file or directory")));

    ScratchFile file(temp.Path());
    const std::array<std::uint8_t, 3> written{1, 2, 3};
    file.Write(written);
    // Three bytes are written, so a read of two from offset 2 finds only one. That must throw, not
    // return a partly filled buffer.
    std::array<std::uint8_t, 2> beyond{};
    EXPECT_THAT([&] { file.ReadAt(2, beyond); },
                testing::ThrowsMessage<platform::FileError>(
                    testing::StrEq("cannot read a scratch file in '" + temp.Path().string() +
                                   "': it ends before the bytes asked for")));
}

}  // namespace
