#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/descriptor.h"

namespace platform {

// A file read from its start, piece by piece, so that a large file (a long run's CSV copy)
// need not be held whole. Every failure throws FileError "cannot <open|read> '<path>':
// <reason>". One thread at a time.
class FileReader {
public:
    explicit FileReader(const std::filesystem::path& path);

    // A regular file's size; 0 for pipes and the files of /proc, which state none. Any file
    // can change while it is read, so this is a hint for the room to make, not a limit.
    std::uint64_t StatedSize() const;
    // Reads the next bytes into buffer, up to its size; 0 only at the end of the file (or for
    // an empty buffer). A read may give fewer bytes than asked for before the end.
    std::size_t Read(std::span<char> buffer);

private:
    std::filesystem::path path_;  // for messages
    Descriptor file_;
};

}  // namespace platform
