/*
 * Compares the parameter descriptor tables with expected values written out here, and checks rules
 * that hold across them. Tables are fetched by set type, by list type or by a named function, and
 * rows are then picked by position or by name. Single rows go through one column-by-column
 * comparison, while the later tests walk over the tables that AllTables gathers and judge limits,
 * child references and names. The last test loads rows into a Tmethodparameter to show how prefix
 * and format act on displayed text.
 */
#include "parameters/parameter_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "parameters/service_test_tables.h"

namespace {

using K = ParameterKind;

// The row named name; fails the test when the table has none.
const p_parrecord& Row(std::span<const p_parrecord> table, const std::string& name) {
    // Returns the first match as a reference into the table, not a copy, so it stays usable after
    // the span argument is gone as long as the rows themselves live on.
    for (const p_parrecord& r : table)
        if (r.Name == name) return r;
    // ADD_FAILURE records the failure but does not leave the function, so something must still be
    // returned; the static empty record keeps that reference valid and lets the calling test run
    // on to its other checks.
    ADD_FAILURE() << "no row " << name;
    static const p_parrecord kNone;
    return kNone;
}

// Every column of a descriptor row, all defaulted so that a case names only what it sets.
struct Expected {
    // Designated initialisers must follow the order of declaration, so a member moved here stops
    // the cases below from compiling where they name it out of turn.
    std::string Name{};
    std::int32_t Id = 0;
    std::int32_t HelpId = 0;
    ParameterKind Kind = ParameterKind::Float;
    // A column left out of a case is still compared, against the default given here. Leaving out
    // Visible for "Method" thus states that the flag must be false, and leaving out HelpId that it
    // must be 0.
    bool InUse = false;
    bool HasChildren = false;
    bool Visible = false;
    std::uint8_t ChildSetType = 0;
    std::string Units{};
    std::string Format{};
    std::string Text{};
    std::int32_t Level = 0;
    double Min = 0;
    double Max = 0;
    double Value = 0;
    std::int32_t Prefix = 0;
    std::int32_t IntMin = 0;
    std::int32_t IntMax = 0;
    std::int32_t IntValue = 0;
    bool Flag = false;
    std::uint8_t ListId = 0;
    std::int32_t Index = 0;
    std::int32_t Rows = 0;
    std::uint8_t ListType = 0;
};

// The columns are checked with EXPECT, so one run reports all the differing columns of a row. The
// limits and the default are compared without tolerance: a table entry must be the same number as
// the literal in the case, not just a near one.
void ExpectSameRecord(const p_parrecord& actual, const Expected& expected) {
    EXPECT_EQ(actual.Name, expected.Name);
    EXPECT_EQ(actual.Id, expected.Id);
    EXPECT_EQ(actual.HelpId, expected.HelpId);
    EXPECT_EQ(actual.Kind, expected.Kind);
    EXPECT_EQ(actual.InUse, expected.InUse);
    EXPECT_EQ(actual.HasChildren, expected.HasChildren);
    EXPECT_EQ(actual.Visible, expected.Visible);
    EXPECT_EQ(actual.ChildSetType, expected.ChildSetType);
    EXPECT_EQ(actual.Units, expected.Units);
    EXPECT_EQ(actual.Format, expected.Format);
    EXPECT_EQ(actual.Text, expected.Text);
    EXPECT_EQ(actual.Level, expected.Level);
    EXPECT_EQ(actual.Min, expected.Min);
    EXPECT_EQ(actual.Max, expected.Max);
    EXPECT_EQ(actual.Value, expected.Value);
    EXPECT_EQ(actual.Prefix, expected.Prefix);
    EXPECT_EQ(actual.IntMin, expected.IntMin);
    EXPECT_EQ(actual.IntMax, expected.IntMax);
    EXPECT_EQ(actual.IntValue, expected.IntValue);
    EXPECT_EQ(actual.Flag, expected.Flag);
    EXPECT_EQ(actual.ListId, expected.ListId);
    // Expected has no member for this one: a descriptor row compared here must carry no list
    // pointer, whatever its Kind.
    EXPECT_EQ(actual.List, nullptr);
    EXPECT_EQ(actual.Index, expected.Index);
    EXPECT_EQ(actual.Rows, expected.Rows);
    EXPECT_EQ(actual.ListType, expected.ListType);
}

// True for 17 set types: four in 36..39, twelve in 42..53, and 56. The types in between, 40, 41,
// 54 and 55, are ordinary sets and stay in the checks of this unit.
bool IsServiceTestSet(int setType) {
    return (setType >= 36 && setType <= 39) || (setType >= 42 && setType <= 53) || setType == 56;
}

// Every table of this unit (the service-test tables have their own tests), with a label for
// failure messages.
struct LabelledTable {
    std::string label;
    std::span<const p_parrecord> table;
};

// Gathers 77 entries: 61 of the 78 set types, 13 list types and 3 tables added by name. Peak,
// endpoint, corrosion and solar cell analysis come in as sets 22, 23, 26 and 31. The labels matter
// beyond messages, because the limits test compares them literally, as in "set 31 AA".
std::vector<LabelledTable> AllTables() {
    std::vector<LabelledTable> tables;
    // The bounds are fixed here, so a new set type above 78 or a list type above 12 escapes the
    // checks over all tables until they are raised.
    for (int setType = 1; setType <= 78; ++setType)
        if (!IsServiceTestSet(setType))
            tables.push_back({"set " + std::to_string(setType),
                              DescriptorTable(static_cast<std::uint8_t>(setType))});
    for (int listType = 0; listType <= 12; ++listType)
        tables.push_back({"list " + std::to_string(listType),
                          DynamicListTemplate(static_cast<std::uint8_t>(listType))});
    tables.push_back({"operational", OperationalTable()});
    tables.push_back({"option results", OptionResultsTable()});
    tables.push_back({"impedance", ImpedanceAnalysisTable()});
    return tables;
}

TEST(ParameterTables, RowCountsPerSetType) {
    struct Case {
        int setType;
        std::size_t rows;
    };
    // Service-test sets (36..39, 42..53, 56) have their own tables and tests.
    const Case cases[] = {
        {1, 98},  {2, 5},  {3, 7},   {4, 13},  {5, 6},   {6, 2},   {7, 2},   {8, 2},
        {9, 3},   {10, 1}, {11, 1},  {12, 1},  {13, 3},  {14, 0},  {15, 1},  {16, 5},
        {17, 23}, {18, 4}, {19, 2},  {20, 5},  {21, 4},  {22, 10}, {23, 7},  {24, 1},
        {25, 1},  {26, 4}, {27, 6},  {28, 16}, {29, 6},  {30, 4},  {31, 13}, {32, 2},
        {33, 1},  {34, 1}, {35, 20}, {40, 2},  {41, 1},  {54, 32}, {55, 1},  {57, 1},
        {58, 1},  {59, 1}, {60, 1},  {61, 1},  {62, 20}, {63, 1},  {64, 1},  {65, 2},
        {66, 2},  {67, 1}, {68, 1},  {69, 1},  {70, 2},  {71, 3},  {72, 1},  {73, 2},
        {74, 1},  {75, 6}, {76, 2},  {77, 2},  {78, 2},  {0, 0},   {79, 0},  {255, 0},
    };
    // Set 14 is empty because it marks a dynamic list, whose columns come from
    // DynamicListTemplate. The numbers 0, 79 and 255 lie outside 1..78 and also give an empty
    // table, so a caller gets no rows for them instead of an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setType);
        EXPECT_EQ(DescriptorTable(static_cast<std::uint8_t>(c.setType)).size(), c.rows);
    }
    EXPECT_EQ(OperationalTable().size(), 7u);
    EXPECT_EQ(OptionResultsTable().size(), 6u);
    EXPECT_EQ(ImpedanceAnalysisTable().size(), 13u);
}

