/*
 * Writes a record's stored bytes to a new file and words the message about it; the path
 * BackupInstrumentRecord returns is the one BackupNotice expects.
 */
#include "service/record_backup.h"

#include <string>
#include <string_view>
#include <system_error>

#include "instrument/envoptionfile.h"
#include "platform/atomic_file_writer.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "service/test_records.h"

std::filesystem::path BackupInstrumentRecord(const TEnvoptionfile& record,
                                             const std::filesystem::path& programFolder,
                                             double now) {
    const std::filesystem::path folder = programFolder / kCalibrationBackupFolder;
    // An empty program folder would leave a relative path here, so this test comes before anything
    // is created.
    if (programFolder.empty())
        throw platform::FileError("create", folder, "the program folder is not set");
    // A folder that already exists leaves the error code clear and counts as success.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw platform::FileError("create", folder, platform::ErrorReason(error));
    const std::string base = FileNameSerial(record.GetSerialNumber()) + "_" +
                             platform::FormatDateTime("yyyymmdd_hhnnss", now);
    const auto stored = record.StoredBytes();
    const std::string_view bytes(reinterpret_cast<const char*>(stored.data()), stored.size());
    // The first try has no suffix, the second adds "-2"; a taken name makes the write itself
    // return false, so no separate existence test is needed.
    for (std::int64_t n = 1;; ++n) {
        const std::filesystem::path name =
            folder / (base + (n == 1 ? std::string() : "-" + platform::IntToStr(n)) + ".kos");
        if (platform::WriteFileIfAbsent(name, bytes)) return name;
    }
}

std::string BackupNotice(const std::filesystem::path& backup) {
    return "Record backed up as '" + backup.filename().string() + "' in '" +
           backup.parent_path().string() + "'";
}
