#include "graph/z_lists_row_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <utility>

#include "graph/z_data.h"
#include "graph/z_lists.h"
#include "tests/graph/column_test_support.h"

namespace {

using zlists_detail::RowBlock;
constexpr std::size_t kMapped = RowBlock::kMappedBlockBytes;

// Index of the first byte in [from, to) of the block that differs from `value`, or `to`.
std::size_t FirstOtherByte(const RowBlock& block, std::size_t from, std::size_t to,
                           std::uint8_t value) {
    for (std::size_t i = from; i < to; ++i)
        if (block.Data()[i] != value) return i;
    return to;
}

TEST(RowBlock, ResizeKeepsTheKeptBytesAndZerosTheRestOnEitherSideOfTheMappedSize) {
    // Before each step the whole block is written with the step's own byte, so that every byte
    // the step does not keep would show if it survived. Sizes off the page grid leave old bytes
    // in the last page of a shrunk mapping, which a later growth must not bring back.
    struct Step {
        const char* name;
        std::size_t bytes;
        std::size_t keep;
    };
    const Step steps[] = {
        {"new heap block", 1000, 0},
        {"heap grows", 5000, 1000},
        {"heap grows keeping little", 60000, 100},
        {"heap to mapping", kMapped + 100, 5000},
        {"mapping grows", 3 * kMapped + 7, kMapped + 100},
        {"mapping shrinks keeping little", 2 * kMapped + 5, 1000},
        {"shrunk mapping regrows", 3 * kMapped + 7, 2 * kMapped + 5},
        {"same pages, more bytes", 3 * kMapped + 1000, 100},
        {"mapping shrinks keeping all", kMapped + 3, kMapped + 3},
        {"mapping to heap", kMapped - 1, 200},
        {"heap to mapping keeping all", 2 * kMapped, kMapped - 1},
        {"freed", 0, 0},
        {"mapping from nothing", kMapped, 0},
    };
    RowBlock block;
    std::uint8_t fill = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ++fill;
        if (block.Size() > 0) std::memset(block.Data(), fill, block.Size());
        block.Resize(step.bytes, step.keep);
        ASSERT_EQ(block.Size(), step.bytes);
        EXPECT_EQ(block.IsMapped(), step.bytes >= kMapped);
        EXPECT_EQ(block.Data() == nullptr, step.bytes == 0);
        EXPECT_EQ(FirstOtherByte(block, 0, step.keep, fill), step.keep);
        EXPECT_EQ(FirstOtherByte(block, step.keep, step.bytes, 0), step.bytes);
    }
}

TEST(RowBlock, ReplaceAndMoveHandOverTheWholeBlock) {
    for (const std::size_t bytes : {std::size_t{64}, 2 * kMapped + 9}) {
        SCOPED_TRACE(bytes);
        RowBlock block;
        block.Resize(100, 0);
        block.Replace(bytes);
        ASSERT_EQ(block.Size(), bytes);
        EXPECT_EQ(block.IsMapped(), bytes >= kMapped);
        std::memset(block.Data(), 0x5A, bytes);

        RowBlock moved(std::move(block));
        EXPECT_EQ(block.Size(), 0u);
        EXPECT_EQ(block.Data(), nullptr);
        EXPECT_FALSE(block.IsMapped());
        ASSERT_EQ(moved.Size(), bytes);
        EXPECT_EQ(FirstOtherByte(moved, 0, bytes, 0x5A), bytes);

        RowBlock target;
        target.Resize(3 * kMapped, 0);
        target = std::move(moved);
        EXPECT_EQ(target.IsMapped(), bytes >= kMapped);
        EXPECT_EQ(FirstOtherByte(target, 0, bytes, 0x5A), bytes);
        EXPECT_EQ(moved.Data(), nullptr);
    }
}

// --- large value tables --------------------------------------------------------------------

// Rows of a curve that fill the mapped block size about `blocks` times.
std::int32_t RowsFor(double blocks) {
    return static_cast<std::int32_t>(blocks * static_cast<double>(kMapped) / 30.0);
}

// Writes (r, -r, 0.5 r) into rows 1..Capacity and leaves the count there.
void FillToCapacity(TZtextendedList& table) {
    table.SetCount(0);
    for (std::int32_t r = 1; r <= table.Capacity(); ++r) {
        const std::array<long double, 3> row = {r * 1.0L, -r * 1.0L, r * 0.5L};
        table.AddRow(row);
    }
}

// "" when rows 1..kept hold FillToCapacity's values and rows kept+1..Capacity read as zeros,
// else the first row that does not.
std::string CheckRows(TZtextendedList& table, std::int32_t kept) {
    table.SetCount(table.Capacity());
    for (std::int32_t r = 1; r <= table.Capacity(); ++r) {
        const bool isKept = r <= kept;
        if (table.Get(1, r) != (isKept ? r * 1.0L : 0.0L) ||
            table.Get(2, r) != (isKept ? -r * 1.0L : 0.0L) ||
            table.Get(3, r) != (isKept ? r * 0.5L : 0.0L))
            return "row " + std::to_string(r) + (isKept ? " lost its values" : " is not zero");
    }
    return "";
}

