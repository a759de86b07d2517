/*
 * Moves measurement files into a temporary folder with MoveToTempFolder and checks the names they
 * get, their contents and their new date. WriteOldFile first makes each file a year old, so a move
 * that kept the old date would leave it open to deletion by DeleteFilesOlderThan. SurvivesCleanup
 * then reads the date back from disk. The failure cases check the error text and that the source
 * stays in place.
 */
#include "data/temp_move.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "data/file_date.h"
#include "data/temp_cleanup.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::StartsWith;
using testing::StrEq;
using testing::ThrowsMessage;

// A file written a year ago, which the clean-up of temporary files would delete at once.
void WriteOldFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    WriteBytes(path, bytes);
    // The date is set after the bytes, since writing them would date the file now.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
}

// The clean-up at exit with a 2-day limit would keep the file.
bool SurvivesCleanup(const fs::path& path) {
    const double now = platform::NowDateTime();
    const std::optional<double> date = FileModificationDate(path);
    // Dates count in days, so 2 is 48 hours; a file without a readable date counts as not
    // surviving.
    return date && *date > now - 2;
}

class TempMoveTest : public testing::Test {
protected:
    // Declared before the two paths, which are built from it; neither folder exists until a test
    // or the move creates it.
    TempDir temp_;
    const fs::path project_ = temp_ / "data" / "primary" / "Project_1";
    const fs::path tempFolder_ = temp_ / "data" / "tempfiles";
};

TEST_F(TempMoveTest, MovesTheDataFileWithItsCsvAndDatesThemNow) {
    WriteOldFile(project_ / "0007scan.kdf", "data");
    WriteOldFile(project_ / "0007scan.csv", "1,2");
    WriteOldFile(project_ / "0007scan.txt", "stays");

    // The temporary folder does not exist yet, so the move has to create it.
    const TempMoveResult moved = MoveToTempFolder(project_ / "0007scan.kdf", tempFolder_);
    EXPECT_EQ(moved.file, tempFolder_ / "0007scan.kdf");
    EXPECT_EQ(moved.companion, tempFolder_ / "0007scan.csv");
    EXPECT_EQ(moved.dateProblem, "");
    EXPECT_EQ(ReadBytes(tempFolder_ / "0007scan.kdf"), "data");
    EXPECT_EQ(ReadBytes(tempFolder_ / "0007scan.csv"), "1,2");
    EXPECT_FALSE(fs::exists(project_ / "0007scan.kdf"));
    EXPECT_FALSE(fs::exists(project_ / "0007scan.csv"));
    EXPECT_TRUE(fs::exists(project_ / "0007scan.txt"));
    EXPECT_TRUE(SurvivesCleanup(moved.file));
    EXPECT_TRUE(SurvivesCleanup(*moved.companion));
    // A stricter limit of one day still deletes neither file, so both dates were renewed.
    EXPECT_EQ(DeleteFilesOlderThan(tempFolder_, platform::NowDateTime() - 1), 0);
}

TEST_F(TempMoveTest, ATakenNameGetsASuffixKeepingThePair) {
    WriteOldFile(tempFolder_ / "0007scan.kdf", "older data");
    WriteOldFile(tempFolder_ / "0007scan_1.csv", "older csv");  // only its ".csv" is there
    WriteOldFile(project_ / "0007scan.kdf", "data");
    WriteOldFile(project_ / "0007scan.csv", "1,2");

    // The plain name is taken by a ".kdf" and _1 by a ".csv", so _2 is the first name free for
    // both files.
    const TempMoveResult moved = MoveToTempFolder(project_ / "0007scan.kdf", tempFolder_);
    EXPECT_EQ(moved.file, tempFolder_ / "0007scan_2.kdf");
    EXPECT_EQ(moved.companion, tempFolder_ / "0007scan_2.csv");
    EXPECT_EQ(ReadBytes(moved.file), "data");
    EXPECT_EQ(ReadBytes(*moved.companion), "1,2");
    EXPECT_EQ(ReadBytes(tempFolder_ / "0007scan.kdf"), "older data");
    EXPECT_EQ(ReadBytes(tempFolder_ / "0007scan_1.csv"), "older csv");
    EXPECT_FALSE(fs::exists(tempFolder_ / "0007scan_1.kdf"));

    // Without a ".csv" of its own a file still keeps clear of another's.
    WriteOldFile(project_ / "0008set.kds", "set");
    WriteOldFile(tempFolder_ / "0008set.csv", "other");
    const TempMoveResult set = MoveToTempFolder(project_ / "0008set.kds", tempFolder_);
    EXPECT_EQ(set.file, tempFolder_ / "0008set_1.kds");
    EXPECT_FALSE(set.companion.has_value());
}

TEST_F(TempMoveTest, AFileAlreadyThereOnlyGetsANewDate) {
    WriteOldFile(tempFolder_ / "0009scan.kdf", "data");
    // Source and target are the same path here: the file must not count as taking its own name,
    // which would make it 0009scan_1.kdf.
    const TempMoveResult moved = MoveToTempFolder(tempFolder_ / "0009scan.kdf", tempFolder_);
    EXPECT_EQ(moved.file, tempFolder_ / "0009scan.kdf");
    EXPECT_EQ(ReadBytes(moved.file), "data");
    EXPECT_TRUE(SurvivesCleanup(moved.file));
}

TEST_F(TempMoveTest, FailuresMoveNothing) {
    const fs::path missing = project_ / "gone.kdf";
    EXPECT_THAT([&] { MoveToTempFolder(missing, tempFolder_); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot move '" + missing.string() + "': No such file or directory")));

    WriteOldFile(project_ / "0010scan.kdf", "data");
    WriteOldFile(temp_ / "blocker", "a file where the folder should be");
    // A folder cannot be created below a regular file; only the start of the message is compared,
    // as the system's reason follows it.
    EXPECT_THAT([&] { MoveToTempFolder(project_ / "0010scan.kdf", temp_ / "blocker" / "t"); },
                ThrowsMessage<platform::FileError>(
                    StartsWith("cannot create '" + (temp_ / "blocker" / "t").string() + "': ")));
    EXPECT_EQ(ReadBytes(project_ / "0010scan.kdf"), "data");
}

}  // namespace