TEST(ParameterTables, SetTypesShareTablesWhereTheClassesAreShared) {
    // Comparing data() asks for the same storage, not just equal rows: a second copy of set 27 for
    // set 75 would fail even with identical content.
    EXPECT_EQ(DescriptorTable(75).data(), DescriptorTable(27).data());
    EXPECT_EQ(DescriptorTable(22).data(), PeakAnalysisTable().data());
    EXPECT_EQ(DescriptorTable(23).data(), EndpointAnalysisTable().data());
    EXPECT_EQ(DescriptorTable(26).data(), CorrosionAnalysisTable().data());
    EXPECT_EQ(DescriptorTable(31).data(), SolarCellAnalysisTable().data());
    for (int setType = 36; setType <= 56; ++setType) {
        if (!IsServiceTestSet(setType)) continue;
        SCOPED_TRACE(setType);
        const auto type = static_cast<std::uint8_t>(setType);
        EXPECT_EQ(DescriptorTable(type).data(), TestDescriptorTable(type).data());
        // Needed beside the pointer check, since two spans can start at the same row and still
        // differ in length.
        EXPECT_EQ(DescriptorTable(type).size(), TestDescriptorTable(type).size());
    }
}

TEST(ParameterTables, MainTableTellingRowsHaveEveryColumn) {
    struct Case {
        int row;  // 1-based position in the main set
        Expected expected;
    };
    // clang-format off
    const Case cases[] = {
        {1, {.Name = "Method", .Id = 1, .Kind = K::Choice, .InUse = true, .ListId = 0, .Index = 0}},
        {2, {.Name = "Technique", .Id = 2, .Kind = K::Choice, .InUse = true, .ListId = 1}},
        {3, {.Name = "Dconfig", .Id = 3, .Kind = K::Integer, .InUse = true, .IntMin = 0, .IntMax = 65535}},
        {4, {.Name = "Mode", .Id = 29, .HelpId = 1010, .Kind = K::Choice, .InUse = true, .Visible = true, .ListId = 2}},
        {5, {.Name = "Title", .Id = 9, .HelpId = 1020, .Kind = K::String, .InUse = true, .Visible = true, .Text = "Scan 1"}},
        {6, {.Name = "Duration", .Id = 234, .Kind = K::Integer, .InUse = true, .Visible = true, .Units = "min", .IntMin = 2, .IntMax = 65535, .IntValue = 60}},
        {7, {.Name = "vs Eoc", .Id = 230, .HelpId = 1320, .Kind = K::Boolean, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 3}},
        {10, {.Name = "PulseDefinition", .Id = 134, .HelpId = 1450, .Kind = K::Group, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 35}},
        {11, {.Name = "E start", .Id = 32, .HelpId = 1030, .Kind = K::Float, .InUse = true, .Visible = true, .Units = "V", .Format = "0.0000", .Min = -10.92267, .Max = 10.92267, .Value = 0}},
        {15, {.Name = "Levels", .Id = 45, .HelpId = 1110, .Kind = K::ListCount, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 14, .Units = "levels", .Rows = 5, .ListType = 2}},
        {16, {.Name = "I_Levels", .Id = 46, .HelpId = 1110, .Kind = K::ListCount, .InUse = false, .HasChildren = true, .Visible = true, .ChildSetType = 14, .Units = "levels", .Rows = 5, .ListType = 3}},
        {17, {.Name = "Stages", .Id = 47, .HelpId = 1122, .Kind = K::ListCount, .InUse = false, .HasChildren = true, .Visible = true, .ChildSetType = 14, .Units = "levels", .Rows = 5, .ListType = 11}},
        {21, {.Name = "Thresholds", .Id = 51, .HelpId = 1135, .Kind = K::Boolean, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 6}},
        {23, {.Name = "Pulse time", .Id = 80, .HelpId = 11140, .Kind = K::Float, .InUse = true, .Visible = true, .Units = "s", .Format = "0.####", .Min = 9.99999E-5, .Max = 0.4, .Value = 0.01, .Prefix = -1}},
        {28, {.Name = "I step", .Id = 91, .HelpId = 1055, .Kind = K::Float, .InUse = true, .Visible = true, .Units = "A", .Format = "0.000#E+00", .Min = -1, .Max = 1, .Value = 1E-5, .Prefix = -1}},
        {34, {.Name = "Scanrate", .Id = 30, .HelpId = 1090, .Kind = K::Float, .InUse = true, .Visible = true, .Units = "V/s", .Format = "0.#####", .Min = 1E-6, .Max = 1E7, .Value = 0.05, .Prefix = -1}},
        {37, {.Name = "Interval time", .Id = 31, .HelpId = 1100, .Kind = K::Float, .InUse = true, .Visible = true, .Units = "s", .Format = "0.#########", .Min = 5E-8, .Max = 60.1, .Value = 0.2}},
        {40, {.Name = "N samples", .Id = 38, .HelpId = 1130, .Kind = K::Integer, .InUse = true, .Visible = true, .Units = "pnts", .IntMin = 5, .IntMax = 2048, .IntValue = 100}},
        {47, {.Name = "Frequencies", .Id = 65, .HelpId = 1230, .Kind = K::ListCount, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 14, .Rows = 5, .ListType = 4}},
        {55, {.Name = "Current Range", .Id = 4, .HelpId = 1180, .Kind = K::Choice, .InUse = true, .Visible = true, .ListId = 3, .Index = 4}},
        {59, {.Name = "Potential range", .Id = 202, .HelpId = 1220, .Kind = K::Choice, .InUse = true, .Visible = true, .ListId = 5, .Index = 1}},
        {61, {.Name = "Filter", .Id = 7, .HelpId = 1280, .Kind = K::Choice, .InUse = true, .Visible = true, .Level = 1, .ListId = 7}},
        {64, {.Name = "Stability", .Id = 11, .HelpId = 1290, .Kind = K::Choice, .InUse = true, .Visible = true, .Level = 1, .ListId = 11}},
        {65, {.Name = "Connect to", .Id = 203, .HelpId = 1300, .Kind = K::Choice, .InUse = true, .Visible = true, .Level = 1, .ListId = 10}},
        {69, {.Name = "Analog inputs", .Id = 205, .HelpId = 1310, .Kind = K::Choice, .InUse = true, .Visible = true, .Level = 1, .ListId = 14}},
        {75, {.Name = "BiStat", .Id = 207, .HelpId = 1370, .Kind = K::Boolean, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 2, .Level = 1}},
        {81, {.Name = "Pretreatment", .Id = 220, .HelpId = 1440, .Kind = K::ListCount, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 14, .Units = "levels", .Level = 1, .Rows = 0, .ListType = 2}},
        {84, {.Name = "Data Options", .Id = 128, .HelpId = 1450, .Kind = K::Group, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 17}},
        {93, {.Name = "MeasConfig", .Id = 224, .HelpId = 2000, .Kind = K::Choice, .InUse = true, .Visible = true, .Level = 1, .ListId = 24}},
        {94, {.Name = "Tessel32_offsets", .Id = 40, .HelpId = 1440, .Kind = K::ListCount, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 14, .Units = "values", .Rows = 0, .ListType = 0}},
        {97, {.Name = "Report", .Id = 132, .HelpId = 1450, .Kind = K::Group, .InUse = true, .HasChildren = true, .Visible = true, .ChildSetType = 19}},
        {98, {.Name = "Mconfig", .Id = 133, .Kind = K::Integer, .InUse = true, .IntMin = 0, .IntMax = 8388607}},
    };
    // clang-format on
    const auto table = DescriptorTable(1);
    // A fatal check, because the cases index the table without a bounds test; with fewer rows the
    // last case, row 98, would read past the end.
    ASSERT_EQ(table.size(), 98u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.Name);
        // Cases count rows from 1 and the span from 0, so row 98 is table[97]. Position is part of
        // the check: a row inserted ahead of the others shifts them all and makes their cases
        // fail.
        ExpectSameRecord(table[c.row - 1], c.expected);
    }
}

