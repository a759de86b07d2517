#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TD_QRlist;

// Keeping a data folder's index "files.idx" complete for the data explorer. GUI thread only.

// The name of a damaged index once it is set aside.
inline constexpr char kDamagedIndexFileName[] = "files.idx.damaged";

// "Exploring project <folder's last name> : indexing, please wait".
std::string IndexingCaption(const std::filesystem::path& folder);
// "Exploring project <folder's last name> : <count> files".
std::string IndexedCaption(const std::filesystem::path& folder, std::int32_t count);

// Fills files with the index of folder: the records of folder/"files.idx" whose files still
// exist, then a record for every data file, data set and method file of the folder it does not
// list yet (in that order, each kind by file name), read from the file. When files then holds
// a record, the index is written back. Every record comes back parsed, its ScanCount (and the
// count in its text) 1 for a data file, 0 for a method file and the result count in a data
// set's header, whatever a stale index said.
//
// Returns the messages to show, leaving nothing stored behind: an index that cannot be read is
// renamed to "files.idx.damaged" (a free numbered name when that is taken) and the folder is
// indexed from its files; when it cannot be renamed it is left alone and not rewritten. A file
// that cannot be read is left out of the list, and a failed write of the index is reported.
std::vector<std::string> IndexFolder(TD_QRlist& files, const std::filesystem::path& folder);
