/*
 * Stores rows of fixed-size elements in one growable block and adds typed tables of integers and
 * 10-byte floats on top. Writes and inserts check their position, enlarge the block through Grow
 * and SetCapacity when it is full, and then move bytes; the row count must stay within the
 * capacity. Growing may move the block, so row addresses taken earlier must not be used after it,
 * and sources inside the block get special care. The modifying calls raise the change counters
 * before their checks, so a refused call also makes caches look stale.
 */
#include "graph/z_lists.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "platform/errors.h"
#include "platform/extended.h"

namespace {

constexpr std::int32_t kGrowSmallBelow = 32;
constexpr std::int32_t kGrowSmallRows = 128;
constexpr std::int32_t kGrowMargin = 32;
// Rows up to this size are copied through the stack when they must be taken before the block
// changes (a curve row is 30 bytes).
constexpr std::size_t kShortRowBytes = 256;

// Index and size arithmetic is checked: a sum or product that leaves 32 bits is the overflow
// error, not a wrapped size.
std::int32_t CheckedInt32(std::int64_t v) {
    // Callers widen an operand to 64 bits first. 65536 columns of 65536 bytes make 4294967296,
    // which is refused here; in 32 bits it would wrap to 0.
    if (v > std::numeric_limits<std::int32_t>::max() ||
        v < std::numeric_limits<std::int32_t>::min())
        throw platform::OverflowError();
    return static_cast<std::int32_t>(v);
}

}  // namespace