TEST(ParameterTables, MainTableChildrenAreTheNamedSets) {
    struct Case {
        const char* name;
        int childType;  // set type, or list type for a list count
    };
    // The numbers come from two separate series. "Levels" and "BiStat" both have 2, but the first
    // means list type 2 with the columns E and time, and the second descriptor set 2 with five
    // rows.
    const Case cases[] = {
        {"vs Eoc", 3},
        {"PulseDefinition", 35},
        {"Levels", 2},
        {"I_Levels", 3},
        {"Stages", 11},
        {"Thresholds", 6},
        {"DynamicVertexes", 7},
        {"Alpha", 33},
        {"Logarithmic timing", 8},
        {"Current stripping", 25},
        {"Frequencies", 4},
        {"I_Frequencies", 5},
        {"Phase sensitive", 24},
        {"Noise Reduction", 34},
        {"Fixedgains", 16},
        {"AutoCR", 9},
        {"DualCR", 12},
        {"MUX", 40},
        {"Apply wrt OCP", 3},
        {"IR feedback", 15},
        {"BiStat", 2},
        {"Safety", 4},
        {"Cell after meas", 10},
        {"Curr after meas", 11},
        {"Pretreatment", 2},
        {"IPretreatment", 3},
        {"Data Options", 17},
        {"Automatic save", 21},
        {"Data reduction", 20},
        {"AUX", 29},
        {"Anout2", 32},
        {"ITEST", 30},
        {"Modules", 74},
        {"Tessel32_offsets", 0},
        {"Tessel32_allchannels", 41},
        {"Report", 19},
    };
    const auto table = DescriptorTable(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const p_parrecord& r = Row(table, c.name);
        EXPECT_TRUE(r.HasChildren);
        // For a list count the child set type is the same marker in each row and ListType picks
        // the columns. Other parents name their set directly.
        if (r.Kind == K::ListCount) {
            EXPECT_EQ(r.ChildSetType, kDynamicListSetType);
            EXPECT_EQ(r.ListType, c.childType);
        } else {
            EXPECT_EQ(r.ChildSetType, c.childType);
            const bool isGroup =
                r.Name == "PulseDefinition" || r.Name == "Data Options" || r.Name == "Report";
            EXPECT_EQ(r.Kind, isGroup ? K::Group : K::Boolean);
        }
    }
    // Counting closes the gap in the loop above, which looks only at listed names: with 36
    // distinct cases and 36 parent rows, no row with children can have been left out. A new parent
    // row in the main table needs a case here.
    int withChildren = 0;
    for (const p_parrecord& r : table) withChildren += r.HasChildren ? 1 : 0;
    EXPECT_EQ(withChildren, static_cast<int>(std::size(cases)));
}

