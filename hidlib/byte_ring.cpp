/*
 * Copies bytes in and out of a wrapping block in at most two pieces each; Put and Get store their
 * new position last, so the other thread never sees a position ahead of its copy.
 */
#include "hidlib/byte_ring.h"

#include <algorithm>

namespace kxhid {

// One byte stays free, so 2 is the smallest size that can hold anything.
ByteRing::ByteRing(std::size_t size) : block_(std::max<std::size_t>(size, 2)) {}

std::size_t ByteRing::Fill() const {
    const std::size_t read = read_.load(std::memory_order_acquire);
    const std::size_t write = write_.load(std::memory_order_acquire);
    // With size 8, read 6 and write 1 the fill is 8 - 5 = 3: bytes 6, 7 and 0.
    return write >= read ? write - read : Size() - (read - write);
}

bool ByteRing::Put(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > Free()) return false;
    const std::size_t write = write_.load(std::memory_order_relaxed);
    // With size 8 and write 6, five bytes split into two at 6 and three at 0; write becomes 3.
    const std::size_t first = std::min(bytes.size(), Size() - write);
    std::copy_n(bytes.begin(), first, block_.begin() + static_cast<std::ptrdiff_t>(write));
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(), block_.begin());
    write_.store((write + bytes.size()) % Size(), std::memory_order_release);
    return true;
}

std::size_t ByteRing::Get(std::span<std::uint8_t> destination) {
    const std::size_t count = std::min(destination.size(), Fill());
    const std::size_t read = read_.load(std::memory_order_relaxed);
    const std::size_t first = std::min(count, Size() - read);
    const auto from = block_.begin() + static_cast<std::ptrdiff_t>(read);
    std::copy_n(from, first, destination.begin());
    std::copy_n(block_.begin(), count - first,
                destination.begin() + static_cast<std::ptrdiff_t>(first));
    read_.store((read + count) % Size(), std::memory_order_release);
    return count;
}

void ByteRing::Clear() {
    read_.store(0, std::memory_order_release);
    write_.store(0, std::memory_order_release);
}

}  // namespace kxhid