namespace zlists_detail {

void Fail(const char* message) { throw EztlistError(message); }

void FailRange() { throw platform::RangeError(); }

// Only the uniqueness of each number matters, so relaxed order is enough. The first table starts
// at 2^40, the second at 2 * 2^40.
std::uint64_t NewChangeBase() {
    static std::atomic<std::uint64_t> tables{0};
    return (tables.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
}

}  // namespace zlists_detail

TZtBaseVariableList::TZtBaseVariableList(std::int32_t columns, std::int32_t elementSize,
                                         std::int32_t capacity)
    : columns_(columns), elementSize_(elementSize) {
    if (columns < 1 || elementSize < 1) throw platform::RangeError();
    rowSize_ = CheckedInt32(std::int64_t{columns} * elementSize);
    SetCapacity(capacity);
}

bool TZtBaseVariableList::IsAssignableFrom(const TZtBaseVariableList&) const { return true; }

void TZtBaseVariableList::Assign(const TZtBaseVariableList& source) {
    ++changeCount_;
    ++rewriteCount_;
    if (!IsAssignableFrom(source)) zlists_detail::Fail("varlist: different variabletypes");
    if (&source == this) return;
    const bool sameShape = source.rowSize_ == rowSize_ && source.elementSize_ == elementSize_;
    // capacity_ counts rows of the old size, so a changed shape needs a new block even when the
    // count would fit. With the same shape a shorter source reuses the block, and old bytes remain
    // beyond its rows.
    if (!sameShape || source.count_ > capacity_) {
        // Exactly the source's rows, all of them overwritten next, so not zero-filled. The block
        // is replaced before anything else changes, so a table that gets no memory stays whole.
        block_.Replace(static_cast<std::size_t>(source.count_) *
                       static_cast<std::size_t>(source.rowSize_));
        capacity_ = source.count_;
    }
    columns_ = source.columns_;
    rowSize_ = source.rowSize_;
    elementSize_ = source.elementSize_;
    count_ = source.count_;
    if (count_ > 0)
        std::memcpy(block_.Data(), source.block_.Data(),
                    static_cast<std::size_t>(count_) * static_cast<std::size_t>(rowSize_));
}

// With 5 rows and n = 2, rows 3 to 5 move onto 1 to 3. The ranges overlap, hence memmove. Capacity
// and cursor stay as they were.
void TZtBaseVariableList::DeleteFirst(std::int32_t n) {
    ++changeCount_;
    ++rewriteCount_;
    if (n < 1 || n > count_) zlists_detail::Fail("invalid deletion index");
    const std::size_t row = static_cast<std::size_t>(rowSize_);
    std::memmove(block_.Data(), block_.Data() + static_cast<std::size_t>(n) * row,
                 static_cast<std::size_t>(count_ - n) * row);
    count_ -= n;
}

void TZtBaseVariableList::CheckWrite(std::int32_t c, std::int32_t r) const {
    // Checked before the block grows, so a rejected write changes nothing; a column beyond the
    // row would otherwise land in the next row or past the block.
    if (c < 1 || c > columns_ || r < 1) zlists_detail::Fail("varlist : writing");
}

void TZtBaseVariableList::WriteElement(std::int32_t c, std::int32_t r, const std::uint8_t* source) {
    ++changeCount_;
    CheckWrite(c, r);
    if (r < count_) ++rewriteCount_;
    if (r > capacity_) {
        // The source may be an element of this block, which growing moves.
        const std::ptrdiff_t inBlock = OffsetInBlock(source);
        Grow(r);
        if (inBlock >= 0) source = block_.Data() + inBlock;
    }
    // Writing row 10 of a 3-row table makes the count 10; rows 4 to 9 hold whatever the block had
    // there.
    if (r > count_) count_ = r;
    // memmove: the source may be this very element.
    std::memmove(block_.Data() + Offset(c, r), source, static_cast<std::size_t>(elementSize_));
}

const std::uint8_t* TZtBaseVariableList::ElementPointer(std::int32_t c, std::int32_t r) const {
    if (r > count_ || c > columns_) zlists_detail::Fail(" varlist : reading beyond max element");
    if (r < 1 || c < 1) zlists_detail::Fail(" varlist : reading zero element");
    return block_.Data() + Offset(c, r);
}

// The counters rise when the address is taken, not when it is written through, so a caller that
// keeps it must fetch it again for later writes to be noticed. Rows above the count are reachable,
// but writing there does not raise the count.
std::uint8_t* TZtBaseVariableList::RowPointer(std::int32_t r) {
    ++changeCount_;
    ++rewriteCount_;
    if (r < 1 || r > capacity_) throw platform::RangeError();
    return block_.Data() + Offset(1, r);
}

const std::uint8_t* TZtBaseVariableList::RowPointer(std::int32_t r) const {
    if (r < 1 || r > capacity_) throw platform::RangeError();
    return block_.Data() + Offset(1, r);
}

void TZtBaseVariableList::InsertRow(std::int32_t r, std::span<const std::uint8_t> source) {
    ++changeCount_;
    // Inserting at count_ + 1 only appends, which leaves the existing rows as they were.
    if (r <= count_) ++rewriteCount_;
    if (r < 1 || r > count_ + 1) zlists_detail::Fail("invalid insertion index");
    if (!source.empty() && source.size() < static_cast<std::size_t>(rowSize_))
        throw platform::RangeError();
    const std::int32_t newCount = CheckedInt32(std::int64_t{count_} + 1);
    const std::size_t row = static_cast<std::size_t>(rowSize_);
    // A source inside this block is moved by growing and shifting, so its bytes are taken
    // first; a short row needs no heap for that.
    const bool fromBlock = !source.empty() && OffsetInBlock(source.data()) >= 0;
    std::uint8_t shortRow[kShortRowBytes];
    std::vector<std::uint8_t> longRow;
    const std::uint8_t* from = source.data();
    if (fromBlock) {
        std::uint8_t* copy = shortRow;
        if (row > sizeof shortRow) {
            longRow.resize(row);
            copy = longRow.data();
        }
        std::memcpy(copy, from, row);
        from = copy;
    }
    if (newCount > capacity_) Grow(newCount);
    std::uint8_t* at = block_.Data() + Offset(1, r);
    std::memmove(at + row, at, static_cast<std::size_t>(count_ - r + 1) * row);
    if (source.empty()) {
        std::memset(at, 0, row);
    } else {
        std::memcpy(at, from, row);
    }
    // Raised last because Grow keeps count_ rows of the old block, which has no row newCount yet.
    count_ = newCount;
}

void TZtBaseVariableList::DeleteRow(std::int32_t r) {
    ++changeCount_;
    ++rewriteCount_;
    if (r < 1 || r > count_) zlists_detail::Fail("invalid deletion index");
    const std::size_t row = static_cast<std::size_t>(rowSize_);
    std::uint8_t* at = block_.Data() + Offset(1, r);
    std::memmove(at, at + row, static_cast<std::size_t>(count_ - r) * row);
    --count_;
}

// Lowering keeps the bytes: going from 10 to 4 and back to 10 brings rows 5 to 10 back, unless
// SetCapacity resized the block in between and zeroed them.
void TZtBaseVariableList::SetCount(std::int32_t rows) {
    ++changeCount_;
    if (rows < count_) ++rewriteCount_;
    if (rows < 0) throw platform::RangeError();
    if (rows > capacity_) SetCapacity(rows);
    count_ = rows;
}

void TZtBaseVariableList::EnsureCapacity(std::int32_t rows) {
    ++changeCount_;
    if (rows > capacity_) SetCapacity(rows);
}

void TZtBaseVariableList::Grow(std::int32_t rows) {
    ++changeCount_;
    // From 0 rows the step is to 128, from 40 to 80. A request for row 200 at capacity 40 exceeds
    // 80 and gets 232.
    std::int32_t newCapacity =
        capacity_ < kGrowSmallBelow ? kGrowSmallRows : CheckedInt32(std::int64_t{capacity_} * 2);
    if (rows > newCapacity) newCapacity = CheckedInt32(std::int64_t{rows} + kGrowMargin);
    SetCapacity(newCapacity);
}

void TZtBaseVariableList::SetCapacity(std::int32_t rows) {
    ++changeCount_;
    if (rows < count_) ++rewriteCount_;
    if (rows == capacity_) return;
    if (rows < 1) {
        block_.Free();
        count_ = 0;
        capacity_ = rows < 0 ? 0 : rows;
        return;
    }
    const auto bytes = static_cast<std::size_t>(CheckedInt32(std::int64_t{rows} * rowSize_));
    const std::int32_t kept = std::min(count_, rows);
    // Rows beyond the count read as zeros, whether the old block had them or not.
    block_.Resize(bytes, static_cast<std::size_t>(kept) * static_cast<std::size_t>(rowSize_));
    // Set only after Resize has returned, so a failed allocation leaves both values as they were.
    count_ = kept;
    capacity_ = rows;
}

void TZtBaseVariableList::Clear() {
    ++changeCount_;
    ++rewriteCount_;
    count_ = 0;
    cursor_ = 0;
}

std::int32_t TZtBaseVariableList::BeginAppendRow() {
    ++changeCount_;
    const std::int32_t row = CheckedInt32(std::int64_t{count_} + 1);
    if (row > capacity_) Grow(row);
    return row;
}

std::ptrdiff_t TZtBaseVariableList::OffsetInBlock(const std::uint8_t* p) const noexcept {
    // Compared as addresses: p usually belongs to another object entirely.
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const auto first = reinterpret_cast<std::uintptr_t>(block_.Data());
    const std::size_t size =
        static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(rowSize_);
    // The address < first test must precede the subtraction, which is unsigned and would wrap. The
    // whole capacity counts as inside, spare rows included.
    if (block_.Data() == nullptr || address < first || address - first >= size) return -1;
    return static_cast<std::ptrdiff_t>(address - first);
}

TZtintegerList::TZtintegerList(std::int32_t columns, std::int32_t capacity)
    : TZtBaseVariableList(columns, 4, capacity) {}

// Surplus values are ignored: 5 values for 3 columns store 3. The values must not lie in this
// table, since BeginAppendRow may move the block before they are read.
void TZtintegerList::AddRow(std::span<const std::int32_t> values) {
    const std::int32_t row = BeginAppendRow();
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(Columns()));
    for (std::size_t c = 0; c < n; ++c)
        std::memcpy(ElementAt(static_cast<std::int32_t>(c + 1), row), &values[c], 4);
    EndAppendRow(row);
}

