#pragma once

#include <filesystem>

#include "platform/descriptor.h"

namespace platform {

// An exclusive lock that programs on one folder take around a read-merge-write of a shared
// file, held from construction to destruction. The lock lives on a file of its own (the
// shared file is replaced by a rename, which a lock on it would not survive); that file is
// created when missing and stays. Waits until the lock is free; a lock of a process that died
// is freed by the system. Throws FileError "cannot lock '<path>': <reason>".
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    Descriptor file_;
};

}  // namespace platform