TEST(ParameterTables, ResultAndAnalysisSetsAsDescribed) {
    // Positions are counted from 0 in this test, and an Id is not a position: the first option row
    // has Id 10, and the ninth peak row has Id 8.
    const auto options = OptionResultsTable();
    ExpectSameRecord(options[0],
                     {.Name = "QR", .Id = 10, .Kind = K::String, .InUse = true, .Visible = true});
    ExpectSameRecord(options[4], {.Name = "ECN",
                                  .Id = 4,
                                  .Kind = K::Boolean,
                                  .InUse = true,
                                  .HasChildren = true,
                                  .Visible = true,
                                  .ChildSetType = 27});
    ExpectSameRecord(OperationalTable()[5], {.Name = "timing",
                                             .Id = 6,
                                             .Kind = K::ListCount,
                                             .InUse = true,
                                             .HasChildren = true,
                                             .Visible = true,
                                             .ChildSetType = 14,
                                             .Units = "times",
                                             .ListType = 1});
    // Rows is 25 here although DynamicListInitialRows gives 0 for list type 7, so the two counts
    // are independent and one cannot stand in for the other.
    ExpectSameRecord(ImpedanceAnalysisTable()[1], {.Name = "Circuit",
                                                   .Id = 2,
                                                   .Kind = K::ListCount,
                                                   .InUse = true,
                                                   .HasChildren = true,
                                                   .Visible = true,
                                                   .ChildSetType = 14,
                                                   .Rows = 25,
                                                   .ListType = 7});
    // In use but not visible: the twelve columns of list type 9 hang on a row that is flagged as
    // hidden, so InUse and Visible must not be treated as one flag.
    ExpectSameRecord(PeakAnalysisTable()[8], {.Name = "Peakresults",
                                              .Id = 8,
                                              .Kind = K::ListCount,
                                              .InUse = true,
                                              .HasChildren = true,
                                              .Visible = false,
                                              .ChildSetType = 14,
                                              .ListType = 9});
    ExpectSameRecord(EndpointAnalysisTable()[2], {.Name = "Minimum separation",
                                                  .Id = 4,
                                                  .Kind = K::Float,
                                                  .InUse = true,
                                                  .Visible = true,
                                                  .Units = "s",
                                                  .Format = "0.00###",
                                                  .Min = 1E-5,
                                                  .Max = 2E11,
                                                  .Value = 5});
    ExpectSameRecord(CorrosionAnalysisTable()[3], {.Name = "Corrosion results",
                                                   .Id = 4,
                                                   .Kind = K::Boolean,
                                                   .InUse = true,
                                                   .HasChildren = true,
                                                   .Visible = true,
                                                   .ChildSetType = 28});
    ExpectSameRecord(DescriptorTable(28)[15], {.Name = "Model_crate",
                                               .Id = 16,
                                               .Kind = K::Float,
                                               .InUse = true,
                                               .Visible = true,
                                               .Format = "0.000###",
                                               .Min = 1E-20,
                                               .Max = 1E20,
                                               .Value = 0.5});
    ExpectSameRecord(SolarCellAnalysisTable()[1], {.Name = "Incident light",
                                                   .Id = 2,
                                                   .Kind = K::Float,
                                                   .InUse = true,
                                                   .Visible = true,
                                                   .Units = "W/m^2",
                                                   .Format = "0.000E+00",
                                                   .Min = 0,
                                                   .Max = 5000000,
                                                   .Value = 1});
}

