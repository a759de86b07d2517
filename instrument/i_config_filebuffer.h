#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// One whole file in memory, so that an upload sends it block by block without touching the
// disk during the transfer. Created by the upload for one file. GUI thread only.
class Tifilebuffer {
public:
    static constexpr std::int32_t kCapacity = 300000;

    // Read position := 0; returns the file's size in bytes. A file above kCapacity bytes is
    // not read (the caller refuses it by the size). Throws platform::FileError "cannot open
    // '<path>': <reason>" (or "read") when the file cannot be read.
    std::int32_t LoadFromFile(const std::filesystem::path& name);
    // Copies the next destination.size() bytes into destination and advances the position.
    // Throws platform::RangeError, nothing copied, when they reach past the loaded size.
    void ReadNext(std::span<std::uint8_t> destination);

    std::int32_t Size() const { return size_; }
    std::int32_t Position() const { return position_; }

private:
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
    std::vector<std::uint8_t> buffer_;  // the loaded bytes, at most kCapacity
};
