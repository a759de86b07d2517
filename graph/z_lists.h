#pragma once

// Lists and value tables of the graph data. The rows' memory of a value table is its own job in
// z_lists_row_block.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "graph/z_lists_row_block.h"
#include "platform/extended.h"

// Misuse of a list or value table: an index outside the list, a capacity below the count,
// a write outside the block. The messages are fixed texts that callers compare.
class EztlistError : public std::runtime_error {
public:
    explicit EztlistError(const std::string& message) : std::runtime_error(message) {}
};

// The most items GetItem serves; a list grown beyond it raises on the next GetItem.
constexpr std::int32_t kObjectListItemLimit = 10000;

namespace zlists_detail {
// Throws EztlistError with the given message; kept out of line so the template stays small.
[[noreturn]] void Fail(const char* message);
// Throws platform::RangeError: a slot index outside the array's declared bounds.
[[noreturn]] void FailRange();
// First change count of a new table: each table gets its own range of 2^40 counts.
std::uint64_t NewChangeBase();
constexpr std::int32_t kMaxObjectCount = 0x7FFFFFF;
// Whether i lies in 1..n (n >= 0), in one comparison.
constexpr bool InOneBased(std::int32_t i, std::int32_t n) {
    return static_cast<std::uint32_t>(i) - 1u < static_cast<std::uint32_t>(n);
}
}  // namespace zlists_detail

