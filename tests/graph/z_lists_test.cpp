/*
 * Exercises the two growable, 1-based containers of the list module through their public calls.
 * The object list tests subclass the list so that its item factory records each creation and each
 * item logs its own death, which makes reuse, ordering and ownership visible. The table tests fill
 * rows with values that name their row and column, then read them back by column, by value or as
 * raw bytes. In both containers the count marks what is in use and the capacity what is allocated,
 * and most expectations concern what survives between the two. A randomized test finally compares
 * a table with a plain model of its ten-byte images.
 */
#include "graph/z_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/graph/column_test_support.h"

namespace {

using graph_test::Column;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

// Item that remembers the slot it was made for and reports its death to a shared log.
struct Probe {
    Probe(int slot, std::vector<int>* freed) : slot(slot), freed(freed) {}
    // The log belongs to someone else and must outlive the item, because every destruction writes
    // to it.
    ~Probe() { freed->push_back(slot); }
    int slot;
    std::string content;
    std::vector<int>* freed;
};

// Turns the list's item handling into two logs. A slot number stays with its object for life, so
// after moves the slot order shows where each original object went.
class ProbeList : public Tztbaseobjectlist<Probe> {
public:
    std::vector<int> created;  // CreatingIndex of every NewItem call
    std::vector<int> freed;    // slots of the items freed, in order
    // While set, the factory throws before it logs anything, so a failed creation leaves no trace
    // in created.
    bool failNext = false;

    // The items must go while this class's members still exist. Left to the base destructor, they
    // would be freed after the freed vector is gone and would write to a dead log.
    ~ProbeList() override { Clear(); }

