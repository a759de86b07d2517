/*
 * Chooses between the executable's folder and the installed data folder by looking for the help's
 * contents page.
 */
#include "app/shipped_folder.h"

#include <system_error>

#include "app/help_topics.h"

namespace {

bool HoldsHelp(const std::filesystem::path& folder) {
    // With an error_code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(
        folder / help_topics::kFolder / help_topics::kContentsPage, error);
}

}  // namespace

std::filesystem::path ShippedFolder(const std::filesystem::path& executableFolder,
                                    const std::filesystem::path& installedRelative) {
    if (HoldsHelp(executableFolder) || installedRelative.empty()) return executableFolder;
    // Folds the path as text: /opt/bin with ../share/x gives /opt/share/x.
    const std::filesystem::path installed =
        (executableFolder / installedRelative).lexically_normal();
    return HoldsHelp(installed) ? installed : executableFolder;
}