// 1-based list that owns its items and creates them itself through the virtual item factory
// NewItem. Slots Count+1..Capacity hold spare items: already created, owned, not reset, and
// handed back as they are when the count rises again.
//
// Ownership: every item is owned by the list through a unique_ptr. GetItem and Items hand out
// raw views; a view stays valid until the list frees that item (SetCapacity below it, Delete,
// Clear, Reset or the list's destruction). MoveToSpare, MoveLastTo, Insert and lowering the
// count move items between slots without freeing them.
//
// The destructor frees the items directly. A descendant whose Clear does more than free items
// calls its own Clear from its own destructor (a base destructor cannot reach an override).
// GUI thread only; nothing locks.
template <class T>
class Tztbaseobjectlist {
public:
    Tztbaseobjectlist() = default;
    Tztbaseobjectlist(const Tztbaseobjectlist&) = delete;
    Tztbaseobjectlist& operator=(const Tztbaseobjectlist&) = delete;
    virtual ~Tztbaseobjectlist() = default;

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(items_.size()); }
    // Slot number for which NewItem is being called (1-based); set just before each call.
    std::int32_t CreatingIndex() const { return creatingIndex_; }

    // Item i (1-based). An i beyond Count raises the count to i first (spares come back,
    // missing items are created). Throws "list index 0 out of bounds" for i < 1, and
    // "object 1 does not exist" / "object 2 does not exist" when the count / capacity is
    // above 10000 (the count has already been raised then).
    T* GetItem(std::int32_t i) {
        if (i > count_) SetCount(i);
        if (i < 1) zlists_detail::Fail("list index 0 out of bounds");
        if (count_ > kObjectListItemLimit) zlists_detail::Fail("object 1 does not exist");
        if (Capacity() > kObjectListItemLimit) zlists_detail::Fail("object 2 does not exist");
        return items_[static_cast<std::size_t>(i - 1)].get();
    }

    // Slot i (1-based, 1..Capacity, spares included) without growing; platform::RangeError
    // outside the slots.
    T* Items(std::int32_t i) const {
        if (i < 1 || i > Capacity()) zlists_detail::FailRange();
        return items_[static_cast<std::size_t>(i - 1)].get();
    }

    // Sets the counted items; n above Capacity creates items (exactly n slots), lowering keeps
    // the items as spares. Throws "objectlist :illegal count" for n < 0 or n > 134217727.
    void SetCount(std::int32_t n) {
        if (n < 0 || n > zlists_detail::kMaxObjectCount)
            zlists_detail::Fail("objectlist :illegal count");
        if (n > Capacity()) SetCapacity(n);
        count_ = n;
    }

    void EnsureCount(std::int32_t n) {
        if (n > count_) SetCount(n);
    }

    // Resizes the slots: shrinking frees the items above n in increasing order, growing creates
    // the new slots' items in increasing order. Throws "objectlist :illegal capacity" for n below
    // the count or n >= 0x8000000. When NewItem throws, the list keeps its old slots.
    void SetCapacity(std::int32_t n) {
        if (n < count_ || n > zlists_detail::kMaxObjectCount)
            zlists_detail::Fail("objectlist :illegal capacity");
        const std::int32_t oldCapacity = Capacity();
        if (n == oldCapacity) return;
        if (n < oldCapacity) {
            for (std::int32_t s = n + 1; s <= oldCapacity; ++s)
                items_[static_cast<std::size_t>(s - 1)].reset();
            items_.resize(static_cast<std::size_t>(n));
            if (n == 0) items_.shrink_to_fit();
            return;
        }
        std::vector<std::unique_ptr<T>> created;
        created.reserve(static_cast<std::size_t>(n - oldCapacity));
        for (std::int32_t s = oldCapacity + 1; s <= n; ++s) {
            creatingIndex_ = s;
            created.push_back(NewItem());
        }
        // Lists grow an item at a time (GetItem one past the count): room for exactly n slots
        // would move every item at each step.
        if (items_.capacity() < static_cast<std::size_t>(n))
            items_.reserve(std::max(static_cast<std::size_t>(n), 2 * items_.capacity()));
        for (auto& item : created) items_.push_back(std::move(item));
    }

    // Frees every item, spares included.
    virtual void Clear() {
        SetCount(0);
        SetCapacity(0);
    }

    // Empties the list but keeps one item as a spare (created when there was none).
    virtual void Reset() {
        SetCount(0);
        SetCapacity(1);
    }

    // Opens a counted item at i (1..Count+1): the first spare or a new item moves there.
    // Throws "objectlist :invalid insertion item".
    virtual void Insert(std::int32_t i) {
        if (i < 1 || i > count_ + 1) zlists_detail::Fail("objectlist :invalid insertion item");
        SetCount(count_ + 1);
        if (i < count_) RotateLastTo(i, count_);
    }

    // Frees item i (1..Count) and every spare; afterwards Capacity equals Count.
    // Throws "objectlist :cannot delete item".
    virtual void Delete(std::int32_t i) {
        if (i < 1 || i > count_) zlists_detail::Fail("objectlist :cannot delete item");
        RotateToEnd(i, count_);
        --count_;
        SetCapacity(count_);
    }

    // Takes item i (1..Count) out of the count without freeing it: it becomes the last spare.
    // Throws "objectlist :cannot delete item".
    void MoveToSpare(std::int32_t i) {
        if (i < 1 || i > count_) zlists_detail::Fail("objectlist :cannot delete item");
        RotateToEnd(i, Capacity());
        --count_;
    }

    // Moves the last counted item to slot i (1..Count+1); the count is unchanged.
    // Throws "objectlist :invalid insertion item".
    void MoveLastTo(std::int32_t i) {
        if (i < 1 || i > count_ + 1) zlists_detail::Fail("objectlist :invalid insertion item");
        if (i < count_) RotateLastTo(i, count_);
    }

protected:
    // Returns a new item for slot CreatingIndex().
    virtual std::unique_ptr<T> NewItem() = 0;

private:
    // Slot `last` moves to slot `i`, slots i..last-1 move up one (1-based).
    void RotateLastTo(std::int32_t i, std::int32_t last) {
        auto first = items_.begin() + (i - 1);
        auto end = items_.begin() + last;
        std::rotate(first, end - 1, end);
    }
    // Slot `i` moves to slot `last`, slots i+1..last move down one (1-based).
    void RotateToEnd(std::int32_t i, std::int32_t last) {
        auto first = items_.begin() + (i - 1);
        auto end = items_.begin() + last;
        std::rotate(first, first + 1, end);
    }

    std::vector<std::unique_ptr<T>> items_;  // slots 1..Capacity at [0..Capacity-1]
    std::int32_t count_ = 0;
    std::int32_t creatingIndex_ = 0;
};

