/*
 * Opens a file and hands out its bytes in sequence through one descriptor, whose position carries
 * the progress between reads.
 */
#include "platform/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace platform {

namespace {

int OpenForReading(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError("open", path, ErrorReason(errno));
    return fd;
}

}  // namespace

FileReader::FileReader(const std::filesystem::path& path)
    : path_(path), file_(OpenForReading(path)) {}

std::uint64_t FileReader::StatedSize() const {
    struct stat status {};
    // A failed fstat also gives 0: the size is a hint, so it is no reason to throw.
    if (::fstat(file_.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t FileReader::Read(std::span<char> buffer) {
    for (;;) {
        const ssize_t n = ::read(file_.Get(), buffer.data(), buffer.size());
        // A count of 0 is returned too; an interrupted read is simply repeated.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw FileError("read", path_, ErrorReason(errno));
    }
}

}  // namespace platform