TEST(ParameterTables, DynamicListTemplatesAsDescribed) {
    struct Case {
        int listType;
        std::vector<std::string> columns;
        std::int32_t initialRows;
    };
    // Type 13 is past the last list type and must give neither columns nor rows. Types 4 and 5
    // have the same column names, so this comparison cannot tell them apart; the two "amp" records
    // below do.
    const Case cases[] = {
        {0, {"E"}, 0},
        {1, {"time"}, 0},
        {2, {"E", "time"}, 8},
        {3, {"I", "time"}, 8},
        {4, {"freq", "amp"}, 8},
        {5, {"freq", "amp"}, 8},
        {6, {"Par", "Fixed", "Value", "Error", "Unit"}, 8},
        {7, {"Cell"}, 0},
        {8, {"Id", "Plot 2"}, 8},
        {9,
         {"Xtop", "Xleft", "Xright", "Xbase", "Ytop", "Yleft", "Yright", "Ybase", "height", "width",
          "area", "Id"},
         0},
        {10, {"index", "time", "height", "charge", "value", "text", "Id"}, 0},
        {11, {"Mode", "Properties"}, 0},
        {12, {"Line", "Properties"}, 5},
        {13, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listType);
        const auto table = DynamicListTemplate(static_cast<std::uint8_t>(c.listType));
        // Also serves as the column counter: read after the push, its size is the 1-based position
        // of the current column.
        std::vector<std::string> names;
        for (const p_parrecord& r : table) {
            names.push_back(r.Name);
            EXPECT_TRUE(r.InUse);
            EXPECT_TRUE(r.Visible);
            EXPECT_EQ(r.HelpId, 0);
            const auto column = static_cast<std::int32_t>(names.size());
            // Ids follow the position, so "time" in type 2 has Id 2, except that "amp" is the
            // second column with Id 3. Code that finds a column by Id must allow for that gap.
            EXPECT_EQ(r.Id, r.Name == "amp" ? 3 : column);
        }
        EXPECT_EQ(names, c.columns);
        EXPECT_EQ(DynamicListInitialRows(static_cast<std::uint8_t>(c.listType)), c.initialRows);
    }
    ExpectSameRecord(DynamicListTemplate(4)[1], {.Name = "amp",
                                                 .Id = 3,
                                                 .Kind = K::Float,
                                                 .InUse = true,
                                                 .Visible = true,
                                                 .Units = "V",
                                                 .Format = "0.00#",
                                                 .Min = 1.5E-5,
                                                 .Max = 1,
                                                 .Value = 0.01,
                                                 .Prefix = -1});
    ExpectSameRecord(DynamicListTemplate(5)[1], {.Name = "amp",
                                                 .Id = 3,
                                                 .Kind = K::Float,
                                                 .InUse = true,
                                                 .Visible = true,
                                                 .Units = "A",
                                                 .Format = "0.0#",
                                                 .Min = 1E-12,
                                                 .Max = 1,
                                                 .Value = 0.001,
                                                 .Prefix = -1});
    // A String row can have children too: this one leads to set 54, so HasChildren and not Kind
    // tells whether there is a child set.
    ExpectSameRecord(DynamicListTemplate(11)[1], {.Name = "Properties",
                                                  .Id = 2,
                                                  .Kind = K::String,
                                                  .InUse = true,
                                                  .HasChildren = true,
                                                  .Visible = true,
                                                  .ChildSetType = 54});
    ExpectSameRecord(
        DynamicListTemplate(12)[0],
        {.Name = "Line", .Id = 1, .Kind = K::Choice, .InUse = true, .Visible = true, .ListId = 23});
}

