#pragma once

#include <cstddef>
#include <cstdint>

namespace zlists_detail {

// The memory of a value table's rows, owned by the table.
//
// Blocks below kMappedBlockBytes live on the heap. From that size on the rows live in an
// anonymous mapping of their own that grows by remapping: the pages a grown block gains are
// zero from the kernel and are first touched by the rows written into them, so growing a large
// table neither fills nor copies its rows (a curve of a week-long run would otherwise be filled
// with zeros once per doubling and faulted in by the fill). In a mapped block the bytes from
// Size() to the end of its last page are kept zero, so that those pages can be handed out again
// as zero rows.
//
// Every failure to get memory throws std::bad_alloc and leaves the block as it was. GUI thread
// only, like its table.
class RowBlock {
public:
    static constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;

    RowBlock() = default;
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    // The source is left empty.
    RowBlock(RowBlock&& other) noexcept;
    RowBlock& operator=(RowBlock&& other) noexcept;
    ~RowBlock();

    // Null for an empty block.
    std::uint8_t* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }
    // Whether the bytes live in a mapping of their own (a block of kMappedBlockBytes or more).
    bool IsMapped() const noexcept { return mappedBytes_ != 0; }

    // Resizes the block to `bytes` bytes. The first `keep` bytes are kept (keep is at most the
    // old and the new size); every byte from `keep` on reads as zero afterwards. 0 bytes frees
    // the block.
    void Resize(std::size_t bytes, std::size_t keep);
    // Replaces the block by one of `bytes` bytes whose content is unspecified: for a caller that
    // overwrites every byte it reads. Nothing is copied.
    void Replace(std::size_t bytes);
    void Free() noexcept;

private:
    // Zeros bytes from..to-1 of a mapped block; whole pages are handed back to the kernel
    // instead of written.
    void ZeroMapped(std::size_t from, std::size_t to) noexcept;
    void Swap(RowBlock& other) noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mappedBytes_ = 0;  // length of the mapping, a whole number of pages; 0 on the heap
};

}  // namespace zlists_detail
