#pragma once

#include <filesystem>

namespace remote {

// A file of the runtime folder (the map, a lock) opened read-write for mmap and flock: created 0600
// when missing, never through a symlink, refused unless it is a regular file of this user. Closing
// it drops its lock, also when the process dies. Locks taken through two RuntimeFile objects of one
// process exclude each other as those of two processes do.
class RuntimeFile {
public:
    explicit RuntimeFile(const std::filesystem::path& path);
    ~RuntimeFile();
    RuntimeFile(const RuntimeFile&) = delete;
    RuntimeFile& operator=(const RuntimeFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // errno of the failed open or check; 0 when open.
    int OpenError() const { return openError_; }

    bool TryExclusive();
    bool TryShared();
    // Waits as long as it takes; false only when the descriptor is unusable.
    bool LockExclusive();
    void Unlock();

private:
    int fd_ = -1;
    int openError_ = 0;
};

}  // namespace remote
