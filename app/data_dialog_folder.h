#pragma once

#include <filesystem>

class DataHandlingOptions;

// The folder in which the file dialogs for data open: the folder of the data file opened last
// (lastFolder, empty before the first), else the current project's folder, the library
// folder, the data folder or the program folder, the first of them that exists. Never the
// working folder, which for a program started from a build tree is the source tree.
std::filesystem::path DataDialogFolder(const std::filesystem::path& lastFolder,
                                       const DataHandlingOptions& options);
