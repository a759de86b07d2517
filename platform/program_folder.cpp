/*
 * Works out the program folder from the environment and prepares it, and finds the home and
 * executable folders. ProgramFolderFromEnvironment runs the whole path: the variables' values go
 * to ChooseProgramFolder, which computes a path and calls HomeFolder through the function it is
 * given, then PrepareProgramFolder touches the disk. A folder that cannot be created or written to
 * ends in FileError.
 */
#include "platform/program_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/errors.h"

namespace platform {

namespace {

constexpr char kProgramSubfolder[] = "KelvoSoft";
// What a failed folder error adds, so that the user knows the way out.
constexpr char kChooseAnother[] =
    " (the program keeps its settings and data there; name a writable folder in "
    "KELVOSOFT_PROGRAM_FOLDER)";

// A variable set to an empty string counts as unset.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::filesystem::path DataHomeFrom(const char* xdgDataHome,
                                   const std::filesystem::path& homeFolder) {
    if (IsSet(xdgDataHome) && std::filesystem::path(xdgDataHome).is_absolute()) return xdgDataHome;
    return homeFolder / ".local" / "share";
}

std::filesystem::path ChooseProgramFolder(
    const char* chosenFolder, const char* xdgDataHome,
    const std::function<std::filesystem::path()>& homeFolder) {
    if (IsSet(chosenFolder)) {
        // A failure to make the path absolute lands in error instead of being thrown; the folder
        // is then used as given.
        std::error_code error;
        std::filesystem::path chosen = std::filesystem::absolute(chosenFolder, error);
        return error ? std::filesystem::path(chosenFolder) : chosen;
    }
    // Repeats DataHomeFrom's own test, so the empty path passed when no home is needed is never
    // used; the two must change together.
    const bool homeNeeded =
        !IsSet(xdgDataHome) || !std::filesystem::path(xdgDataHome).is_absolute();
    return DataHomeFrom(xdgDataHome, homeNeeded ? homeFolder() : std::filesystem::path()) /
           kProgramSubfolder;
}

void PrepareProgramFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileError("create", folder, ErrorReason(error) + kChooseAnother);
    if (access(folder.c_str(), W_OK) != 0)
        throw FileError("write to", folder, ErrorReason(errno) + kChooseAnother);
}

std::filesystem::path ProgramFolderFromEnvironment() {
    const std::filesystem::path folder = ChooseProgramFolder(
        std::getenv(kProgramFolderVariable), std::getenv("XDG_DATA_HOME"), &HomeFolder);
    PrepareProgramFolder(folder);
    return folder;
}

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw FileError("read", "/proc/self/exe",
                        ErrorReason(error) + " (it names the program's folder)");
    return exe.parent_path();
}

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); IsSet(home)) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it states no size; 16384 bytes serve then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found null, so both are tested. pw_dir points into
    // buffer, and the returned path copies it before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0')
        return found->pw_dir;
    throw FileError(
        "cannot find the home folder: HOME is not set and the user has no home folder entry");
}

}  // namespace platform