// Entries that look like slips are kept as the program has always had them: stored method
// files and the windows rely on these exact values.
TEST(ParameterTables, KeepsOddEntriesAsTheyStand) {
    const p_parrecord& timesegment = Row(DescriptorTable(27), "timesegment");
    EXPECT_EQ(timesegment.Format, "10.#");

    const p_parrecord& aa = Row(SolarCellAnalysisTable(), "AA");
    // The default lies below the lower limit of 0, which is why the limits test has to list this
    // row; the "Error" row further down is the other one.
    EXPECT_EQ(aa.Value, -1);
    EXPECT_EQ(aa.Min, 0);

    const p_parrecord& standby = Row(DescriptorTable(11), "I standby");
    EXPECT_EQ(standby.Units, "A");
    EXPECT_EQ(standby.Min, -10.92267);
    EXPECT_EQ(standby.Max, 10.92267);

    const p_parrecord& error = Row(DynamicListTemplate(6), "Error");
    EXPECT_EQ(error.Value, 0);
    EXPECT_EQ(error.Min, 5E-5);

    EXPECT_EQ(Row(DescriptorTable(17), "Ba").Units, "100mV/dec");
    EXPECT_EQ(Row(DescriptorTable(17), "Ba").Prefix, 0);
    EXPECT_EQ(Row(DescriptorTable(1), "Pulse time").HelpId, 11140);
    // Two rows of set 3 share Id 8, so an Id does not identify a row within its table; the lookups
    // here go by name.
    EXPECT_EQ(Row(DescriptorTable(3), "Record real E").Id, 8);
    EXPECT_EQ(Row(DescriptorTable(3), "Estandby wrt OCP").Id, 8);
    EXPECT_EQ(Row(DescriptorTable(35), "Xdata3").Id, 109);
    EXPECT_EQ(Row(DescriptorTable(35), "Nlevels").Units, "min");
    for (const char* name : {"Iterations", "fit start", "fit end"})
        EXPECT_EQ(Row(ImpedanceAnalysisTable(), name).Id, 8) << name;
}

