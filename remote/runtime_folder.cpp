/*
 * Builds the default folder path from the platform's per-user runtime folder.
 */
#include "remote/runtime_folder.h"

#include "platform/private_folder.h"

namespace remote {

std::filesystem::path DefaultRuntimeFolder() {
    return platform::UserRuntimeFolder(platform::kRemoteControlFolderName);
}

}  // namespace remote
