#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TD_QRobject;
class TD_QRlist;
class TD_result;

// Index records for files that carry none or whose record is not yet known: imported data
// files, method files and the files found in a data folder. GUI thread only.

// Fills result's index record for a data file without a "QR" text (project "Imported",
// operator "Unknown", identifier "9999" + path, times from the file's date, serial,
// hardware and technique from the result's sets) and puts its text form into the option
// set's "QR". The technique summary texts stay empty.
void ImportedRecord(TD_result& result, const std::filesystem::path& fileName);

// Fills record from the first three segments of the file at record.Path: from its "QR" text,
// or as ImportedRecord when it has none. ScanCount := 1 for a path ending in "kdf", else the
// result count in a data set's header (1 when 0). Throws platform::FileError (DataFileError
// for a damaged file) and what ParseQRText throws.
void ClassifyFile(TD_QRobject& record);

// Fills record for the method file at record.Path: project "Method", scan count 0,
// identifier the path, title and technique from the method. Throws platform::FileError.
void MethodFileRecord(TD_QRobject& record);

// By the exact extension of each item's path: ".kdf" scan count 1, ".kmf" 0, ".kds" through
// ClassifyFile; other items unchanged. Returns the messages of data sets that could not be
// read (those items stay as they were).
std::vector<std::string> ClassifyHistoryFiles(TD_QRlist& list);

// Append a record for every "*.kdf", "*.kds" or "*.kmf" file of folder whose path is not yet
// in list (file name order). A file that cannot be read is left out and its message
// returned, so one damaged file does not hide the rest of the folder.
std::vector<std::string> ScanFolderDataFiles(TD_QRlist& list, const std::filesystem::path& folder);
std::vector<std::string> ScanFolderDataSets(TD_QRlist& list, const std::filesystem::path& folder);
std::vector<std::string> ScanFolderMethodFiles(TD_QRlist& list,
                                               const std::filesystem::path& folder);
