/*
 * Checks that a file being written shows up under its final name complete or not at all, and that
 * temporary files do not pile up. Tests write through AtomicFileWriter or WriteFileIfAbsent in a
 * fresh folder, then compare the target's bytes and the folder's list of names. Names() matters as
 * much as the contents, because a forgotten temporary would show nowhere else. The last test
 * covers writers whose process ended before they could clean up.
 */
#include "platform/atomic_file_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::AtomicFileWriter;
using platform::FileError;
using testing::ElementsAre;

// The names in the folder, so that a temporary file left behind shows.
std::set<std::string> Names(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(AtomicFileWriter, FailureMidWriteKeepsTheOldFileAndRemovesTheTemporaryAtOnce) {
    const TempDir dir;
    const auto path = dir / "result.kdf";
    WriteBytes(path, "old content");
    {
        AtomicFileWriter file(path);
        // These 10 bytes go in before the limit of 16 applies, which leaves room for 6 of the next
        // 100.
        file.Write("0123456789");
        const FileSizeLimit limit(16);
        // Without a working limit the write below would succeed and the test would prove nothing.
        ASSERT_TRUE(limit.Applied());
        // The first write() takes 6 of the bytes; the next one fails.
        EXPECT_THAT([&] { file.Write(std::string(100, 'x')); },
                    testing::ThrowsMessage<FileError>(
                        testing::StrEq("cannot write '" + path.string() + "': File too large")));
        // Checked while the writer is still alive: the failed write itself removes the temporary,
        // not the destructor.
        EXPECT_THAT(Names(dir), ElementsAre("result.kdf"));
    }
    EXPECT_EQ(ReadBytes(path), "old content");
}

TEST(AtomicFileWriter, WriterGoneWithoutCommitLeavesTheFolderAsItWas) {
    const TempDir dir;
    WriteBytes(dir / "old.kdf", "old content");
    for (const char* name : {"old.kdf", "new.kdf"}) {
        SCOPED_TRACE(name);
        {
            // As when the encoder throws half-way through.
            AtomicFileWriter file(dir / name);
            file.Write("half of the new content");
            // Two names in both passes: old.kdf and the temporary. For new.kdf the target does not
            // exist yet under its own name.
            EXPECT_EQ(Names(dir).size(), 2u);
        }
        EXPECT_THAT(Names(dir), ElementsAre("old.kdf"));
        EXPECT_EQ(ReadBytes(dir / "old.kdf"), "old content");
    }
}

TEST(AtomicFileWriter, NewFileNeverReplacesOneOfTheSameName) {
    const TempDir dir;
    WriteBytes(dir / "taken.kdf", "another program's run");
    // A taken name is reported by false, not by an exception, and the existing bytes stay.
    EXPECT_FALSE(platform::WriteFileIfAbsent(dir / "taken.kdf", "this run"));
    EXPECT_EQ(ReadBytes(dir / "taken.kdf"), "another program's run");
    EXPECT_TRUE(platform::WriteFileIfAbsent(dir / "free.kdf", "this run"));
    EXPECT_EQ(ReadBytes(dir / "free.kdf"), "this run");
    // Neither attempt leaves a temporary file behind.
    EXPECT_THAT(Names(dir), ElementsAre("free.kdf", "taken.kdf"));
}

// A process that has ended, for temporary files it can no longer own.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream flushing that the child inherited from the test
    // process.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child has been waited for by now, so it no longer lingers as a zombie whose process ID
    // still counts as existing.
    return child;
}

TEST(AtomicFileWriter, LeftoverTemporariesOfEndedProcessesAreRemoved) {
    TempDir dir;
    const std::string dead = std::to_string(EndedProcess());
    // The test's own process ID stands for a writer that is still running.
    const std::string alive = std::to_string(::getpid());
    std::filesystem::create_directories(dir / "data" / "primary");
    struct File {
        std::filesystem::path path;
        bool removed;
    };
    // A name is removed if it ends in ".tmp", the ID of an ended process, "_" and digits. The last
    // four names each break that pattern, and the file two folders down shows that the search goes
    // into subfolders.
    const File files[] = {
        {dir / ("kelvosoft.ini.tmp" + dead + "_123"), true},
        {dir / "data" / "primary" / ("a.kdf.tmp" + dead + "_9"), true},
        {dir / ("kelvosoft.hst.tmp" + alive + "_7"), false},  // a writer at work
        {dir / "a.kdf", false},
        {dir / ("notes.tmp" + dead), false},
        {dir / ("x.tmp" + dead + "_"), false},
        {dir / ("x.tmp_" + dead), false},
        {dir / ("x.tmp" + dead + "_1a"), false},
    };
    for (const File& f : files) WriteBytes(f.path, "x");
    EXPECT_EQ(platform::RemoveDeadWritersTemporaries(dir.Path()), 2u);
    for (const File& f : files) EXPECT_EQ(std::filesystem::exists(f.path), !f.removed) << f.path;
    // A folder that does not exist counts as nothing to remove rather than an error.
    EXPECT_EQ(platform::RemoveDeadWritersTemporaries(dir / "missing"), 0u);
}

}  // namespace