TEST(ParameterTables, DefaultsLieWithinLimitsExceptTheKeptOddities) {
    // Rows are collected instead of failing at once, so the final comparison works both ways: a
    // new default outside its limits fails, and so does a listed row that has come back inside.
    std::vector<std::string> outside;
    for (const LabelledTable& t : AllTables()) {
        for (const p_parrecord& r : t.table) {
            SCOPED_TRACE(t.label + " " + r.Name);
            // Float and integer rows keep their limits in separate columns; rows of other kinds
            // are passed over. Both ends count as inside, so a default equal to one of its limits
            // is not reported.
            if (r.Kind == K::Float) {
                EXPECT_LE(r.Min, r.Max);
                if (r.Value < r.Min || r.Value > r.Max) outside.push_back(t.label + " " + r.Name);
            } else if (r.Kind == K::Integer) {
                EXPECT_LE(r.IntMin, r.IntMax);
                if (r.IntValue < r.IntMin || r.IntValue > r.IntMax)
                    outside.push_back(t.label + " " + r.Name);
            }
        }
    }
    // Order does not matter but the number of entries does. Sets 27 and 75 share one table, so an
    // outlier there would show up twice, once under each label.
    EXPECT_THAT(outside, testing::UnorderedElementsAre("set 31 AA", "list 6 Error"));
}

