#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kxhid {

// A fixed block used as a ring between one producer and one consumer thread. One byte always
// stays free, so a ring of size n holds at most n - 1 bytes. The producer moves only the write
// position and the consumer only the read position, each after copying, with release order;
// the other side reads it with acquire order, so Fill and Free are safe from either side
// without a lock. Clear needs both sides held off (the owner takes both locks).
class ByteRing {
public:
    explicit ByteRing(std::size_t size);

    std::size_t Size() const { return block_.size(); }
    std::size_t Fill() const;
    std::size_t Free() const { return Size() - Fill() - 1; }
    bool Empty() const { return Fill() == 0; }

    // Producer: stores all of bytes, wrapping at the end, or nothing when they do not fit.
    bool Put(std::span<const std::uint8_t> bytes);
    // Consumer: takes min(destination.size(), Fill()) bytes; returns how many.
    std::size_t Get(std::span<std::uint8_t> destination);
    void Clear();

private:
    std::vector<std::uint8_t> block_;
    std::atomic<std::size_t> read_{0};
    std::atomic<std::size_t> write_{0};
};

}  // namespace kxhid