// Table of rows by columns of fixed-size elements kept in one contiguous block, so that a row
// moves with one memory move and appending row by row costs amortised constant time. Rows and
// columns are 1-based; element (c, r) lies at byte (r-1)*RowSize + (c-1)*ElementSize.
//
// Every element access is checked against 1..Columns and against the block (or the count for
// reads), so no call touches memory outside the block. Rows beyond the count that a new or
// grown block brings read as zeros. GUI thread only.
class TZtBaseVariableList {
public:
    // columns >= 1 and elementSize >= 1; capacity in rows.
    TZtBaseVariableList(std::int32_t columns, std::int32_t elementSize, std::int32_t capacity);
    TZtBaseVariableList(const TZtBaseVariableList&) = delete;
    TZtBaseVariableList& operator=(const TZtBaseVariableList&) = delete;
    virtual ~TZtBaseVariableList() = default;

    std::int32_t Capacity() const { return capacity_; }
    std::int32_t Count() const { return count_; }
    std::int32_t Columns() const { return columns_; }
    std::int32_t ElementSize() const { return elementSize_; }
    std::int32_t RowSize() const { return rowSize_; }
    // Row kept for writers at a moving position; 0 in a new or cleared table.
    std::int32_t Cursor() const { return cursor_; }
    void SetCursor(std::int32_t row) { cursor_ = row; }
    // Raised by every non-const access, RowPointer included, so a cache of the values (a
    // plot's summary of a long curve) can tell that it is stale. A table made where a freed one
    // lived starts at a count that table never reached.
    std::uint64_t ChangeCount() const { return changeCount_; }
    // Raised by every access that may change a row other than the last counted one or lower
    // the count: everything but appending rows and writing the last row or rows beyond it
    // (which completes a row column by column). While it stays, a cache of rows 1..n holds
    // for rows 1..n-1 and needs to read only row n and the rows after it. RowPointer raises it
    // whatever the row, since the row's address reaches every row. Starts where ChangeCount
    // starts, so it is never repeated by another table either.
    std::uint64_t RewriteCount() const { return rewriteCount_; }

    // Copies shape and rows from a source of this table's class or a class derived from it.
    // Throws "varlist: different variabletypes". Cursor is not copied.
    virtual void Assign(const TZtBaseVariableList& source);
    // Removes the first n rows (1..Count). Throws "invalid deletion index".
    virtual void DeleteFirst(std::int32_t n);

    // Stores one element (ElementSize bytes from source) at column c, row r, growing the block
    // and raising the count as needed. Throws "varlist : writing" for c outside 1..Columns or
    // r < 1, before anything changes. source may be an element of this table.
    void WriteElement(std::int32_t c, std::int32_t r, const std::uint8_t* source);
    // Checked read access. Throws " varlist : reading beyond max element" for r > Count or
    // c > Columns, " varlist : reading zero element" for r < 1 or c < 1.
    const std::uint8_t* ElementPointer(std::int32_t c, std::int32_t r) const;
    // Address of row r's first element; r must lie in 1..Capacity (platform::RangeError).
    std::uint8_t* RowPointer(std::int32_t r);
    const std::uint8_t* RowPointer(std::int32_t r) const;

    // Opens row r (1..Count+1) filled from source (RowSize bytes, may be a row of this table)
    // or zeros when source is empty. Throws "invalid insertion index".
    void InsertRow(std::int32_t r, std::span<const std::uint8_t> source = {});
    // Removes row r (1..Count). Throws "invalid deletion index".
    void DeleteRow(std::int32_t r);

    // Sets the count; a count above Capacity makes the block exactly that large. Rows between the
    // old and the new count keep what the block holds.
    void SetCount(std::int32_t rows);
    // Makes the block hold at least `rows` rows, exactly that many when it grows, so that
    // appending up to that count never regrows it; the rows, the count and the rewrite count
    // stay, and a smaller `rows` changes nothing. platform::OverflowError when the block would
    // exceed 2^31-1 bytes.
    void EnsureCapacity(std::int32_t rows);
    // Enlarges the capacity: 128 rows below 32, else double; rows + 32 when still too small.
    void Grow(std::int32_t rows);
    // Resizes the block to `rows` rows, keeping the first Count rows; every row beyond the
    // count reads as zeros afterwards.
    void SetCapacity(std::int32_t rows);
    // Count and Cursor to 0; the block is kept.
    void Clear();

protected:
    // Whether Assign accepts `source`: it must be of this table's class or derived from it.
    // Each table class answers for its own class (dynamic_cast to itself).
    virtual bool IsAssignableFrom(const TZtBaseVariableList& source) const;
    void CheckWrite(std::int32_t c, std::int32_t r) const;
    // Appending a row: BeginAppendRow makes room for row Count+1 and returns its number; the
    // caller writes columns 1..min(n, Columns) (the rest keep what the block holds) and then
    // EndAppendRow raises the count to it.
    std::int32_t BeginAppendRow();
    void EndAppendRow(std::int32_t row) { count_ = row; }