TEST(TZtBaseVariableList, LargeTablesShowZerosBeyondTheCountAfterEveryCapacityChange) {
    // Each step lowers the count, then sets the capacity; the rows up to the lowered count stay
    // and every other row reads as zeros, on the heap and in mapped blocks alike.
    struct Step {
        const char* name;
        std::int32_t count;
        std::int32_t capacity;
    };
    const Step steps[] = {
        {"heap grows into a mapping", RowsFor(0.5), RowsFor(1.5)},
        {"mapping grows", RowsFor(1.2), RowsFor(3.1)},
        {"mapping shrinks below the count", RowsFor(3), RowsFor(2.2)},
        {"mapping shrinks keeping few rows", 7, RowsFor(1.7)},
        {"shrunk mapping regrows", RowsFor(1.7), RowsFor(2.9)},
        {"mapping shrinks onto the heap", 100, RowsFor(0.3)},
        {"heap block regrows", RowsFor(0.2), RowsFor(0.9)},
        {"heap to mapping with every row", RowsFor(0.9), RowsFor(1.1)},
    };
    TZtextendedList table(3, 10);
    FillToCapacity(table);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        table.SetCount(std::min(step.count, table.Count()));
        const std::int32_t kept = std::min(table.Count(), step.capacity);
        table.SetCapacity(step.capacity);
        ASSERT_EQ(table.Capacity(), step.capacity);
        EXPECT_EQ(table.Count(), kept);
        EXPECT_EQ(CheckRows(table, kept), "");
        FillToCapacity(table);
    }
}

TEST(TZtLine, AssignCopiesALargeCurveIntoAnyTarget) {
    TZtLine source;
    source.SetCapacity(RowsFor(2.5));
    FillToCapacity(source);
    source.SetCount(RowsFor(2.5) - 3);
    source.Name = "cycle 2";
    const std::vector<long double> expected = graph_test::Column(source, 3);

    // Targets without a block, with a small one, with a larger mapped one (reused) and with a
    // smaller mapped one (replaced).
    for (const std::int32_t capacity : {0, 50, RowsFor(4), RowsFor(1.5)}) {
        SCOPED_TRACE(capacity);
        TZtLine target(capacity);
        FillToCapacity(target);
        target.Assign(source);
        EXPECT_EQ(target.Name, "cycle 2");
        ASSERT_EQ(target.Count(), source.Count());
        EXPECT_EQ(graph_test::Column(target, 3), expected);
        EXPECT_EQ(target.Get(1, target.Count()), source.Get(1, source.Count()));
    }

    // And back: a small curve into a mapped one.
    TZtLine small(8);
    small.Append(1, 2, 3);
    TZtLine target(RowsFor(2));
    FillToCapacity(target);
    target.Assign(small);
    EXPECT_THAT(graph_test::Column(target, 2), testing::ElementsAre(2.0L));
}

// Limits this process's address space to what it maps now plus `extra` bytes.
bool LimitAddressSpace(std::size_t extra) {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    if (!(statm >> pages)) return false;
    const rlim_t limit = pages * 4096 + extra;
    const rlimit value{limit, limit};
    return ::setrlimit(RLIMIT_AS, &value) == 0;
}

// "" when the request throws std::bad_alloc and the table keeps its rows, else what went wrong.
template <class Request>
std::string ExpectRefused(TZtextendedList& table, Request request) {
    const std::int32_t count = table.Count();
    const std::int32_t capacity = table.Capacity();
    const long double last = table.Get(1, count);
    try {
        request();
        return "the request succeeded";
    } catch (const std::bad_alloc&) {
    }
    if (table.Count() != count || table.Capacity() != capacity) return "the shape changed";
    if (table.Get(1, count) != last) return "the last row changed";
    return "";
}

TEST(TZtBaseVariableList, ARefusedCapacityRaisesOutOfMemoryAndKeepsTheTable) {
    // Run in a child process whose address space is limited, so that the kernel refuses the
    // large block whichever way it is asked for: growing a mapping, moving a heap block's rows
    // into a mapping, or a block for a copy.
    auto refuseLargeBlocks = [] {
        TZtextendedList mapped(3, RowsFor(1.5));
        FillToCapacity(mapped);
        TZtextendedList small(3, 20);
        FillToCapacity(small);
        TZtextendedList copyTarget(3, 10);
        FillToCapacity(copyTarget);
        // Mapped but never touched: rows of zeros that take no memory until copied.
        TZtextendedList copySource(3, 0);
        copySource.SetCount(RowsFor(40));
        const std::int32_t huge = 60'000'000;  // 1.8 GB of rows
        if (!LimitAddressSpace(std::size_t{16} << 20)) {
            std::fputs("cannot limit the address space\n", stderr);
            std::_Exit(2);
        }
        const std::string failures[] = {
            ExpectRefused(mapped, [&] { mapped.SetCapacity(huge); }),
            ExpectRefused(mapped, [&] { mapped.Put(1, huge, 1.0L); }),
            ExpectRefused(small, [&] { small.SetCapacity(huge); }),
            ExpectRefused(copyTarget, [&] { copyTarget.Assign(copySource); }),
        };
        for (const std::string& failure : failures) {
            if (failure.empty()) continue;
            std::fputs((failure + "\n").c_str(), stderr);
            std::_Exit(1);
        }
        // The limit leaves room for a block of ordinary size.
        mapped.SetCapacity(RowsFor(2));
        const std::string grown = CheckRows(mapped, RowsFor(1.5));
        if (!grown.empty()) std::fputs((grown + "\n").c_str(), stderr);
        std::_Exit(grown.empty() ? 0 : 3);
    };
    EXPECT_EXIT(refuseLargeBlocks(), testing::ExitedWithCode(0), "");
}

}  // namespace
