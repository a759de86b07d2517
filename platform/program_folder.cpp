#include "platform/program_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace platform {

namespace {

constexpr const char* kFallbackSubfolder = ".local/share/KelvoSoft";

}  // namespace

ProgramFolder::ProgramFolder() = default;

ProgramFolder::ProgramFolder(std::filesystem::path exeDir, std::filesystem::path homeDir,
                             WritableCheck isWritable)
    : exeDir_(std::move(exeDir)),
      homeDir_(std::move(homeDir)),
      isWritable_(std::move(isWritable)) {}

std::filesystem::path ProgramFolder::Resolve(const std::filesystem::path& exeDir,
                                             const std::filesystem::path& homeDir) {
    return Resolve(exeDir, homeDir, &IsWritableFolder);
}

std::filesystem::path ProgramFolder::Resolve(const std::filesystem::path& exeDir,
                                             const std::filesystem::path& homeDir,
                                             const WritableCheck& isWritable) {
    if (isWritable ? isWritable(exeDir) : IsWritableFolder(exeDir)) return exeDir;
    const std::filesystem::path fallback = homeDir / kFallbackSubfolder;
    std::error_code error;
    std::filesystem::create_directories(fallback, error);
    if (error || !std::filesystem::is_directory(fallback))
        throw FileError("create", fallback,
                        (error ? ErrorReason(error) : std::string("it is not a folder")) +
                            " (it is the settings folder, because the program folder '" +
                            exeDir.string() + "' is not writable)");
    return fallback;
}

std::filesystem::path ProgramFolder::ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw FileError("read", "/proc/self/exe",
                        ErrorReason(error) + " (it names the program's folder)");
    return exe.parent_path();
}

std::filesystem::path ProgramFolder::HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0')
        return found->pw_dir;
    throw FileError(
        "cannot find the home folder: HOME is not set and the user has no home folder entry");
}

bool ProgramFolder::IsWritableFolder(const std::filesystem::path& folder) {
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error) &&
           access(folder.c_str(), W_OK) == 0;
}

const std::filesystem::path& ProgramFolder::Path() const {
    if (override_) return *override_;
    if (!resolved_) {
        const std::filesystem::path exeDir = exeDir_ ? *exeDir_ : ExecutableFolder();
        const bool exeWritable = isWritable_ ? isWritable_(exeDir) : IsWritableFolder(exeDir);
        // The home folder is looked up only when needed: a missing HOME must not stop a
        // program whose own folder is writable.
        resolved_ = exeWritable ? exeDir
                                : Resolve(exeDir, homeDir_ ? *homeDir_ : HomeFolder(), isWritable_);
    }
    return *resolved_;
}

void ProgramFolder::SetOverride(std::filesystem::path folder) { override_ = std::move(folder); }

void ProgramFolder::Reset() {
    override_.reset();
    resolved_.reset();
}

}  // namespace platform
