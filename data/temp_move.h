#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Moving a data file into the temporary-files folder, where the clean-up at exit deletes it
// once it is old enough: "Delete" of the data explorer and "Move to tempfiles" of the file
// history. GUI thread only.

struct TempMoveResult {
    std::filesystem::path file;                      // the data file's new path
    std::optional<std::filesystem::path> companion;  // its ".csv" copy's new path, if it had one
    // Empty, or why a moved file kept its old modification date.
    std::string dateProblem;
};

// Moves file (a rename, never a copy) into tempFolder, creating the folder with its missing
// parents, together with the file of the same name and the extension ".csv" beside it when
// there is one. A name already taken in tempFolder (by either file) is never replaced: both
// take the first free suffix "_1", "_2", ... before their extensions, so they stay a pair.
// The moved files' modification time becomes now, so that the clean-up cannot delete a file
// that was only just put there.
//
// Throws platform::FileError when the file does not exist, the folder cannot be made or a
// file cannot be moved; nothing is moved then (a moved data file is put back when its
// companion fails).
TempMoveResult MoveToTempFolder(const std::filesystem::path& file,
                                const std::filesystem::path& tempFolder);
