#include "graph/z_lists_row_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Zero ranges at least this long give their whole pages back to the kernel rather than write
// them: cheaper, and a shrunk table's dead rows stop holding memory.
constexpr std::size_t kReleaseAtLeast = std::size_t{64} << 10;

std::size_t PageBytes() {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t RoundUpToPage(std::size_t bytes) {
    const std::size_t page = PageBytes();
    return (bytes + page - 1) / page * page;
}

// Large blocks ask for huge pages: a growing curve then takes one page fault per 2 MiB instead
// of one per 4 KiB, which is most of what appending to it costs. The advice is left out below
// this size, where the unused part of the last huge page would weigh too much.
constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20;

// Only advice: a system without huge pages serves the block with small ones.
void AdviseHugePages(void* block, std::size_t bytes) noexcept {
    if (bytes >= kHugePagesFrom) (void)::madvise(block, bytes, MADV_HUGEPAGE);
}

std::uint8_t* MapZeroPages(std::size_t bytes) {
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    AdviseHugePages(block, bytes);
    return static_cast<std::uint8_t*>(block);
}

void Unmap(std::uint8_t* block, std::size_t bytes) noexcept {
    if (block != nullptr) ::munmap(block, bytes);
}

std::uint8_t* AllocateHeap(std::size_t bytes) {
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

namespace zlists_detail {

RowBlock::RowBlock(RowBlock&& other) noexcept { Swap(other); }

RowBlock& RowBlock::operator=(RowBlock&& other) noexcept {
    RowBlock taken(std::move(other));
    Swap(taken);
    return *this;
}

RowBlock::~RowBlock() { Free(); }

void RowBlock::Resize(std::size_t bytes, std::size_t keep) {
    if (bytes == 0) {
        Free();
        return;
    }
    if (bytes >= kMappedBlockBytes) {
        const std::size_t mapped = RoundUpToPage(bytes);
        if (!IsMapped()) {
            std::uint8_t* block = MapZeroPages(mapped);
            if (keep > 0) std::memcpy(block, data_, keep);
            std::free(data_);
            data_ = block;
            size_ = bytes;
            mappedBytes_ = mapped;
            return;
        }
        if (mapped != mappedBytes_) {
            // Shrinking stays in place; growing may move the pages, never copies them.
            void* block = ::mremap(data_, mappedBytes_, mapped, MREMAP_MAYMOVE);
            if (block == MAP_FAILED) {
                if (mapped > mappedBytes_) throw std::bad_alloc();
                // A shrink that was refused keeps the longer mapping, which serves as well.
            } else {
                data_ = static_cast<std::uint8_t*>(block);
                if (mapped > mappedBytes_) AdviseHugePages(block, mapped);
                mappedBytes_ = mapped;
            }
        }
        // Beyond the old size the pages are zero already (kept zero, or new from the kernel);
        // a shrink must also clear its old rows up to the end of the last page it keeps.
        const std::size_t dirtyEnd = std::min(size_, mappedBytes_);
        if (keep < dirtyEnd) ZeroMapped(keep, dirtyEnd);
        size_ = bytes;
        return;
    }
    std::uint8_t* block = nullptr;
    if (IsMapped()) {
        block = AllocateHeap(bytes);
        std::memcpy(block, data_, keep);
        Unmap(data_, mappedBytes_);
        mappedBytes_ = 0;
    } else if (keep * 2 >= size_) {
        // Mostly kept bytes: realloc carries them over, often without copying at all.
        block = static_cast<std::uint8_t*>(std::realloc(data_, bytes));
        if (block == nullptr) throw std::bad_alloc();
    } else {
        // Mostly dead bytes: copying only the kept ones is cheaper than carrying them all.
        block = AllocateHeap(bytes);
        if (keep > 0) std::memcpy(block, data_, keep);
        std::free(data_);
    }
    std::memset(block + keep, 0, bytes - keep);
    data_ = block;
    size_ = bytes;
}

void RowBlock::Replace(std::size_t bytes) {
    if (bytes == 0) {
        Free();
        return;
    }
    RowBlock fresh;
    if (bytes >= kMappedBlockBytes) {
        fresh.mappedBytes_ = RoundUpToPage(bytes);
        fresh.data_ = MapZeroPages(fresh.mappedBytes_);
    } else {
        fresh.data_ = AllocateHeap(bytes);
    }
    fresh.size_ = bytes;
    Swap(fresh);
}

void RowBlock::Free() noexcept {
    if (IsMapped())
        Unmap(data_, mappedBytes_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mappedBytes_ = 0;
}

void RowBlock::ZeroMapped(std::size_t from, std::size_t to) noexcept {
    const std::size_t page = PageBytes();
    const std::size_t firstPage = RoundUpToPage(from);
    const std::size_t endPage = to / page * page;
    if (to - from >= kReleaseAtLeast && firstPage < endPage &&
        ::madvise(data_ + firstPage, endPage - firstPage, MADV_DONTNEED) == 0) {
        // A private anonymous page given back reads as zeros when it is next touched.
        std::memset(data_ + from, 0, firstPage - from);
        std::memset(data_ + endPage, 0, to - endPage);
        return;
    }
    std::memset(data_ + from, 0, to - from);
}

void RowBlock::Swap(RowBlock& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mappedBytes_, other.mappedBytes_);
}

}  // namespace zlists_detail
