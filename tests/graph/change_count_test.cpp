#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "graph/z_lists.h"

namespace {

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
    for (const Case& c : writes) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = table.ChangeCount();
        c.access(table);
        EXPECT_GT(table.ChangeCount(), before);
        if (table.Count() < 2) {
            table.AddRow(row);
            table.AddRow(row);
        }
    }
    const std::uint64_t before = table.ChangeCount();
    const TZtextendedList& reader = table;
    reader.Get(1, 1);
    reader.RowPointer(1);
    reader.ElementPointer(1, 1);
    EXPECT_EQ(table.ChangeCount(), before);
}

TEST(ChangeCount, ANewTableNeverRepeatsTheCountOfAFreedOne) {
    auto first = std::make_unique<TZtextendedList>(3, 0);
    const std::uint64_t freed = first->ChangeCount();
    first.reset();
    const TZtextendedList second(3, 0);
    EXPECT_NE(second.ChangeCount(), freed);
}

}  // namespace
