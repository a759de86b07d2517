#include "graph/z_lists.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "platform/errors.h"
#include "platform/extended.h"

namespace {

constexpr std::int32_t kGrowSmallBelow = 32;
constexpr std::int32_t kGrowSmallRows = 128;
constexpr std::int32_t kGrowMargin = 32;

// Index and size arithmetic is checked: a sum or product that leaves 32 bits is the overflow
// error, not a wrapped size.
std::int32_t CheckedInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max() ||
        v < std::numeric_limits<std::int32_t>::min())
        throw platform::OverflowError();
    return static_cast<std::int32_t>(v);
}

}  // namespace

namespace zlists_detail {

void Fail(const char* message) { throw EztlistError(message); }

void FailRange() { throw platform::RangeError(); }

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
    if (!IsAssignableFrom(source)) zlists_detail::Fail("varlist: different variabletypes");
    if (&source == this) return;
    if (source.rowSize_ != rowSize_ || source.elementSize_ != elementSize_) {
        data_.clear();
        data_.shrink_to_fit();
        capacity_ = 0;
    }
    columns_ = source.columns_;
    rowSize_ = source.rowSize_;
    elementSize_ = source.elementSize_;
    count_ = source.count_;
    if (count_ > capacity_) {
        data_.assign(static_cast<std::size_t>(count_) * static_cast<std::size_t>(rowSize_), 0);
        capacity_ = count_;
    }
    if (count_ > 0)
        std::memcpy(data_.data(), source.data_.data(),
                    static_cast<std::size_t>(count_) * static_cast<std::size_t>(rowSize_));
}

void TZtBaseVariableList::DeleteFirst(std::int32_t n) {
    ++changeCount_;
    if (n < 1 || n > count_) zlists_detail::Fail("invalid deletion index");
    const std::size_t row = static_cast<std::size_t>(rowSize_);
    std::memmove(data_.data(), data_.data() + static_cast<std::size_t>(n) * row,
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
    if (r > capacity_) {
        // The source may be an element of this block, which growing frees.
        const std::vector<std::uint8_t> element(source, source + elementSize_);
        Grow(r);
        count_ = r;
        std::memcpy(data_.data() + Offset(c, r), element.data(), element.size());
        return;
    }
    if (r > count_) count_ = r;
    std::memcpy(data_.data() + Offset(c, r), source, static_cast<std::size_t>(elementSize_));
}

const std::uint8_t* TZtBaseVariableList::ElementPointer(std::int32_t c, std::int32_t r) const {
    if (r > count_ || c > columns_) zlists_detail::Fail(" varlist : reading beyond max element");
    if (r < 1 || c < 1) zlists_detail::Fail(" varlist : reading zero element");
    return data_.data() + Offset(c, r);
}

std::uint8_t* TZtBaseVariableList::RowPointer(std::int32_t r) {
    ++changeCount_;
    if (r < 1 || r > capacity_) throw platform::RangeError();
    return data_.data() + Offset(1, r);
}

const std::uint8_t* TZtBaseVariableList::RowPointer(std::int32_t r) const {
    if (r < 1 || r > capacity_) throw platform::RangeError();
    return data_.data() + Offset(1, r);
}

void TZtBaseVariableList::InsertRow(std::int32_t r, std::span<const std::uint8_t> source) {
    ++changeCount_;
    if (r < 1 || r > count_ + 1) zlists_detail::Fail("invalid insertion index");
    if (!source.empty() && source.size() < static_cast<std::size_t>(rowSize_))
        throw platform::RangeError();
    const std::int32_t newCount = CheckedInt32(std::int64_t{count_} + 1);
    const std::size_t row = static_cast<std::size_t>(rowSize_);
    // The source may be a row of this block, which growing frees and moving shifts.
    std::vector<std::uint8_t> bytes(row, 0);
    if (!source.empty()) std::memcpy(bytes.data(), source.data(), row);
    if (newCount > capacity_) Grow(newCount);
    std::uint8_t* at = data_.data() + Offset(1, r);
    std::memmove(at + row, at, static_cast<std::size_t>(count_ - r + 1) * row);
    std::memcpy(at, bytes.data(), row);
    count_ = newCount;
}

void TZtBaseVariableList::DeleteRow(std::int32_t r) {
    ++changeCount_;
    if (r < 1 || r > count_) zlists_detail::Fail("invalid deletion index");
    const std::size_t row = static_cast<std::size_t>(rowSize_);
    std::uint8_t* at = data_.data() + Offset(1, r);
    std::memmove(at, at + row, static_cast<std::size_t>(count_ - r) * row);
    --count_;
}

void TZtBaseVariableList::SetCount(std::int32_t rows) {
    ++changeCount_;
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
    std::int32_t newCapacity =
        capacity_ < kGrowSmallBelow ? kGrowSmallRows : CheckedInt32(std::int64_t{capacity_} * 2);
    if (rows > newCapacity) newCapacity = CheckedInt32(std::int64_t{rows} + kGrowMargin);
    SetCapacity(newCapacity);
}

void TZtBaseVariableList::SetCapacity(std::int32_t rows) {
    ++changeCount_;
    if (rows == capacity_) return;
    if (rows < 1) {
        data_.clear();
        data_.shrink_to_fit();
        count_ = 0;
        capacity_ = rows < 0 ? 0 : rows;
        return;
    }
    const std::int32_t bytes = CheckedInt32(std::int64_t{rows} * rowSize_);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(bytes), 0);
    if (count_ > rows) count_ = rows;
    if (count_ > 0)
        std::memcpy(block.data(), data_.data(),
                    static_cast<std::size_t>(count_) * static_cast<std::size_t>(rowSize_));
    data_ = std::move(block);
    capacity_ = rows;
}

