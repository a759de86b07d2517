/*
 * Opens the lock file, creating it if needed, then blocks in flock until the exclusive lock is
 * granted.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/errors.h"

namespace platform {

namespace {

int OpenLockFile(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw FileError("lock", lockFile, ErrorReason(errno));
    return fd;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile) : file_(OpenLockFile(lockFile)) {
    // A signal can end the wait with EINTR; the lock is not held then, so ask again.
    while (::flock(file_.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) throw FileError("lock", lockFile, ErrorReason(errno));
    }
}

FileLock::~FileLock() { ::flock(file_.Get(), LOCK_UN); }

}  // namespace platform
