/*
 * Names a per-user folder and checks it before use, returning the first problem found as text, or
 * an empty string when there is none.
 */
#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/errors.h"

namespace platform {

namespace {

constexpr char kDefaultRoot[] = "/tmp";

}  // namespace

std::filesystem::path UserRuntimeFolder(std::string_view name) {
    const char* chosen = std::getenv(kRuntimeRootVariable);
    const std::filesystem::path root =
        chosen != nullptr && std::filesystem::path(chosen).is_absolute() ? chosen : kDefaultRoot;
    return root / (std::string(name) + "-" + std::to_string(::geteuid()));
}

std::string PreparePrivateFolder(const std::filesystem::path& folder) {
    // An existing entry is no failure here: the checks below decide whether it will do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return FileErrorText("create", folder, ErrorReason(errno));
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &info) != 0)
        return FileErrorText("inspect", folder, ErrorReason(errno));
    const std::string quoted = "'" + folder.string() + "'";
    if (!S_ISDIR(info.st_mode))
        return quoted + " is not a folder (a link or a file); remove it and start again";
    if (info.st_uid != ::geteuid())
        return quoted + " belongs to another user; remove it and start again";
    // One permission bit for group or others is enough: 0750 & 077 leaves 050, so the folder is
    // refused.
    if ((info.st_mode & 077) != 0)
        return quoted + " is open to other users; make it private (chmod 700)";
    return {};
}

}  // namespace platform