    // Slots of the items 1..Capacity, spares included.
    std::vector<int> Slots() const {
        // Items reaches up to the capacity and leaves the count alone. GetItem would raise the
        // count and so change the state being inspected.
        std::vector<int> slots;
        for (std::int32_t i = 1; i <= Capacity(); ++i) slots.push_back(Items(i)->slot);
        return slots;
    }

protected:
    std::unique_ptr<Probe> NewItem() override {
        if (failNext) throw std::runtime_error("no memory for item");
        created.push_back(CreatingIndex());
        return std::make_unique<Probe>(CreatingIndex(), &freed);
    }
};

// A list of `count` counted items and `capacity` slots, items numbered 1..capacity.
void Fill(ProbeList& list, std::int32_t count, std::int32_t capacity) {
    // Setting the capacity first makes all items at once, and the count then only marks the first
    // ones as used. The creation log is emptied last, so a test sees only what its own calls
    // create. The capacity must not be below the list's present count, which SetCapacity refuses.
    list.SetCapacity(capacity);
    list.SetCount(count);
    list.created.clear();
}

TEST(Tztbaseobjectlist, GetItemBeyondCountCreatesTheMissingItems) {
    ProbeList list;
    Fill(list, 3, 3);
    // Slots 1 to 3 exist, so reaching 5 has to make 4 as well: the counted range has no holes.
    Probe* fifth = list.GetItem(5);
    EXPECT_THAT(list.created, ElementsAre(4, 5));
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(fifth->slot, 5);
    EXPECT_EQ(list.GetItem(2)->slot, 2);
    EXPECT_TRUE(list.freed.empty());
}

TEST(Tztbaseobjectlist, MisuseRaisesFixedMessagesAndKeepsItems) {
    struct Case {
        const char* name;
        std::function<void(ProbeList&)> call;
        const char* message;
    };
    // Every list here has 3 counted items and 2 spares, so index 4 names an existing object and is
    // still refused by Delete and MoveToSpare: their bound is the count, not the capacity. Insert
    // and MoveLastTo also take count + 1 = 4, which makes 5 their first bad index. The size limit
    // 0x8000000 is the same number as 134217728.
    const Case cases[] = {
        {"GetItem(0)", [](ProbeList& l) { l.GetItem(0); }, "list index 0 out of bounds"},
        {"GetItem(-1)", [](ProbeList& l) { l.GetItem(-1); }, "list index 0 out of bounds"},
        {"SetCapacity below count", [](ProbeList& l) { l.SetCapacity(2); },
         "objectlist :illegal capacity"},
        {"SetCapacity 0x8000000", [](ProbeList& l) { l.SetCapacity(0x8000000); },
         "objectlist :illegal capacity"},
        {"SetCount(-1)", [](ProbeList& l) { l.SetCount(-1); }, "objectlist :illegal count"},
        {"SetCount(134217728)", [](ProbeList& l) { l.SetCount(134217728); },
         "objectlist :illegal count"},
        {"Delete(0)", [](ProbeList& l) { l.Delete(0); }, "objectlist :cannot delete item"},
        {"Delete(count+1)", [](ProbeList& l) { l.Delete(4); }, "objectlist :cannot delete item"},
        {"MoveToSpare(4)", [](ProbeList& l) { l.MoveToSpare(4); },
         "objectlist :cannot delete item"},
        {"Insert(0)", [](ProbeList& l) { l.Insert(0); }, "objectlist :invalid insertion item"},
        {"Insert(count+2)", [](ProbeList& l) { l.Insert(5); },
         "objectlist :invalid insertion item"},
        {"MoveLastTo(5)", [](ProbeList& l) { l.MoveLastTo(5); },
         "objectlist :invalid insertion item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case keeps one failed call from hiding damage done by another.
        ProbeList list;
        Fill(list, 3, 5);
        EXPECT_THAT([&] { c.call(list); }, ThrowsMessage<EztlistError>(StrEq(c.message)));
        EXPECT_EQ(list.Count(), 3);
        EXPECT_THAT(list.Slots(), ElementsAre(1, 2, 3, 4, 5));
        EXPECT_TRUE(list.freed.empty());
    }
}

TEST(Tztbaseobjectlist, GetItemRefusesMoreThanTenThousandItems) {
    ProbeList list;
    Fill(list, 10000, 10000);
    // The index itself is acceptable and the list grows to 10001 before the refusal, so this
    // error, unlike those of the misuse test, leaves a changed count behind.
    EXPECT_THAT([&] { list.GetItem(10001); },
                ThrowsMessage<EztlistError>(StrEq("object 1 does not exist")));
    EXPECT_EQ(list.Count(), 10001);  // raised before the check fired

    ProbeList spares;
    Fill(spares, 5, 10001);
    // Only 5 items are counted and the wanted one exists, yet the call raises: the limit applies
    // to the allocated slots, spares included.
    EXPECT_THAT([&] { spares.GetItem(1); },
                ThrowsMessage<EztlistError>(StrEq("object 2 does not exist")));
    EXPECT_EQ(spares.Count(), 5);
}

TEST(Tztbaseobjectlist, LoweringTheCountKeepsSparesWithTheirContents) {
    ProbeList list;
    Fill(list, 5, 5);
    for (std::int32_t i = 1; i <= 5; ++i) list.GetItem(i)->content = "item" + std::to_string(i);
    // The address is kept to prove that raising the count returns the very same object, not an
    // equal new one.
    Probe* third = list.GetItem(3);
    list.SetCount(2);
    EXPECT_EQ(list.Capacity(), 5);
    EXPECT_TRUE(list.freed.empty());
    list.SetCount(5);
    EXPECT_TRUE(list.created.empty());
    EXPECT_EQ(list.GetItem(3), third);
    EXPECT_EQ(list.GetItem(5)->content, "item5");
}

TEST(Tztbaseobjectlist, EnsureCountOnlyEverRaisesTheCount) {
    // The curve list reads a curve through EnsureCount: asking for a lower number must not cut
    // the counted curves, and raising it brings spares back before creating anything.
    ProbeList list;
    Fill(list, 4, 6);
    list.EnsureCount(2);
    EXPECT_EQ(list.Count(), 4);
    // From 4 counted and 6 allocated, items 5 and 6 return from the spares and only 7 has to be
    // made.
    list.EnsureCount(7);
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(list.Capacity(), 7);
    EXPECT_THAT(list.created, ElementsAre(7));
    EXPECT_THAT(list.Slots(), ElementsAre(1, 2, 3, 4, 5, 6, 7));
    EXPECT_THAT([&] { list.EnsureCount(0x8000000); },
                ThrowsMessage<EztlistError>(StrEq("objectlist :illegal count")));
    EXPECT_EQ(list.Count(), 7);
}

TEST(Tztbaseobjectlist, DeleteFreesTheItemAndEverySpare) {
    ProbeList list;
    Fill(list, 3, 8);
    // The deleted item dies first, then spares 4 to 8 in slot order. The capacity therefore drops
    // from 8 to the new count of 2, and pointers to spares do not survive a Delete.
    list.Delete(2);
    EXPECT_THAT(list.freed, ElementsAre(2, 4, 5, 6, 7, 8));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 2);
    EXPECT_THAT(list.Slots(), ElementsAre(1, 3));
}

TEST(Tztbaseobjectlist, ClearResetAndDestructionFreeItems) {
    ProbeList list;
    list.Reset();  // capacity 0: one spare is made
    EXPECT_THAT(list.created, ElementsAre(1));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 1);

