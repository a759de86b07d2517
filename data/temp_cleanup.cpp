#include "data/temp_cleanup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/datahandoptions.h"
#include "data/file_date.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kTemporaryExtensions = {".kdf", ".kds", ".kmf", ".csv"};
// A file dated up to this part of a day after the limit still goes.
constexpr double kDeleteMargin = 0.01;

bool IsTemporaryDataFile(const fs::path& path) {
    const std::string extension = path.extension().string();
    for (std::string_view e : kTemporaryExtensions)
        if (extension == e) return true;
    return false;
}

}  // namespace

std::int32_t DeleteFilesOlderThan(const fs::path& folder, double date) {
    std::vector<fs::path> old;
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !IsTemporaryDataFile(it->path())) continue;
        const std::optional<double> fileDate = FileModificationDate(it->path());
        if (fileDate && *fileDate < date) old.push_back(it->path());
    }
    std::int32_t deleted = 0;
    for (const fs::path& path : old) {
        std::error_code removeError;
        if (fs::remove(path, removeError)) ++deleted;
    }
    return deleted;
}

std::int32_t CleanTemporaryFiles(const DataHandlingOptions& options, double now) {
    if (options.Neverdelete()) return 0;
    // A hand-edited setting below the dialog's least would take the files of the last days, or
    // of today and those dated ahead: it counts as that least.
    const std::int32_t days = std::max(options.Deletetiming(), kDeletetimingLimits.min);
    const double limit = std::floor(now) - days + kDeleteMargin;
    return DeleteFilesOlderThan(options.TempFolder(), limit);
}
