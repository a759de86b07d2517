/*
 * Loads a whole file into memory and hands it out in consecutive pieces. A load first resets
 * position, size and bytes, so one that throws leaves an empty buffer. For a file above the
 * capacity the size is set but no bytes are kept, so Size() alone does not show that there is
 * something to read.
 */
#include "instrument/i_config_filebuffer.h"

#include <algorithm>
#include <string>

#include "platform/errors.h"
#include "platform/file_reader.h"

std::int32_t Tifilebuffer::LoadFromFile(const std::filesystem::path& name) {
    position_ = 0;
    size_ = 0;
    buffer_.clear();
    platform::FileReader reader(name);
    // One byte more than fits, so that a longer file shows itself without being read whole.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kCapacity) + 1);
    std::size_t filled = 0;
    // A read may deliver less than was asked for, so reading goes on until the buffer is full or a
    // read returns 0.
    while (filled < bytes.size()) {
        const std::size_t got = reader.Read(
            std::span<char>(reinterpret_cast<char*>(bytes.data()) + filled, bytes.size() - filled));
        if (got == 0) break;
        filled += got;
    }
    if (filled > static_cast<std::size_t>(kCapacity)) {
        const std::uint64_t stated = reader.StatedSize();
        // The stated size can be lower than what was really read, so the larger counts; the cap
        // keeps it within the signed 32-bit result.
        size_ = static_cast<std::int32_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(stated, filled), INT32_MAX));
        return size_;
    }
    bytes.resize(filled);
    buffer_ = std::move(bytes);
    size_ = static_cast<std::int32_t>(filled);
    return size_;
}

void Tifilebuffer::ReadNext(std::span<std::uint8_t> destination) {
    const std::size_t loaded = buffer_.size();
    const auto at = static_cast<std::size_t>(position_);
    // Testing the position first keeps the subtraction from wrapping below zero. A read that ends
    // exactly at the loaded size passes.
    if (at > loaded || destination.size() > loaded - at)
        throw platform::RangeError("cannot read " + std::to_string(destination.size()) +
                                   " bytes at position " + std::to_string(position_) + " of a " +
                                   std::to_string(loaded) + "-byte file buffer");
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(at), destination.size(),
                destination.begin());
    position_ += static_cast<std::int32_t>(destination.size());
}