TEST(ParameterTables, ChildrenReferToExistingSetsAndLists) {
    for (const LabelledTable& t : AllTables()) {
        for (const p_parrecord& r : t.table) {
            SCOPED_TRACE(t.label + " " + r.Name);
            // A list count always owns its dynamic list and nothing else does.
            EXPECT_EQ(r.Kind == K::ListCount,
                      r.HasChildren && r.ChildSetType == kDynamicListSetType);
            if (r.Kind == K::Choice) {
                EXPECT_LT(r.ListId, 26);
            }
            // The prefix scales the shown value: with -1, 0.05 V/s is shown as 50 mV/s. Only 0, -1
            // and -2 are accepted in a table.
            if (r.Kind == K::Float) {
                EXPECT_GE(r.Prefix, -2);
                EXPECT_LE(r.Prefix, 0);
            }
            // A childless row must not carry a stray set type. The loop moves on here because set
            // 0 has no rows and would fail the check for a non-empty table below.
            if (!r.HasChildren) {
                EXPECT_EQ(r.ChildSetType, 0);
                continue;
            }
            if (r.ChildSetType == kDynamicListSetType) {
                EXPECT_FALSE(DynamicListTemplate(r.ListType).empty());
            } else {
                // The braces turn the uint8_t into an int, since a stream would print it as a
                // character.
                EXPECT_FALSE(DescriptorTable(r.ChildSetType).empty()) << int{r.ChildSetType};
            }
        }
    }
}

TEST(ParameterTables, NamesAreUniqueWithinEachTable) {
    for (const LabelledTable& t : AllTables()) {
        // A fresh set for each table, so a name may recur in another one, as "time" does in list
        // types 1 and 2.
        std::set<std::string> seen;
        // The insert reports false for a name already present. Row depends on this rule, because
        // it stops at the first match and would hide a second.
        for (const p_parrecord& r : t.table)
            EXPECT_TRUE(seen.insert(r.Name).second) << t.label << ": " << r.Name;
    }
}

// The prefixes and formats decide what the grid shows and what the range check accepts.
TEST(ParameterTables, MainTableUnitsWorkThroughTheParameter) {
    Tmethodparameter scanrate;
    scanrate.Init(Row(DescriptorTable(1), "Scanrate"));
    // The stored 0.05 has prefix -1 and is shown times 1000, as 50 with the unit mV/s, while
    // GetValueText keeps the unscaled number.
    EXPECT_EQ(scanrate.GetDisplayText(), "50");
    EXPECT_EQ(scanrate.UnitText(), "mV/s");
    EXPECT_EQ(scanrate.GetValueText(), "0.05");

    Tmethodparameter pulseTime;
    pulseTime.Init(Row(DescriptorTable(1), "Pulse time"));
    // Typed text is in the shown unit: 400 ms becomes 0.4 s, which equals the upper limit and is
    // taken, while 500 ms becomes 0.5 s and is refused.
    EXPECT_TRUE(pulseTime.CheckDisplayText("400"));
    EXPECT_FALSE(pulseTime.CheckDisplayText("500"));
    EXPECT_EQ(pulseTime.LastError, "Pulse time must be lower than 400ms");

    Tmethodparameter samples;
    samples.Init(Row(DescriptorTable(1), "N samples"));
    // No prefix applies to this integer: 2049 is compared with 2048 as typed, and the message
    // gives the bare limit without the unit "pnts".
    EXPECT_FALSE(samples.CheckDisplayText("2049"));
    EXPECT_EQ(samples.LastError, "N samples must be lower than 2048");
}

}  // namespace
