#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/descriptor.h"

namespace platform {

// An unnamed file in a folder for bytes that need not stay in memory for a while (the rows of
// a curve while their place is filled anew). Having no name, it is gone when the object goes,
// and a program killed meanwhile leaves nothing behind. Every failure throws FileError
// "cannot <create|write|read> a scratch file in '<folder>': <reason>". One thread at a time.
class ScratchFile {
public:
    explicit ScratchFile(const std::filesystem::path& folder);

    // Appends the bytes.
    void Write(std::span<const std::uint8_t> bytes);
    // Fills bytes with the file's bytes from offset on; the file must hold them all.
    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

private:
    std::filesystem::path folder_;  // for messages
    Descriptor file_;
};

}  // namespace platform
