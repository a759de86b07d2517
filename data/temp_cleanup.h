#pragma once

#include <cstdint>
#include <filesystem>

class DataHandlingOptions;

// Clean-up of the temporary data files. GUI thread only.

// Deletes the files of folder (not of its subfolders) whose extension is exactly ".kdf",
// ".kds", ".kmf" or ".csv" and whose modification date lies before date (a local day count);
// returns how many were deleted. A missing folder deletes nothing; a file that cannot be
// deleted is left and not counted.
std::int32_t DeleteFilesOlderThan(const std::filesystem::path& folder, double date);

// The clean-up at exit and on request: unless Neverdelete is set, deletes the temporary files
// of TempFolder dated before the start of today (now, a local day count) minus Deletetiming
// days, plus 0.01 day. Returns how many were deleted.
std::int32_t CleanTemporaryFiles(const DataHandlingOptions& options, double now);