    // Fast paths of the typed tables: a typed access inside the table is two compares and one
    // load or store; anything else takes the checked path, which raises or grows.
    // Whether (c, r) can be read: c in 1..Columns and r in 1..Count.
    bool IsCounted(std::int32_t c, std::int32_t r) const noexcept {
        return zlists_detail::InOneBased(c, columns_) && zlists_detail::InOneBased(r, count_);
    }
    // Whether (c, r) lies in the block: c in 1..Columns and r in 1..Capacity.
    bool IsInBlock(std::int32_t c, std::int32_t r) const noexcept {
        return zlists_detail::InOneBased(c, columns_) && zlists_detail::InOneBased(r, capacity_);
    }
    // Books a write to row r: the change count rises, and the rewrite count too for a row
    // before the last; the count is raised to r.
    void MarkWritten(std::int32_t r) noexcept {
        ++changeCount_;
        if (r < count_) {
            ++rewriteCount_;
        } else {
            count_ = r;
        }
    }
    // Element (c, r) unchecked: only after IsCounted or IsInBlock said yes.
    std::uint8_t* ElementAt(std::int32_t c, std::int32_t r) const noexcept {
        return block_.Data() + Offset(c, r);
    }

private:
    std::size_t Offset(std::int32_t c, std::int32_t r) const noexcept {
        return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(rowSize_) +
               static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(elementSize_);
    }
    // Byte offset of p in the block, or -1 when p points elsewhere.
    std::ptrdiff_t OffsetInBlock(const std::uint8_t* p) const noexcept;

    zlists_detail::RowBlock block_;  // Capacity x RowSize bytes
    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
    std::int32_t columns_ = 0;
    std::int32_t elementSize_ = 0;
    std::int32_t rowSize_ = 0;
    std::int32_t cursor_ = 0;
    std::uint64_t changeCount_ = zlists_detail::NewChangeBase();
    std::uint64_t rewriteCount_ = changeCount_;
};

// Table of 32-bit signed integers.
class TZtintegerList : public TZtBaseVariableList {
public:
    TZtintegerList(std::int32_t columns, std::int32_t capacity);

    // Appends one row; values[c-1] goes to column c.
    void AddRow(std::span<const std::int32_t> values);

protected:
    bool IsAssignableFrom(const TZtBaseVariableList& source) const override;
};

// Table of 80-bit extended floats, each kept as its 10-byte x87 image.
class TZtextendedList : public TZtBaseVariableList {
public:
    static constexpr long double kBelowFirstRow = 1e-12L;

    TZtextendedList(std::int32_t columns, std::int32_t capacity);

    // Element (c, r); r < 1 answers 1e-12 without error. Throws " varlist : reading beyond max
    // element" for r > Count; a column outside 1..Columns raises as ElementPointer does.
    long double Get(std::int32_t c, std::int32_t r) const {
        if (IsCounted(c, r)) return platform::ReadExtended(ElementAt(c, r));
        if (r < 1 && zlists_detail::InOneBased(c, Columns())) return kBelowFirstRow;
        // Never returns: a call that returned would make the caller keep its x87 values in
        // memory around every Get.
        FailGet(c, r);
    }
    // Stores v at (c, r), growing the block and the count as needed. Throws "varlist : writing".
    void Put(std::int32_t c, std::int32_t r, long double v) {
        if (IsInBlock(c, r)) {
            MarkWritten(r);
            platform::WriteExtended(v, ElementAt(c, r));
            return;
        }
        PutChecked(c, r, v);
    }
    // Appends one row; values[c-1] goes to column c.
    void AddRow(std::span<const long double> values);

protected:
    bool IsAssignableFrom(const TZtBaseVariableList& source) const override;

private:
    // The rare paths of Get and Put: the errors and growing.
    // Raises ElementPointer's error for (c, r).
    [[noreturn, gnu::cold]] void FailGet(std::int32_t c, std::int32_t r) const;
    void PutChecked(std::int32_t c, std::int32_t r, long double v);
};
