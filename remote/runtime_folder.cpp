#include "remote/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace remote {

std::filesystem::path DefaultRuntimeFolder() {
    return "/tmp/kelvosoft-" + std::to_string(::geteuid());
}

std::string PrepareRuntimeFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return platform::FileErrorText("create", folder, platform::ErrorReason(errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return platform::FileErrorText("inspect", folder, platform::ErrorReason(errno));
    const std::string quoted = "'" + folder.string() + "'";
    if (!S_ISDIR(info.st_mode))
        return quoted + " is not a folder (a link or a file); remove it and start again";
    if (info.st_uid != ::geteuid())
        return quoted + " belongs to another user; remove it and start again";
    if ((info.st_mode & 077) != 0)
        return quoted + " is open to other users; make it private (chmod 700)";
    return {};
}

}  // namespace remote