    // The one item left by the first Reset is reused as slot 1, so only 2, 3 and 4 are new. The
    // second Reset frees exactly those and keeps item 1 as the single spare.
    Fill(list, 2, 4);
    list.Reset();
    EXPECT_THAT(list.freed, ElementsAre(2, 3, 4));
    EXPECT_THAT(list.Slots(), ElementsAre(1));

    list.Clear();
    EXPECT_THAT(list.freed, ElementsAre(2, 3, 4, 1));
    EXPECT_EQ(list.Capacity(), 0);

    // Declared outside the inner block so that it is still alive when the owner's destructor frees
    // the items into it.
    std::vector<int> freed;
    {
        // This subclass has no destructor of its own, so the base class alone must free the items.
        // That works here because the log is reached through a pointer to a vector outside the
        // object.
        struct Owner : Tztbaseobjectlist<Probe> {
            std::vector<int>* log;
            std::unique_ptr<Probe> NewItem() override {
                return std::make_unique<Probe>(CreatingIndex(), log);
            }
        } owner;
        owner.log = &freed;
        owner.SetCount(3);
    }
    EXPECT_THAT(freed, ElementsAre(1, 2, 3));
}

TEST(Tztbaseobjectlist, InsertUsesTheFirstSpareOrANewItem) {
    // With no spare available, Insert has to call the factory, and position 1 is valid in an empty
    // list because it equals count + 1.
    ProbeList empty;
    empty.Insert(1);
    EXPECT_THAT(empty.created, ElementsAre(1));
    EXPECT_EQ(empty.Count(), 1);

    struct Case {
        std::int32_t at;
        std::vector<int> slots;
    };
    // Object 4 is the first spare and lands at the requested position, pushing the later counted
    // items back by one. Object 5 stays a spare in every case.
    const Case cases[] = {
        {1, {4, 1, 2, 3, 5}},
        {2, {1, 4, 2, 3, 5}},
        {3, {1, 2, 4, 3, 5}},
        {4, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        ProbeList list;
        Fill(list, 3, 5);
        list.Insert(c.at);
        EXPECT_EQ(list.Count(), 4);
        EXPECT_EQ(list.Slots(), c.slots);
        EXPECT_TRUE(list.created.empty());
    }
}

TEST(Tztbaseobjectlist, MoveToSpareAndMoveLastToReuseObjects) {
    ProbeList list;
    Fill(list, 4, 6);
    // The item goes behind the existing spares, not directly after the counted ones: 2 ends up
    // after 5 and 6. The next raise of the count therefore brings back 5, not the item just
    // retired.
    list.MoveToSpare(2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_THAT(list.Slots(), ElementsAre(1, 3, 4, 5, 6, 2));

    // Raise the count to bring back a spare, then put it at the front.
    list.SetCount(4);
    // The last counted item is object 5, which the raised count has just brought in. It moves to
    // the front while 1, 3 and 4 shift back, and the spares 6 and 2 stay where they are.
    list.MoveLastTo(1);
    EXPECT_THAT(list.Slots(), ElementsAre(5, 1, 3, 4, 6, 2));
    list.MoveLastTo(5);  // Count + 1: nothing moves
    EXPECT_THAT(list.Slots(), ElementsAre(5, 1, 3, 4, 6, 2));
    EXPECT_TRUE(list.freed.empty());
    EXPECT_TRUE(list.created.empty());
}

TEST(Tztbaseobjectlist, FailingItemFactoryLeavesTheListAsItWas) {
    ProbeList list;
    Fill(list, 2, 2);
    list.failNext = true;
    // Two items are missing and the first creation already throws. The count must not have been
    // raised beforehand, or it would cover slots without objects.
    EXPECT_THROW(list.GetItem(4), std::runtime_error);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THAT(list.Slots(), ElementsAre(1, 2));
}

TEST(Tztbaseobjectlist, ItemsOutsideTheSlotsIsARangeError) {
    ProbeList list;
    Fill(list, 1, 2);
    // Slot 2 is a spare, beyond the count of 1, and is still readable: Items checks against the
    // capacity. Its errors are of another type than the list's own EztlistError.
    EXPECT_EQ(list.Items(2)->slot, 2);
    EXPECT_THROW(list.Items(0), platform::RangeError);
    EXPECT_THROW(list.Items(3), platform::RangeError);
}

// --- value tables --------------------------------------------------------------------------

// A 3-column extended table whose rows are (r, 10r, 100r).
std::unique_ptr<TZtextendedList> MakeRows(std::int32_t rows, std::int32_t capacity = 10) {
    // Each value tells its row and column, so a misplaced copy shows at once: 20 can only be
    // column 2 of row 2. Asking for more rows than the capacity makes AddRow grow the block.
    auto table = std::make_unique<TZtextendedList>(3, capacity);
    for (std::int32_t r = 1; r <= rows; ++r) {
        const std::array<long double, 3> row = {r * 1.0L, r * 10.0L, r * 100.0L};
        table->AddRow(row);
    }
    return table;
}

TEST(TZtBaseVariableList, NewTablesHaveTheirShape) {
    TZtextendedList ext(3, 7);
    // An extended element takes ten bytes in the block, less than sizeof(long double) where the
    // compiler pads it, so three columns make a row of 30.
    EXPECT_EQ(ext.ElementSize(), 10);
    EXPECT_EQ(ext.RowSize(), 30);
    EXPECT_EQ(ext.Capacity(), 7);
    EXPECT_EQ(ext.Count(), 0);
    EXPECT_EQ(ext.Cursor(), 0);
    TZtintegerList ints(2, 0);
    EXPECT_EQ(ints.ElementSize(), 4);
    EXPECT_EQ(ints.RowSize(), 8);
    EXPECT_EQ(ints.Capacity(), 0);
}

TEST(TZtBaseVariableList, PutGrowsByTheGrowthRule) {
    struct Case {
        std::int32_t capacity;
        std::int32_t row;
        std::int32_t grownCapacity;
    };
    // The growth is tried first as 128 or as double the capacity, and row + 32 is used when that
    // does not reach the row. From 100, doubling gives 200, which is too small for row 500, so the
    // result is 532.
    const Case cases[] = {
        {0, 1, 128},                        // below 32 rows: jump to 128
        {10, 1000, 1032},                   // 128 too small: row + 32
        {31, 32, 128},    {32, 33, 64},     // from 32 on: double
        {40, 41, 80},     {100, 500, 532},  // double too small: row + 32
        {10, 10, 10},                       // inside the block: no growth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " row " << c.row);
        TZtextendedList table(3, c.capacity);
        table.Put(2, c.row, 7.5L);
        EXPECT_EQ(table.Capacity(), c.grownCapacity);
        // Writing one element raises the count to its row, so the untouched rows before it become
        // counted as well.
        EXPECT_EQ(table.Count(), c.row);
        EXPECT_EQ(table.Get(2, c.row), 7.5L);
        EXPECT_EQ(table.Get(1, c.row), 0.0L);  // zero-filled block
    }
}

TEST(TZtBaseVariableList, ExtendedValuesKeepAllSixtyFourMantissaBits) {
    TZtextendedList table(1, 1);
    const long double third = 1.0L / 3.0L;
    table.Put(1, 1, third);
    EXPECT_EQ(table.Get(1, 1), third);
    // Guards the test itself: if a third survived the trip through double, the equality above
    // could not tell a table that stores doubles from one that stores the full value.
    EXPECT_NE(static_cast<long double>(static_cast<double>(third)), third);
}

TEST(TZtBaseVariableList, ReadsOutsideTheTableRaise) {
    const auto table_ = MakeRows(2);
    const TZtextendedList& table = *table_;
    // A row of zero or less with a valid column is no error for Get: it yields the fixed value
    // 1e-12.
    EXPECT_EQ(table.Get(2, 0), 1e-12L);
    EXPECT_EQ(table.Get(3, -5), 1e-12L);
    struct Case {
        std::int32_t c;
        std::int32_t r;
        const char* message;
    };
    // The column counts too: (4, 1) is refused although a flat offset would fall on the first
    // element of row 2. For (4, 0) the column error wins over the fixed value that row 0 would
    // otherwise give.
    const Case cases[] = {
        {1, 3, " varlist : reading beyond max element"},
        {4, 1, " varlist : reading beyond max element"},  // column past the row
        {0, 1, " varlist : reading zero element"},
        {4, 0, " varlist : reading beyond max element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.c << ", " << c.r << ")");
        EXPECT_THAT([&] { table.Get(c.c, c.r); }, ThrowsMessage<EztlistError>(StrEq(c.message)));
    }
    EXPECT_THAT([&] { table.ElementPointer(1, 0); },
                ThrowsMessage<EztlistError>(StrEq(" varlist : reading zero element")));
    EXPECT_THAT([&] { table.ElementPointer(1, 3); },
                ThrowsMessage<EztlistError>(StrEq(" varlist : reading beyond max element")));
}

TEST(TZtBaseVariableList, WritesOutsideTheRowRaiseAndChangeNothing) {
    struct Case {
        std::int32_t c;
        std::int32_t r;
    };
    // By flat offset, (4, 1) would hit column 1 of row 2 and (0, 2) column 3 of row 1, which is
    // why columns 1 and 3 are compared afterwards. The pair (4, 50) also needs growth, so the
    // column must be checked before the block is enlarged.
    const Case cases[] = {{4, 1}, {0, 2}, {-1, 1}, {1, 0}, {1, -3}, {4, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.c << ", " << c.r << ")");
        // The table is full, so any growth done before the refusal would show in the capacity.
        auto table_ = MakeRows(2, 2);
        TZtextendedList& table = *table_;
        EXPECT_THAT([&] { table.Put(c.c, c.r, 9.0L); },
                    ThrowsMessage<EztlistError>(StrEq("varlist : writing")));
        const std::uint8_t bytes[10] = {};
        EXPECT_THAT([&] { table.WriteElement(c.c, c.r, bytes); },
                    ThrowsMessage<EztlistError>(StrEq("varlist : writing")));
        EXPECT_EQ(table.Count(), 2);
        EXPECT_EQ(table.Capacity(), 2);
        EXPECT_THAT(Column(table, 1), ElementsAre(1.0L, 2.0L));
        EXPECT_THAT(Column(table, 3), ElementsAre(100.0L, 200.0L));
    }
}

TEST(TZtBaseVariableList, InsertAndDeleteRows) {
    auto table_ = MakeRows(4);
    TZtextendedList& table = *table_;
    table.DeleteRow(3);  // Count - 1: the last row moves into its place
    EXPECT_THAT(Column(table, 2), ElementsAre(10.0L, 20.0L, 40.0L));
    table.DeleteRow(3);  // Count: only the count drops
    EXPECT_THAT(Column(table, 2), ElementsAre(10.0L, 20.0L));

    // Without source bytes the new row is zeroed, although the memory it pushes into still holds
    // rows deleted above.
    table.InsertRow(1);
    EXPECT_THAT(Column(table, 1), ElementsAre(0.0L, 1.0L, 2.0L));
    const auto source_ = MakeRows(5);
    const TZtextendedList& source = *source_;
    // The braces give the address and byte length of one whole row, 3 columns of 10 bytes. Index 4
    // is count + 1, so this insertion appends.
    table.InsertRow(4, {source.RowPointer(5), 30});
    EXPECT_THAT(Column(table, 3), ElementsAre(0.0L, 100.0L, 200.0L, 500.0L));

    struct Case {
        const char* name;
        std::function<void(TZtextendedList&)> call;
        const char* message;
    };
    const Case cases[] = {
        {"InsertRow(0)", [](TZtextendedList& t) { t.InsertRow(0); }, "invalid insertion index"},
        {"InsertRow(count+2)", [](TZtextendedList& t) { t.InsertRow(4); },
         "invalid insertion index"},
        {"DeleteRow(0)", [](TZtextendedList& t) { t.DeleteRow(0); }, "invalid deletion index"},
        {"DeleteRow(count+1)", [](TZtextendedList& t) { t.DeleteRow(3); },
         "invalid deletion index"},
        {"DeleteFirst(0)", [](TZtextendedList& t) { t.DeleteFirst(0); }, "invalid deletion index"},
        {"DeleteFirst(count+1)", [](TZtextendedList& t) { t.DeleteFirst(3); },
         "invalid deletion index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows_ = MakeRows(2);
        TZtextendedList& rows = *rows_;
        EXPECT_THAT([&] { c.call(rows); }, ThrowsMessage<EztlistError>(StrEq(c.message)));
        EXPECT_THAT(Column(rows, 1), ElementsAre(1.0L, 2.0L));
    }
}

TEST(TZtBaseVariableList, CopiesFromItsOwnBlockTakeTheBytesBeforeAnythingMoves) {
    struct Case {
        const char* name;
        std::int32_t capacity;  // 3 rows: a capacity of 3 makes the block grow
        std::function<void(TZtextendedList&)> copy;
        std::vector<long double> column1;
    };
    // Inserting at 1 shifts the rows down first, so row 2's old place then holds row 1, and
    // copying late would give 1 instead of 2. When the block grows, the source pointer may no
    // longer be valid at all. In the last case row 4 is skipped and reads as zero.
    const Case cases[] = {
        {"row 2 inserted at 1",
         10,
         [](TZtextendedList& t) {
             t.InsertRow(1, {t.RowPointer(2), 30});
         },
         {2, 1, 2, 3}},
        {"row 2 inserted at 1, growing",
         3,
         [](TZtextendedList& t) {
             t.InsertRow(1, {t.RowPointer(2), 30});
         },
         {2, 1, 2, 3}},
        {"element (1, 2) written to row 5, growing",
         3,
         [](TZtextendedList& t) { t.WriteElement(1, 5, t.ElementPointer(1, 2)); },
         {1, 2, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = MakeRows(3, c.capacity);
        c.copy(*table);
        EXPECT_EQ(Column(*table, 1), c.column1);
    }
}

TEST(TZtBaseVariableList, DeleteFirstKeepsTheBlock) {
    auto table_ = MakeRows(5);
    TZtextendedList& table = *table_;
    // The remaining rows move to the front: old row 3 becomes row 1.
    table.DeleteFirst(2);
    EXPECT_THAT(Column(table, 1), ElementsAre(3.0L, 4.0L, 5.0L));
    table.DeleteFirst(3);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Capacity(), 10);
}

TEST(TZtBaseVariableList, CountAndCapacityKeepOnlyCountedRows) {
    auto table_ = MakeRows(4);
    TZtextendedList& table = *table_;
    table.SetCount(2);
    table.SetCount(4);  // within the block: rows 3 and 4 come back as they were
    EXPECT_THAT(Column(table, 1), ElementsAre(1.0L, 2.0L, 3.0L, 4.0L));

    table.SetCount(2);
    table.SetCapacity(20);  // a new block carries only the counted rows
    table.SetCount(4);
    EXPECT_THAT(Column(table, 1), ElementsAre(1.0L, 2.0L, 0.0L, 0.0L));

    table.SetCount(25);  // beyond the block: exactly that many rows, not Grow
    EXPECT_EQ(table.Capacity(), 25);
    // Asking for less than the present capacity does nothing, unlike SetCapacity, which shrinks
    // the block and cuts the count with it.
    table.EnsureCapacity(10);
    EXPECT_EQ(table.Capacity(), 25);
    EXPECT_EQ(table.Count(), 25);

    table.SetCapacity(3);  // cuts the count
    EXPECT_EQ(table.Count(), 3);

    table.SetCursor(2);
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Cursor(), 0);
    EXPECT_EQ(table.Capacity(), 3);
}

TEST(TZtBaseVariableList, AddRowWritesOnlyTheGivenColumns) {
    auto table_ = MakeRows(3);
    TZtextendedList& table = *table_;
    table.SetCount(1);
    // One value for three columns: the new row's other columns are left as the block has them,
    // which is the old 200 here and zero in the fresh table below.
    const std::array<long double, 1> shortRow = {-1.0L};
    table.AddRow(shortRow);  // row 2 keeps its old y and z
    EXPECT_THAT(Column(table, 1), ElementsAre(1.0L, -1.0L));
    EXPECT_THAT(Column(table, 3), ElementsAre(100.0L, 200.0L));

    TZtextendedList fresh(3, 0);
    fresh.AddRow(shortRow);
    EXPECT_EQ(fresh.Get(3, 1), 0.0L);
    const std::array<long double, 5> longRow = {1, 2, 3, 4, 5};
    fresh.AddRow(longRow);  // surplus values are not spilled into the next row
    EXPECT_EQ(fresh.Count(), 2);
    EXPECT_EQ(fresh.Get(3, 2), 3.0L);

    TZtintegerList ints(2, 0);
    const std::array<std::int32_t, 2> pair = {-7, 2147483647};
    ints.AddRow(pair);
    std::int32_t read = 0;
    std::memcpy(&read, ints.ElementPointer(2, 1), 4);
    EXPECT_EQ(read, 2147483647);
    std::memcpy(&read, ints.ElementPointer(1, 1), 4);
    EXPECT_EQ(read, -7);
}

TEST(TZtBaseVariableList, AssignCopiesShapeAndCountedRows) {
    const auto source_ = MakeRows(5);
    const TZtextendedList& source = *source_;
    TZtBaseVariableList target(2, 4, 100);  // other element size: block replaced
    target.SetCursor(7);
    // The source has room for 10 rows but only 5 are counted, and the new block is sized by the
    // count. The cursor belongs to the target and is not copied.
    target.Assign(source);
    EXPECT_EQ(target.Capacity(), 5);
    EXPECT_EQ(target.Count(), 5);
    EXPECT_EQ(target.Columns(), 3);
    EXPECT_EQ(target.ElementSize(), 10);
    EXPECT_EQ(target.Cursor(), 7);
    long double v = 0;
    // Only the ten stored bytes are copied. The value was zeroed first, so any padding behind them
    // is defined.
    std::memcpy(&v, target.ElementPointer(3, 5), 10);
    EXPECT_EQ(v, 500.0L);

    auto same_ = MakeRows(7, 50);
    TZtextendedList& same = *same_;  // same shape, larger block: block kept
    same.Assign(source);
    EXPECT_EQ(same.Capacity(), 50);
    EXPECT_EQ(same.Count(), 5);
    same.SetCount(7);  // rows beyond the count keep their bytes
    EXPECT_EQ(same.Get(2, 7), 70.0L);

    // The typed lists refuse each other's element size in both directions, whereas the untyped
    // base table above adopted it.
    TZtintegerList ints(3, 5);
    EXPECT_THAT([&] { ints.Assign(source); },
                ThrowsMessage<EztlistError>(StrEq("varlist: different variabletypes")));
    EXPECT_THAT([&] { same.Assign(ints); },
                ThrowsMessage<EztlistError>(StrEq("varlist: different variabletypes")));
    EXPECT_EQ(ints.Count(), 0);
}

using Image = std::array<std::uint8_t, 10>;

// The stored image of v by definition: the first ten bytes of the x87 value in memory.
Image ImageOf(long double v) {
    // Images are compared as bytes because values would not do: a NaN never equals itself, and -0
    // equals +0 although their bits differ.
    const auto all = std::bit_cast<std::array<std::uint8_t, sizeof(long double)>>(v);
    Image image;
    std::memcpy(image.data(), all.data(), image.size());
    return image;
}

// Values of every class a stored file can hold: normals of any exponent, denormals, zeros,
// infinities and NaNs with payloads, either sign.
long double RandomExtended(std::mt19937_64& random) {
    const std::uint64_t bits = random();
    // The remainder stops at 0x7FFE, since 0x7FFF is the exponent of infinities and NaNs. The
    // mantissa gets its top bit set because the x87 format stores the integer bit explicitly.
    std::uint16_t exponent = static_cast<std::uint16_t>(random() % 0x7FFF);
    std::uint64_t mantissa = bits | (std::uint64_t{1} << 63);
    switch (random() % 8) {
        case 0:  // denormal: no integer bit, smallest exponent
            exponent = 0;
            mantissa = bits >> 1;
            break;
        case 1:  // infinity
            exponent = 0x7FFF;
            mantissa = std::uint64_t{1} << 63;
            break;
        case 2:  // quiet NaN with a payload
            exponent = 0x7FFF;
            // The two top bits are the integer bit and the quiet bit; the 62 random bits below
            // them are the payload.
            mantissa = bits | (std::uint64_t{3} << 62);
            break;
        case 3:
            exponent = 0;
            mantissa = 0;
            break;
        default:
            break;
    }
    // Bit 15 is the sign. With exponent and mantissa zero it gives either +0 or -0, so the zero
    // case has two images.
    const auto top = static_cast<std::uint16_t>(exponent | ((random() & 1) << 15));
    std::array<std::uint8_t, sizeof(long double)> all{};
    // Little-endian x87 layout: eight mantissa bytes, then two of sign and exponent. Padding
    // beyond byte ten stays zero.
    std::memcpy(all.data(), &mantissa, 8);
    std::memcpy(all.data() + 8, &top, 2);
    return std::bit_cast<long double>(all);
}

TEST(TZtBaseVariableList, ElementAccessOnRandomRowsKeepsTheStoredImages) {
    // Random writes of every kind into a table that grows from nothing, with the count moved
    // now and then. A model of the ten-byte images says what each element holds: rows beyond
    // the count keep their bytes while the block stays and read as zeros once it changes.
    std::mt19937_64 random(20240611);
    constexpr std::int32_t kColumns = 3;
    TZtextendedList table(kColumns, 0);
    std::vector<Image> model;
    // Flat row-by-row index: (2, 5) in 3 columns is 4 * 3 + 1 = 13. Missing images are added as
    // zeros, which may move the vector, so a returned reference is good only until the next call.
    auto modelAt = [&](std::int32_t c, std::int32_t r) -> Image& {
        const auto index = static_cast<std::size_t>(r - 1) * kColumns + (c - 1);
        if (model.size() <= index) model.resize(index + kColumns, Image{});
        return model[index];
    };
    // Each element is checked as raw bytes and through Get, so a fault in storing can be told from
    // one in loading. A failed ASSERT leaves only this lambda, and the loop goes on.
    auto expectElement = [&](std::int32_t c, std::int32_t r) {
        Image stored;
        std::memcpy(stored.data(), table.ElementPointer(c, r), stored.size());
        ASSERT_EQ(stored, modelAt(c, r)) << "(" << c << ", " << r << ") in the block";
        ASSERT_EQ(ImageOf(table.Get(c, r)), modelAt(c, r)) << "(" << c << ", " << r << ") by Get";
    };
    for (int step = 0; step < 20000; ++step) {
        const std::int32_t oldCount = table.Count();
        const std::int32_t oldCapacity = table.Capacity();
        const auto c = static_cast<std::int32_t>(random() % kColumns) + 1;
        // Rows reach up to 40 past the count, so writes hit counted rows, uncounted ones within
        // the block, and rows that force growth.
        const auto r = static_cast<std::int32_t>(random() % (oldCount + 40)) + 1;
        const long double v = RandomExtended(random);
        std::vector<std::pair<std::int32_t, Image>> written;  // column and image, in row `at`
        std::int32_t at = r;
        switch (random() % 16) {
            case 0:
                // The range runs to 7 rows past the capacity, so most calls stay in the block and
                // a few enlarge it.
                table.SetCount(static_cast<std::int32_t>(random() % (oldCapacity + 8)));
                break;
            case 1:
                table.WriteElement(c, r, ImageOf(v).data());
                written.push_back({c, ImageOf(v)});
                break;
            case 2: {
                // Two values for three columns, so the model must leave column 3 of the added row
                // unchanged.
                const std::array<long double, 2> row = {v, -v};
                table.AddRow(row);
                at = oldCount + 1;
                written = {{1, ImageOf(row[0])}, {2, ImageOf(row[1])}};
                break;
            }
            default:
                table.Put(c, r, v);
                written.push_back({c, ImageOf(v)});
                break;
        }
        // A changed capacity means a new block that carries only the rows counted before the step.
        // Everything after them is zeroed in the model. This must come before the written images
        // are entered, or the value that caused the growth would be wiped.
        if (table.Capacity() != oldCapacity) {
            for (std::int32_t row = std::min(oldCount, table.Capacity()) + 1;
                 row <= table.Capacity(); ++row)
                for (std::int32_t col = 1; col <= kColumns; ++col) modelAt(col, row) = Image{};
        }
        for (const auto& [col, image] : written) modelAt(col, at) = image;
        // An empty table has nothing to read, and the remainder below would divide by zero.
        if (table.Count() > 0) {
            expectElement(c, static_cast<std::int32_t>(random() % table.Count()) + 1);
            if (!written.empty()) expectElement(written.front().first, at);
        }
    }
    // The steps look at no more than two elements each, so this sweep catches damage to rows that
    // were not sampled.
    for (std::int32_t r = 1; r <= table.Count(); ++r)
        for (std::int32_t c = 1; c <= kColumns; ++c) expectElement(c, r);
}

TEST(TZtBaseVariableList, LongRowsCopiedFromTheirOwnBlockArriveWhole) {
    // 40 columns of 10 bytes: too long for the short-row copy, so the copy goes through the
    // heap; the table is full, so the insertion also moves the block.
    TZtBaseVariableList table(40, 10, 3);
    table.SetCount(3);
    // Each row is filled with its own number, so one wrong byte reveals a partial or misplaced
    // copy. After the insertion the rows must read 3, 1, 2, 3.
    for (std::int32_t r = 1; r <= 3; ++r)
        std::memset(table.RowPointer(r), static_cast<int>(r),
                    static_cast<std::size_t>(table.RowSize()));
    table.InsertRow(1, {table.RowPointer(3), 400});
    ASSERT_EQ(table.Count(), 4);
    for (std::int32_t r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        const std::uint8_t expected = r == 1 ? 3 : static_cast<std::uint8_t>(r - 1);
        const std::uint8_t* row = table.RowPointer(r);
        EXPECT_TRUE(std::all_of(row, row + 400, [&](std::uint8_t b) { return b == expected; }));
    }
}

TEST(TZtBaseVariableList, RowPointerOutsideTheBlockIsARangeError) {
    TZtextendedList table(3, 4);
    // Nothing is counted yet, but row 4 lies in the block: the bound is the capacity, so callers
    // may address rows beyond the count.
    EXPECT_NO_THROW(table.RowPointer(4));
    EXPECT_THROW(table.RowPointer(0), platform::RangeError);
    EXPECT_THROW(table.RowPointer(5), platform::RangeError);
}

}  // namespace