void TZtBaseVariableList::Clear() {
    ++changeCount_;
    count_ = 0;
    cursor_ = 0;
}

std::int32_t TZtBaseVariableList::BeginAppendRow() {
    ++changeCount_;
    const std::int32_t row = CheckedInt32(std::int64_t{count_} + 1);
    if (row > capacity_) Grow(row);
    return row;
}

std::size_t TZtBaseVariableList::Offset(std::int32_t c, std::int32_t r) const {
    return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(rowSize_) +
           static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(elementSize_);
}

TZtintegerList::TZtintegerList(std::int32_t columns, std::int32_t capacity)
    : TZtBaseVariableList(columns, 4, capacity) {}

void TZtintegerList::AddRow(std::span<const std::int32_t> values) {
    const std::int32_t row = BeginAppendRow();
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(Columns()));
    for (std::size_t c = 0; c < n; ++c) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &values[c], sizeof bytes);
        WriteElement(static_cast<std::int32_t>(c + 1), row, bytes);
    }
    EndAppendRow(row);
}

bool TZtintegerList::IsAssignableFrom(const TZtBaseVariableList& source) const {
    return dynamic_cast<const TZtintegerList*>(&source) != nullptr;
}

TZtextendedList::TZtextendedList(std::int32_t columns, std::int32_t capacity)
    : TZtBaseVariableList(columns, static_cast<std::int32_t>(platform::kExtendedBytes), capacity) {}

long double TZtextendedList::Get(std::int32_t c, std::int32_t r) const {
    if (r < 1 && c >= 1 && c <= Columns()) return kBelowFirstRow;
    // The first 10 bytes of an x87 long double in memory are its stored image.
    long double v = 0.0L;
    std::memcpy(&v, ElementPointer(c, r), platform::kExtendedBytes);
    return v;
}

void TZtextendedList::Put(std::int32_t c, std::int32_t r, long double v) {
    std::uint8_t bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof(long double));
    WriteElement(c, r, bytes);
}

void TZtextendedList::AddRow(std::span<const long double> values) {
    const std::int32_t row = BeginAppendRow();
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(Columns()));
    for (std::size_t c = 0; c < n; ++c) Put(static_cast<std::int32_t>(c + 1), row, values[c]);
    EndAppendRow(row);
}

bool TZtextendedList::IsAssignableFrom(const TZtBaseVariableList& source) const {
    return dynamic_cast<const TZtextendedList*>(&source) != nullptr;
}
