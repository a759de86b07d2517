/*
 * Tries the candidate folders in order of preference and returns the first that is a directory.
 */
#include "app/data_dialog_folder.h"

#include <system_error>

#include "data/datahandoptions.h"

std::filesystem::path DataDialogFolder(const std::filesystem::path& lastFolder,
                                       const DataHandlingOptions& options) {
    for (const std::filesystem::path& folder :
         {lastFolder, options.ProjectFolder(), options.LibraryFolder(), options.DataFolder()}) {
        // With an error_code the check yields false for an unreadable path instead of throwing.
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
    }
    return options.ProgramFolder();
}
