#pragma once

#include <cstdint>
#include <filesystem>

// The highest scan sequence number held below dataFolder (the folder of the libraries): the
// numbers of the records in its index files "files.idx" and the four-digit numbers in front of
// its data file and data set names (the sequence number mod 10000). 0 when it holds none.
// Folders and files that cannot be read are passed. For a counter that was lost, so that the
// numbers handed out next are none the library already holds.
std::int32_t HighestSequenceNumber(const std::filesystem::path& dataFolder);
