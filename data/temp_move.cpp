#include "data/temp_move.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/errors.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCompanionExtension[] = ".csv";

// Renames without ever replacing: 0 on success, else the errno (EEXIST when to is taken).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    return errno;
}

// Empty when the modification time is now, else the reason.
std::string TouchNow(const fs::path& path) {
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0) return {};
    return platform::FileErrorText("date", path, platform::ErrorReason(errno));
}

std::string SuffixedStem(const fs::path& file, int number) {
    std::string stem = file.stem().string();
    if (number > 0) stem += "_" + platform::IntToStr(number);
    return stem;
}

void Touch(TempMoveResult& result) {
    result.dateProblem = TouchNow(result.file);
    if (result.companion && result.dateProblem.empty())
        result.dateProblem = TouchNow(*result.companion);
}

}  // namespace

TempMoveResult MoveToTempFolder(const fs::path& file, const fs::path& tempFolder) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        throw platform::FileError("move", file, platform::ErrorReason(ec ? ec.value() : ENOENT));
    fs::create_directories(tempFolder, ec);
    if (ec) throw platform::FileError("create", tempFolder, platform::ErrorReason(ec));

    fs::path companion = file;
    companion.replace_extension(kCompanionExtension);
    const bool hasCompanion = companion != file && fs::is_regular_file(companion, ec);

    TempMoveResult result;
    if (fs::equivalent(file.parent_path(), tempFolder, ec)) {
        // Already there: only the date, so that the clean-up keeps it a while longer.
        result.file = file;
        if (hasCompanion) result.companion = companion;
        Touch(result);
        return result;
    }

    const std::string extension = file.extension().string();
    for (int number = 0;; ++number) {
        const std::string stem = SuffixedStem(file, number);
        const fs::path target = tempFolder / (stem + extension);
        const fs::path companionTarget = tempFolder / (stem + kCompanionExtension);
        // The ".csv" name must be free too, even for a file without one, so that no older
        // ".csv" in the folder looks like this file's copy.
        if (fs::exists(companionTarget, ec)) continue;
        const int error = RenameNoReplace(file, target);
        if (error == EEXIST) continue;
        if (error != 0) throw platform::FileError("move", file, platform::ErrorReason(error));
        result.file = target;
        if (hasCompanion) {
            const int companionError = RenameNoReplace(companion, companionTarget);
            if (companionError != 0) {
                // Put the data file back rather than split the pair.
                if (RenameNoReplace(target, file) != 0)
                    throw platform::FileError(
                        platform::FileErrorText("move", companion,
                                                platform::ErrorReason(companionError)) +
                        "; its data file is now '" + target.string() + "'");
                if (companionError == EEXIST) continue;
                throw platform::FileError("move", companion, platform::ErrorReason(companionError));
            }
            result.companion = companionTarget;
        }
        Touch(result);
        return result;
    }
}
