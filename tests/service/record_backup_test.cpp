/*
 * Checks that backing up an instrument record writes its stored bytes, and only those, to a new
 * file. The first test backs the same record up twice at one moment, then loads the first file
 * into another record and compares. The second checks both ways the target folder can be missing
 * and expects a file error.
 */
#include "service/record_backup.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

#include "instrument/envoptionfile.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(RecordBackup, KeepsTheRecordAsItStandsUnderANewName) {
    TempDir dir;
    TEnvoptionfile record;
    record.SetIdentity("KXA90001");
    // The product is cut to a byte, and 13 shares no factor with 256, so 256 neighbouring bytes
    // all differ and a shifted or swapped byte shows.
    for (std::size_t i = 0; i < record.StoredBytes().size(); ++i)
        record.StoredBytes()[i] = static_cast<std::uint8_t>(i * 13 + 1);
    // Both backups get this same moment, so the second must find another name instead of
    // overwriting the first.
    const double now = platform::EncodeDateTime(2026, 12, 15, 19, 5, 9, 0);

    const std::filesystem::path first = BackupInstrumentRecord(record, dir.Path(), now);
    const std::filesystem::path second = BackupInstrumentRecord(record, dir.Path(), now);
    EXPECT_EQ(first, dir / "calibration_backup" / "A90001_20261215_190509.kos");
    EXPECT_EQ(second, dir / "calibration_backup" / "A90001_20261215_190509-2.kos");

    // The backup brings every stored byte back, whatever the record became since.
    TEnvoptionfile restored;
    restored.StoredBytes()[0] ^= 0xFF;
    restored.LoadFromFile(first);
    EXPECT_TRUE(std::equal(record.StoredBytes().begin(), record.StoredBytes().end(),
                           restored.StoredBytes().begin()));
    EXPECT_EQ(platform::ReadFileBytes(first).size(), record.StoredBytes().size());
}

TEST(RecordBackup, AFolderThatCannotBeMadeWritesNothing) {
    TempDir dir;
    // A plain file takes the folder's name, so the folder cannot be created; the temporary stream
    // closes the file before the backup runs.
    std::ofstream(dir / "calibration_backup") << "a file";
    TEnvoptionfile record;
    EXPECT_THROW(BackupInstrumentRecord(record, dir.Path(), 46000), platform::FileError);
    EXPECT_EQ(platform::ReadFileBytes(dir / "calibration_backup"), "a file");
    // Without a program folder the backup would land in the working folder.
    EXPECT_THAT([&] { BackupInstrumentRecord(record, {}, 46000); },
                testing::ThrowsMessage<platform::FileError>(testing::StrEq(
                    "cannot create 'calibration_backup': the program folder is not set")));
}

}  // namespace
