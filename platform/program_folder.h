#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace platform {

// Where the program keeps its settings files: the executable's folder when the program may
// write there, otherwise ~/.local/share/KelvoSoft. Owned by the application; tests set an
// override to a temporary folder. Not thread-safe.
class ProgramFolder {
public:
    using WritableCheck = std::function<bool(const std::filesystem::path&)>;

    // The real executable folder and home folder.
    ProgramFolder();
    // Given folders; isWritable replaces the real access check when set.
    ProgramFolder(std::filesystem::path exeDir, std::filesystem::path homeDir,
                  WritableCheck isWritable = {});

    // exeDir when it is an existing folder the process may write to, otherwise
    // homeDir/.local/share/KelvoSoft, created when missing. Throws FileError when that
    // folder cannot be created.
    static std::filesystem::path Resolve(const std::filesystem::path& exeDir,
                                         const std::filesystem::path& homeDir);
    static std::filesystem::path Resolve(const std::filesystem::path& exeDir,
                                         const std::filesystem::path& homeDir,
                                         const WritableCheck& isWritable);
    // The folder of the running executable (from /proc/self/exe). Throws FileError.
    static std::filesystem::path ExecutableFolder();
    // $HOME, or the password database's home folder when HOME is unset. Throws FileError.
    static std::filesystem::path HomeFolder();
    // Existing folder and write access for this process.
    static bool IsWritableFolder(const std::filesystem::path& folder);

    // The override when set, else the resolved folder (resolved on first use, then kept).
    const std::filesystem::path& Path() const;
    void SetOverride(std::filesystem::path folder);
    // Drops the override and the resolved folder; the next Path() resolves again.
    void Reset();

private:
    std::optional<std::filesystem::path> exeDir_;   // empty: the real executable folder
    std::optional<std::filesystem::path> homeDir_;  // empty: the real home folder
    WritableCheck isWritable_;
    std::optional<std::filesystem::path> override_;
    mutable std::optional<std::filesystem::path> resolved_;
};

}  // namespace platform
