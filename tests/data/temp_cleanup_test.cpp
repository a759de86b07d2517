#include "data/temp_cleanup.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <limits>
#include <string>

#include "data/datahandoptions.h"
#include "tests/data/data_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using data_test::ProgramStateTest;

using TempCleanupTest = ProgramStateTest;

// Dates a file at a local wall-clock time.
void SetFileDate(const fs::path& path, int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST_F(TempCleanupTest, DeletesOldTemporaryFilesAtTheDayLimit) {
    TempDir temp;
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    options.Load(temp.Path());  // Deletetiming 90
    const fs::path folder = options.TempFolder();
    fs::create_directories(folder / "sub");

    // Today is 2024-06-30; 90 days before is 2024-04-01, and the limit is 00:14:24 that day.
    struct File {
        const char* name;
        int month, day, hour, minute;
        bool deleted;
    };
    const File files[] = {
        {"a.kdf", 3, 31, 12, 0, true},  // 91 days ago
        {"b.kdf", 4, 2, 12, 0, false},  // 89 days ago
        {"c.kdf", 4, 1, 0, 10, true},   // 90 days ago, before the 0.01-day margin
        {"d.kdf", 4, 1, 0, 20, false},  // after it
        {"e.csv", 1, 1, 0, 0, true},
        {"f.kds", 1, 1, 0, 0, true},
        {"g.kmf", 1, 1, 0, 0, true},
        {"h.KDF", 1, 1, 0, 0, false},  // the extension must match exactly
        {"i.txt", 1, 1, 0, 0, false},
        {"sub/j.kdf", 1, 1, 0, 0, false},
    };
    for (const File& f : files) {
        WriteBytes(folder / f.name, "x");
        SetFileDate(folder / f.name, 2024, f.month, f.day, f.hour, f.minute);
    }
    const double now = 45473.75;  // 2024-06-30 18:00

    options.SetNeverdelete(true);
    EXPECT_EQ(CleanTemporaryFiles(options, now), 0);
    options.SetNeverdelete(false);
    EXPECT_EQ(CleanTemporaryFiles(options, now), 5);
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(fs::exists(folder / f.name), !f.deleted);
    }
    EXPECT_EQ(CleanTemporaryFiles(options, now), 0);  // again on the same day: nothing left
    EXPECT_EQ(DeleteFilesOlderThan(temp / "missing", now), 0);
}

// The dialog takes 2 days at least; a file edited by hand can hold less, down to values that
// would reach today's measurements and those dated ahead. Such a setting keeps 2 days.
TEST_F(TempCleanupTest, DeletetimingBelowTheDialogsLeastKeepsTwoDays) {
    TempDir temp;
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    options.Load(temp.Path());
    const fs::path folder = options.TempFolder();
    fs::create_directories(folder);
    const double now = 45473.75;  // 2024-06-30 18:00
    for (const std::int32_t days : {1, 0, -1, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(days);
        for (const char* name : {"today.kdf", "yesterday.kdf", "old.kdf"})
            WriteBytes(folder / name, "x");
        SetFileDate(folder / "today.kdf", 2024, 6, 30, 17, 0);
        SetFileDate(folder / "yesterday.kdf", 2024, 6, 29, 12, 0);
        SetFileDate(folder / "old.kdf", 2024, 6, 27, 12, 0);
        options.SetDeletetiming(days);
        EXPECT_EQ(CleanTemporaryFiles(options, now), 1);
        EXPECT_TRUE(fs::exists(folder / "today.kdf"));
        EXPECT_TRUE(fs::exists(folder / "yesterday.kdf"));
        EXPECT_FALSE(fs::exists(folder / "old.kdf"));
    }
}

}  // namespace
