#pragma once

#include <filesystem>
#include <string>

class TEnvoptionfile;

// The folder under the program folder that keeps instrument records as they stood before a
// calibration replaced their constants.
inline constexpr char kCalibrationBackupFolder[] = "calibration_backup";

// Saves the record's stored bytes as they stand to
// "calibration_backup/<serial>_<yyyymmdd>_<hhnnss>.kos" under programFolder (made when
// missing; "-2", "-3", ... added when that name is taken, so no backup is ever replaced) and
// returns the path; the file restores the record byte for byte through its LoadFromFile. now
// is a date-time value (days since 1899-12-30). Throws platform::FileError, also for an
// empty programFolder (a backup never lands in the working folder); nothing is written then.
std::filesystem::path BackupInstrumentRecord(const TEnvoptionfile& record,
                                             const std::filesystem::path& programFolder,
                                             double now);

// What the windows tell the user once a backup was kept:
// "Record backed up as '<file name>' in '<folder>'": short, and the name first, as a status
// panel cuts the end of a long text.
std::string BackupNotice(const std::filesystem::path& backup);
