/*
 * Opens a file, checks it and holds its descriptor for whole-file locks. After the constructor
 * there is either a usable descriptor or -1 with an error number, and the lock methods test for -1
 * first, so they fail quietly on an unopened file.
 */
#include "remote/runtime_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace remote {

namespace {

bool Flock(int fd, int operation) {
    // A signal can interrupt a waiting flock, so EINTR repeats the call; other errors end it.
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

RuntimeFile::RuntimeFile(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        openError_ = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        // Reported for a failing fstat too, not its own errno.
        openError_ = EPERM;
        ::close(fd_);
        fd_ = -1;
    }
}

RuntimeFile::~RuntimeFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool RuntimeFile::TryExclusive() { return fd_ >= 0 && Flock(fd_, LOCK_EX | LOCK_NB); }

bool RuntimeFile::TryShared() { return fd_ >= 0 && Flock(fd_, LOCK_SH | LOCK_NB); }

bool RuntimeFile::LockExclusive() { return fd_ >= 0 && Flock(fd_, LOCK_EX); }

void RuntimeFile::Unlock() {
    if (fd_ >= 0) Flock(fd_, LOCK_UN);
}

}  // namespace remote