bool TZtintegerList::IsAssignableFrom(const TZtBaseVariableList& source) const {
    // An equal element size is not enough: a plain table of 4-byte elements is refused.
    return dynamic_cast<const TZtintegerList*>(&source) != nullptr;
}

TZtextendedList::TZtextendedList(std::int32_t columns, std::int32_t capacity)
    : TZtBaseVariableList(columns, static_cast<std::int32_t>(platform::kExtendedBytes), capacity) {}

void TZtextendedList::FailGet(std::int32_t c, std::int32_t r) const {
    // Called for its exception alone; column 0 at row 0 raises the zero element error.
    ElementPointer(c, r);
    // Get takes this path only for elements ElementPointer refuses.
    throw std::logic_error("TZtextendedList::Get: element check disagrees with ElementPointer");
}

// Put comes here for positions outside the block. Row 129 of a table with capacity 128 grows it to
// 256 rows; a bad column or row throws in WriteElement before growing.
void TZtextendedList::PutChecked(std::int32_t c, std::int32_t r, long double v) {
    std::uint8_t image[platform::kExtendedBytes];
    platform::WriteExtended(v, image);
    WriteElement(c, r, image);
}

void TZtextendedList::AddRow(std::span<const long double> values) {
    const std::int32_t row = BeginAppendRow();
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(Columns()));
    // Converted one by one, since a long double in memory may take more than 10 bytes.
    for (std::size_t c = 0; c < n; ++c)
        platform::WriteExtended(values[c], ElementAt(static_cast<std::int32_t>(c + 1), row));
    EndAppendRow(row);
}

bool TZtextendedList::IsAssignableFrom(const TZtBaseVariableList& source) const {
    return dynamic_cast<const TZtextendedList*>(&source) != nullptr;
}
