#pragma once

#include <filesystem>

namespace remote {

// The one folder per user where the status map, its locks and the servers' sockets live:
// "kelvosoft-<effective uid>" under the runtime root (platform/private_folder.h), whatever
// the desktop's runtime folder is; platform::PreparePrivateFolder checks it.
std::filesystem::path DefaultRuntimeFolder();

}  // namespace remote
