/*
 * Asks the system for a file's last modification time and converts its Unix seconds to a day
 * count.
 */
#include "data/file_date.h"

#include <sys/stat.h>

#include <cstdint>

#include "platform/date_time.h"

std::optional<double> FileModificationDate(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return platform::DateTimeFromUnixSeconds(static_cast<std::int64_t>(info.st_mtime));
}
