/*
 * Checks the two counters by which a cache can tell whether a table still holds the rows it has
 * seen. ChangeCount rises with every writing access, while RewriteCount stays when rows were only
 * appended or just the last one changed. Each case wraps one access in a function, and the loops
 * compare the counters before and after it. A last test makes sure that a new table cannot be
 * mistaken for a freed one.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "graph/z_data.h"
#include "graph/z_lists.h"

namespace {

// An access counts as writing by what it allows, not by whether a value changed. SetCount to the
// present count and Assign of the table to itself must raise the counter, and so must the
// non-const RowPointer, which hands out a pointer the caller can write through.
TEST(ChangeCount, EveryWritingAccessRaisesItAndReadsDoNot) {
    TZtextendedList table(3, 4);
    const std::array<long double, 3> row = {1, 2, 3};
    table.AddRow(row);
    table.AddRow(row);
    struct Case {
        const char* name;
        std::function<void(TZtextendedList&)> access;
    };
    const Case writes[] = {
        {"Put", [](TZtextendedList& t) { t.Put(2, 1, 5); }},
        {"AddRow", [&](TZtextendedList& t) { t.AddRow(row); }},
        {"RowPointer", [](TZtextendedList& t) { t.RowPointer(1); }},
        {"InsertRow", [](TZtextendedList& t) { t.InsertRow(1); }},
        {"DeleteRow", [](TZtextendedList& t) { t.DeleteRow(1); }},
        {"DeleteFirst", [](TZtextendedList& t) { t.DeleteFirst(1); }},
        {"SetCount", [](TZtextendedList& t) { t.SetCount(t.Count()); }},
        {"SetCapacity", [](TZtextendedList& t) { t.SetCapacity(t.Capacity() + 1); }},
        {"Grow", [](TZtextendedList& t) { t.Grow(1); }},
        {"Assign", [](TZtextendedList& t) { t.Assign(t); }},
        {"Clear", [](TZtextendedList& t) { t.Clear(); }},
    };
    // The cases share one table and run in order, each on what the last one left behind.
    for (const Case& c : writes) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = table.ChangeCount();
        c.access(table);
        EXPECT_GT(table.ChangeCount(), before);
        // Clear and the deletions may leave too few rows for the next case, so two are added
        // again. This happens after the check and does not affect it.
        if (table.Count() < 2) {
            table.AddRow(row);
            table.AddRow(row);
        }
    }
    const std::uint64_t before = table.ChangeCount();
    // The const reference selects the reading overloads. Calling RowPointer on the table itself
    // would take the writing one and raise the counter.
    const TZtextendedList& reader = table;
    reader.Get(1, 1);
    reader.RowPointer(1);
    reader.ElementPointer(1, 1);
    EXPECT_EQ(table.ChangeCount(), before);
}

// A cache of the first rows may extend itself while the rewrite count stays: only accesses
// that leave every row but the last as it was and the count no lower may keep it.
TEST(ChangeCount, RewritesAreToldFromAppends) {
    struct Case {
        const char* name;
        std::function<void(TZtLine&)> access;
        // True when a cache of the rows before the last one has to be thrown away. Lowering the
        // count is such a case even if only the last row goes.
        bool rewrites;
    };
    const std::array<long double, 3> row = {1, 2, 3};
    const Case cases[] = {
        {"Put before the last row", [](TZtLine& t) { t.Put(2, 1, 5); }, true},
        {"Put to the last row", [](TZtLine& t) { t.Put(2, t.Count(), 5); }, false},
        {"Put beyond the count", [](TZtLine& t) { t.Put(2, t.Count() + 3, 5); }, false},
        {"Put beyond the block", [](TZtLine& t) { t.Put(2, t.Capacity() + 1, 5); }, false},
        {"WriteElement before the last row",
         [](TZtLine& t) { t.WriteElement(1, 2, t.ElementPointer(1, 3)); }, true},
        {"WriteElement beyond the count",
         [](TZtLine& t) { t.WriteElement(1, t.Count() + 1, t.ElementPointer(1, 3)); }, false},
        {"AddRow", [&](TZtLine& t) { t.AddRow(row); }, false},
        {"Append", [](TZtLine& t) { t.Append(1, 2, 3); }, false},
        {"WriteAtCursor over row 1", [](TZtLine& t) { t.WriteAtCursor(1, 2, 3); }, true},
        {"CopyZToY", [](TZtLine& t) { t.CopyZToY(); }, true},
        {"InsertRow before the last", [](TZtLine& t) { t.InsertRow(1); }, true},
        {"InsertRow at the last", [](TZtLine& t) { t.InsertRow(t.Count()); }, true},
        {"InsertRow after the last", [](TZtLine& t) { t.InsertRow(t.Count() + 1); }, false},
        {"DeleteRow of the last", [](TZtLine& t) { t.DeleteRow(t.Count()); }, true},
        {"DeleteFirst", [](TZtLine& t) { t.DeleteFirst(1); }, true},
        {"RowPointer beyond the count", [](TZtLine& t) { t.RowPointer(t.Count() + 1); }, true},
        {"SetCount lower", [](TZtLine& t) { t.SetCount(t.Count() - 1); }, true},
        {"SetCount higher", [](TZtLine& t) { t.SetCount(t.Count() + 2); }, false},
        {"SetCapacity below the count", [](TZtLine& t) { t.SetCapacity(t.Count() - 1); }, true},
        {"SetCapacity 0", [](TZtLine& t) { t.SetCapacity(0); }, true},
        {"SetCapacity higher", [](TZtLine& t) { t.SetCapacity(t.Capacity() + 10); }, false},
        {"Grow", [](TZtLine& t) { t.Grow(t.Capacity() + 1); }, false},
        {"EnsureCapacity", [](TZtLine& t) { t.EnsureCapacity(t.Capacity() + 1); }, false},
        {"Clear", [](TZtLine& t) { t.Clear(); }, true},
        {"Assign", [](TZtLine& t) { t.Assign(t); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table for each case, with the rows (0, 0, 1), (1, 2, 1) and (2, 4, 1), so the
        // row numbers in the cases hold whatever ran before.
        TZtLine table(4);
        for (int r = 0; r < 3; ++r) table.Append(r, 2.0L * r, 1);
        const std::uint64_t changes = table.ChangeCount();
        const std::uint64_t rewrites = table.RewriteCount();
        c.access(table);
        EXPECT_GT(table.ChangeCount(), changes);
        // Tests only whether the rewrite counter moved, not by how much.
        EXPECT_EQ(table.RewriteCount() != rewrites, c.rewrites);
        if (!c.rewrites) {
            // What the cache of rows 1..3 keeps still holds.
            ASSERT_GE(table.Count(), 3);
            // Stops before row 3, because an access that is no rewrite may still alter the last
            // row: "Put to the last row" turns its 4 into 5.
            for (int r = 0; r < 2; ++r) {
                EXPECT_EQ(table.Get(1, r + 1), r);
                EXPECT_EQ(table.Get(2, r + 1), 2.0L * r);
            }
        }
    }
}

// The second table may get the address of the first. A cache that remembers address and count
// would take it for the old table if counting started afresh with each one.
TEST(ChangeCount, ANewTableNeverRepeatsTheCountOfAFreedOne) {
    auto first = std::make_unique<TZtextendedList>(3, 0);
    const std::uint64_t freed = first->ChangeCount();
    // Freed before the second table is built, so that its memory can be used again.
    first.reset();
    const TZtextendedList second(3, 0);
    EXPECT_NE(second.ChangeCount(), freed);
    EXPECT_NE(second.RewriteCount(), freed);
}

}  // namespace
