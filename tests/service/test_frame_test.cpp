/*
 * Checks the items of the production and verification tests: which ones a model shows and with
 * what limits, when a value passes, which groups the execute commands run, and how the two text
 * reports read. Model flags go into a function that rewrites the Working fields of the items in a
 * set; the tests then read those fields back or print a report from them. The sets are built from
 * program-wide factories, so these must be installed before the first set is made and are reset
 * after each test. A hidden item drops out of the path index and the grid but can still be found
 * by name, which is how its limits are checked.
 */
#include "service/test_frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "parameters/service_test_sets.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// The item sets come from the program-wide factories, which each test installs (before its
// own record is made) and resets.
class TestFrame : public testing::Test {
protected:
    TestFrame() {
        InstallParameterSetFactories(ProgramParameterFramework());
        // Held by pointer so that the set can be built after the line above has installed the
        // factories its items come from; a plain member would be built before the constructor body
        // runs.
        production_ = std::make_unique<Ttestparameters>();
    }
    // Members are destroyed after TearDown, so production_ still exists while the factories and
    // choice lists are reset. The reset keeps the state of one test from reaching the next.
    void TearDown() override {
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
    }

    // Finds hidden items as well as shown ones. The name must exist in the group, because the item
    // is handed back as a reference.
    Tmethodparameter& Item(std::int32_t group, const char* name) {
        Tmethodparameter* item = FindTestItem(TestGroupSet(Production(), group), name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    bool Shown(std::int32_t group, const char* name) { return Item(group, name).Working.InUse; }

    Ttestparameters& Production() { return *production_; }

private:
    std::unique_ptr<Ttestparameters> production_;
};

struct Limits {
    double min, max;
};

// The comparison has no tolerance, so an expected limit must be the same double as the stored one.
// The item's name goes into the trace because one test makes many of these calls.
void ExpectLimits(Tmethodparameter& item, Limits limits) {
    SCOPED_TRACE(item.Working.Name);
    EXPECT_EQ(item.Working.Min, limits.min);
    EXPECT_EQ(item.Working.Max, limits.max);
}

// Takes a pointer to a flag so that a table row can name the flag it sets. With nullptr the model
// keeps its defaults, which the tables call plain.
TestModel Model(bool TestModel::*flag) {
    TestModel model;
    if (flag != nullptr) model.*flag = true;
    return model;
}

// The ten items hidden on a Brisane, on a Mirlo or when high currents are skipped. The last four
// are listed again in kDcAlarmItems because a Dunmere and a GemmelS hide those alone.
const char* const kDcHighItems[] = {"Vce max hi",  "Vce min hi",  "Imax hi",     "Imin hi",
                                    "Imax hi ovl", "Imin hi ovl", "Emax alarm+", "Emin alarm+",
                                    "Emax alarm-", "Emin alarm-"};
const char* const kDcAlarmItems[] = {"Emax alarm+", "Emin alarm+", "Emax alarm-", "Emin alarm-"};

// Every row of the DC test's model table, the first flag winning, and the low-power branch.
TEST_F(TestFrame, DcTestLimitsFollowTheModelTable) {
    struct Case {
        const char* label;
        TestModel model;
        bool skipHiCurrents;
        // Each pair is the window of one item, smaller number first: vceMax {10.2, 14} means that
        // the reading for Vce max has to lie from 10.2 to 14, and vceMin {-14, -10.2} is its
        // negative counterpart.
        Limits vceMax, vceMin, imaxHi, iminHi, vapplMax, vapplMin;
        // highShown covers the six items of kDcHighItems that are not alarms, alarmsShown the four
        // that are.
        bool highShown, alarmsShown;
    };
    // With both flags set, the expected Vce max window is the 50.2 to 54 of a PellixE and not the
    // 20.2 to 24 of a Pellix, so PellixE has to be tested first.
    TestModel pellixEAndPellix = Model(&TestModel::PellixE);
    pellixEAndPellix.Pellix = true;
    // The last three rows expect the same limits: Brisane, Mirlo and the choice to skip high
    // currents all lead to the low-power branch, and the skip overrides even the windows of a
    // PellixE. Negative windows do not always mirror the positive ones: on a Pellix, Imax hi goes
    // up to 5.4 but Imin hi only down to -5.3.
    const Case cases[] = {
        {"PellixE",
         Model(&TestModel::PellixE),
         false,
         {50.2, 54},
         {-54, -50.2},
         {2.05, 2.4},
         {-2.4, -2.05},
         {10, 12},
         {-12, -10},
         true,
         true},
        {"PellixE before Pellix",
         pellixEAndPellix,
         false,
         {50.2, 54},
         {-54, -50.2},
         {2.05, 2.4},
         {-2.4, -2.05},
         {10, 12},
         {-12, -10},
         true,
         true},
        {"Pellix",
         Model(&TestModel::Pellix),
         false,
         {20.2, 24},
         {-24, -20.2},
         {5.05, 5.4},
         {-5.3, -5.05},
         {10, 12},
         {-12, -10},
         true,
         true},
        {"Dunmere",
         Model(&TestModel::Dunmere),
         false,
         {10.2, 14},
         {-14, -10.2},
         {1.05, 1.4},
         {-1.4, -1.05},
         {10, 12},
         {-12, -10},
         true,
         false},
        // The table's own Vce limits stay on a GemmelS.
        {"GemmelS",
         Model(&TestModel::GemmelS),
         false,
         {10.5, 12},
         {-12, -10.5},
         {2.65, 5.3},
         {-5.3, -2.65},
         {10, 12},
         {-12, -10},
         true,
         false},
        {"20 V",
         Model(&TestModel::Has20V),
         false,
         {20.2, 24},
         {-24, -20.2},
         {2.55, 2.8},
         {-2.8, -2.55},
         {10, 12},
         {-12, -10},
         true,
         true},
        {"plain",
         Model(nullptr),
         false,
         {10.2, 12},
         {-12, -10.2},
         {5.05, 5.3},
         {-5.3, -5.05},
         {10, 12},
         {-12, -10},
         true,
         true},
        // The high-current items keep their table limits while hidden.
        {"Brisane",
         Model(&TestModel::Brisane),
         false,
         {8, 11},
         {-11, -8},
         {5.05, 5.4},
         {-5.3, -5.05},
         {4, 4.2},
         {-4.2, -4},
         false,
         false},
        {"Mirlo",
         Model(&TestModel::Mirlo),
         false,
         {8, 11},
         {-11, -8},
         {5.05, 5.4},
         {-5.3, -5.05},
         {4, 4.2},
         {-4.2, -4},
         false,
         false},
        {"PellixE skipping high currents",
         Model(&TestModel::PellixE),
         true,
         {8, 11},
         {-11, -8},
         {5.05, 5.4},
         {-5.3, -5.05},
         {4, 4.2},
         {-4.2, -4},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new set for each case, because AdjustForModel changes the items in place and limits or
        // hidden items of one model could carry over to the next.
        Ttestparameters set;
        AdjustForModel(set, c.model, c.skipHiCurrents);
        Tmethodparameters& dc = TestGroupSet(set, 9);
        ExpectLimits(*FindTestItem(dc, "Vce max"), c.vceMax);
        ExpectLimits(*FindTestItem(dc, "Vce min"), c.vceMin);
        ExpectLimits(*FindTestItem(dc, "Imax hi"), c.imaxHi);
        ExpectLimits(*FindTestItem(dc, "Imin hi"), c.iminHi);
        ExpectLimits(*FindTestItem(dc, "Vappl max"), c.vapplMax);
        // Vmeas is held to the same windows as Vappl.
        ExpectLimits(*FindTestItem(dc, "Vmeas max"), c.vapplMax);
        ExpectLimits(*FindTestItem(dc, "Vappl min"), c.vapplMin);
        ExpectLimits(*FindTestItem(dc, "Vmeas min"), c.vapplMin);
        for (const char* name : kDcHighItems) {
            bool alarm = false;
            // Goes through std::string to compare the text; comparing two const char pointers
            // would compare addresses.
            for (const char* a : kDcAlarmItems) alarm = alarm || std::string(a) == name;
            EXPECT_EQ(FindTestItem(dc, name)->Working.InUse, alarm ? c.alarmsShown : c.highShown)
                << name;
        }
        // Hidden items leave the path index.
        EXPECT_EQ(dc.IndexOfName("Imax hi") > 0, c.highShown);
    }
}

TEST_F(TestFrame, OtherGroupsFollowTheModelFlags) {
    struct Case {
        const char* label;
        TestModel model;
        // Skipping high currents is the user's choice and no property of the model, so it is
        // passed beside the model.
        bool skipHiCurrents;
        // trimdacs stands for items in group 1, acDiv500 and negativeAcLimits for group 2,
        // gemmelSPeripherals for group 3, hiSpeed2 and pulseCf for group 11, and fastchrono for
        // group 12.
        bool trimdacs, acDiv500, negativeAcLimits, gemmelSPeripherals, hiSpeed2, pulseCf,
            fastchrono;
    };
    // Option bit 9, option bit 11 and GemmelS each bring the trimdacs and the negative AC limits
    // and take away AC DIV 500; these three columns change together. The pulse CF items appear on
    // Brisane and Mirlo but not when a plain model skips high currents, although all three lose
    // hiSpeed2 and fastchrono. A Dunmere loses fastchrono alone.
    const Case cases[] = {
        {"plain", Model(nullptr), false, false, true, false, false, true, false, true},
        {"option bit 9", Model(&TestModel::OptionBit9), false, true, false, true, false, true,
         false, true},
        {"option bit 11", Model(&TestModel::OptionBit11), false, true, false, true, false, true,
         false, true},
        {"GemmelS", Model(&TestModel::GemmelS), false, true, false, true, true, true, false, true},
        {"Brisane", Model(&TestModel::Brisane), false, false, true, false, false, false, true,
         false},
        {"Mirlo", Model(&TestModel::Mirlo), false, false, true, false, false, false, true, false},
        {"Dunmere", Model(&TestModel::Dunmere), false, false, true, false, false, true, false,
         false},
        {"skipping high currents", Model(nullptr), true, false, true, false, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Ttestparameters set;
        AdjustForModel(set, c.model, c.skipHiCurrents);
        const auto shown = [&set](std::int32_t group, const char* name) {
            return FindTestItem(TestGroupSet(set, group), name)->Working.InUse;
        };
        for (const char* trimdac :
             {"Trimdac[1]", "Trimdac[2]", "Trimdac[3]", "Trimdac[4]", "Trimdac[5]"})
            EXPECT_EQ(shown(1, trimdac), c.trimdacs) << trimdac;
        EXPECT_EQ(shown(2, "AC DIV 500"), c.acDiv500);
        Tmethodparameters& signals = TestGroupSet(set, 2);
        if (c.negativeAcLimits) {
            // Min stays the smaller number in a negative window: -1.1 to -0.9, not -0.9 to -1.1.
            // Turned round, the window would pass nothing.
            ExpectLimits(*FindTestItem(signals, "AcDAC HI"), {-1.1, -0.9});
            ExpectLimits(*FindTestItem(signals, "DAC fine"), {-0.0065, -0.0035});
            ExpectLimits(*FindTestItem(signals, "mDAC"), {-0.52, -0.48});
            ExpectLimits(*FindTestItem(signals, "AC DIV 32"), {-0.03525, -0.02725});
            ExpectLimits(*FindTestItem(signals, "AC in"), {-2.6, -2.4});
        } else {
            // Here only the sign is checked; a positive minimum shows that the limits were not
            // switched to the negative ones.
            EXPECT_GT(FindTestItem(signals, "AcDAC HI")->Working.Min, 0);
        }
        // A GemmelS hides all of these, whereas An in 2 HI, checked after the loop, stays visible
        // for every model in the table.
        for (const char* name :
             {"Busy LO", "Busy HI", "An in alarm+", "An in alarm-", "Digin 2 LO", "Digin 2 HI",
              "An in 3 LO", "An in 5 HI", "An in 8 HI", "AnOut 2 LO", "AnOut 2 HI"})
            EXPECT_EQ(shown(3, name), !c.gemmelSPeripherals) << name;
        EXPECT_TRUE(shown(3, "An in 2 HI"));
        EXPECT_EQ(shown(11, "pulse CA HiSpeed2"), c.hiSpeed2);
        for (const char* name : {"pulse CF 1", "pulse CF 2", "pulse CF 3"})
            EXPECT_EQ(shown(11, name), c.pulseCf) << name;
        EXPECT_EQ(shown(12, "Test fastchrono hipower"), c.fastchrono);
        EXPECT_EQ(shown(12, "Current clamp"), c.fastchrono);
    }
}

TEST_F(TestFrame, PassRuleIncludesBothLimitsExactly) {
    Tmethodparameter& item = Item(10, "LPF Y 10Hz");  // 8 .. 12 Hz
    struct Case {
        double value;
        bool passes;
    };
    // nextafter gives the closest double below 8 and above 12. A pass rule that rounded or allowed
    // a tolerance would let these two values through.
    const Case cases[] = {
        {8, true},
        {12, true},
        {std::nextafter(8.0, 0.0), false},
        {std::nextafter(12.0, 13.0), false},
        {10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        item.Working.Value = c.value;
        EXPECT_EQ(ItemPasses(item), c.passes);
    }
    // A window turned round passes nothing, not even its limits.
    item.Working.Min = 12;
    item.Working.Max = 8;
    // With min 12 and max 8, the value 8 fails the lower limit, 12 fails the upper one and 10
    // fails both.
    for (double value : {8.0, 10.0, 12.0}) {
        item.Working.Value = value;
        EXPECT_FALSE(ItemPasses(item)) << value;
    }
}

TEST_F(TestFrame, LimitTextsUseTheDisplayUnit) {
    // The prefix has a position of its own in front of the unit: it is blank for volts and m for
    // Imax, hence two spaces before V but one before mA.
    EXPECT_EQ(LimitsText(Item(9, "Vce max")), "Limits Vce max : min=10.500  V  max=12.000  V");
    EXPECT_EQ(LimitsText(Item(9, "Imax")), "Limits Imax : min=30.000 mA  max=45.000 mA");
    EXPECT_EQ(LimitsText(Item(10, "BW Logdac X")),
              "Limits BW Logdac X : min=0.700 MHz  max=1.500 MHz");
    // No unit: the blank prefix alone follows the number.
    EXPECT_EQ(LimitsText(Item(9, "Imax ovl")), "Limits Imax ovl : min=1    max=1  ");
}

TEST_F(TestFrame, HiddenItemsAreFoundByNameButHaveNoRow) {
    // The last argument skips high currents, which is what hides pulse CA HiSpeed2 here on a
    // default model.
    AdjustForModel(Production(), TestModel{}, true);
    Tmethodparameters& trace = TestGroupSet(Production(), 11);
    Tmethodparameter* hiSpeed2 = FindTestItem(trace, "pulse CA HiSpeed2");
    ASSERT_NE(hiSpeed2, nullptr);
    EXPECT_FALSE(trace.Exists("pulse CA HiSpeed2"));
    // -1 stands for no row, so a caller has to check for it before using the result as a grid
    // position.
    EXPECT_EQ(GridRowOf(trace, *hiSpeed2), -1);
    // The rows after it move up by one.
    EXPECT_EQ(GridRowOf(trace, *FindTestItem(trace, "pulse CA HiSpeed")), 1);
    EXPECT_EQ(GridRowOf(trace, *FindTestItem(trace, "pulse CA Standard")), 2);
    EXPECT_EQ(FindTestItem(trace, "no such item"), nullptr);
}

TEST_F(TestFrame, ExecuteSkipsGroupsByModel) {
    struct Case {
        const char* label;
        TestModel model;
        bool skipHiCurrents;
        std::vector<std::int32_t> skipped;
    };
    // Group 5 is skipped on request and on a Brisane or Mirlo, groups 3 and 7 on a Dunmere. The
    // GemmelS row is empty because its group 7 is not dropped by this rule; ExecuteAllGroups
    // leaves it out of the list instead.
    const Case cases[] = {
        {"plain", Model(nullptr), false, {}},
        {"skipping high currents", Model(nullptr), true, {5}},
        {"Brisane", Model(&TestModel::Brisane), false, {5}},
        {"Mirlo", Model(&TestModel::Mirlo), false, {5}},
        {"Dunmere", Model(&TestModel::Dunmere), false, {3, 7}},
        {"GemmelS", Model(&TestModel::GemmelS), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::int32_t> skipped;
        // Groups are numbered from 1, so the upper bound is included.
        for (std::int32_t g = 1; g <= kTestGroupCount; ++g)
            if (ProductionGroupSkipped(g, c.model, c.skipHiCurrents)) skipped.push_back(g);
        EXPECT_EQ(skipped, c.skipped);
    }
}

// Execute all visits every group but a GemmelS's group 7, and in each runs what Execute runs:
// the high-current ranges stay untouched when the user chose to skip them.
TEST_F(TestFrame, ExecuteAllRunsWhatExecuteRuns) {
    // Applies the two filters in turn, first the list of groups for the model, then the skip rule
    // for each group. For a GemmelS with high currents skipped, the list lacks 7 and the rule
    // removes 5, which leaves ten groups.
    const auto runs = [](const TestModel& model, bool skip) {
        std::vector<std::int32_t> groups;
        for (std::int32_t g : ExecuteAllGroups(model))
            if (!ProductionGroupSkipped(g, model, skip)) groups.push_back(g);
        return groups;
    };
    EXPECT_THAT(ExecuteAllGroups(Model(nullptr)),
                ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
    EXPECT_THAT(ExecuteAllGroups(Model(&TestModel::GemmelS)),
                ElementsAre(1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12));
    EXPECT_THAT(runs(Model(nullptr), true), ElementsAre(1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12));
    EXPECT_THAT(runs(Model(&TestModel::Brisane), false),
                ElementsAre(1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12));
    EXPECT_THAT(runs(Model(&TestModel::Dunmere), false),
                ElementsAre(1, 2, 4, 5, 6, 8, 9, 10, 11, 12));
    EXPECT_THAT(runs(Model(&TestModel::GemmelS), true),
                ElementsAre(1, 2, 3, 4, 6, 8, 9, 10, 11, 12));
}

// Execute all runs in each verification group's turn that group's own procedure, as Execute
// does, so Eapplied and Signals run too; a Dunmere has no second working electrode to test.
TEST_F(TestFrame, VerificationExecuteAllRunsEachGroupsOwnProcedure) {
    std::vector<std::int32_t> plain;
    std::vector<std::int32_t> dunmere;
    // Goes through all twelve groups although only the first five have a procedure, so that a
    // procedure returned for a later group would show up in the lists.
    for (std::int32_t g = 1; g <= kTestGroupCount; ++g) {
        // An empty result means that Execute all has nothing to run for this group; the value is
        // read only when there is one.
        if (auto p = VerificationExecuteAllProcedure(g, Model(nullptr))) plain.push_back(*p);
        if (auto p = VerificationExecuteAllProcedure(g, Model(&TestModel::Dunmere)))
            dunmere.push_back(*p);
    }
    EXPECT_THAT(plain, ElementsAre(1, 2, 3, 4, 5));
    EXPECT_THAT(dunmere, ElementsAre(1, 2, 3, 5));
    // This function takes no model, so group 4 still maps to procedure 4 here, while Execute all
    // leaves it out on a Dunmere.
    for (std::int32_t g = 1; g <= 5; ++g) EXPECT_EQ(VerificationExecuteProcedure(g), g);
    for (std::int32_t g = 6; g <= 12; ++g) EXPECT_FALSE(VerificationExecuteProcedure(g)) << g;
}

// Serial number, start, finish, software, firmware and configuration, in the order in which the
// reports print them.
const TestReportHeader kHeader{"A90001", "15-12-2026 10:00:00", "15-12-2026 10:20:00", 2236, 517,
                               3};

// 246 items in the twelve production groups; all pass but three, one of them hidden.
TEST_F(TestFrame, ProductionReportListsEveryFailingItem) {
    // Has to come before the values are filled in, because it sets the limits from which they are
    // taken.
    AdjustForModel(Production(), Model(&TestModel::Brisane), false);
    for (std::int32_t g = 1; g <= kTestGroupCount; ++g) {
        Tmethodparameters& set = TestGroupSet(Production(), g);
        for (std::int32_t i = 1; i <= set.Count(); ++i)
            set.Param(i).Working.Value = set.Param(i).Working.Min;
    }
    // From here four values are moved out of their windows: 0 lies below the 32653 of biasdac X
    // and the 5.05 of Imax hi, 1e9 is far too high for the current clamp, and 12 exceeds the 11 of
    // Vce max.
    Item(1, "biasdac X").Working.Value = 0;
    Item(9, "Imax hi").Working.Value = 0;  // hidden on a Brisane, still counted
    Item(12, "Current clamp").Working.Value = 1e9;
    Item(9, "Vce max").Working.Value = 12;  // the model's window ends at 11
    // Failures are numbered in the order of the groups and of the items within them, not in the
    // order set above: Vce max was changed last but is listed second. Hidden items count in both
    // totals.
    EXPECT_THAT(
        ProductionReport(kHeader, Production()),
        ElementsAre("Serial Nr. : A90001", "Test start : 15-12-2026 10:00:00",
                    "Test finish: 15-12-2026 10:20:00", "Software   : 2236", "Firmware   : 517",
                    "Config.    : 3", "--------------------------------------------",
                    "Non compliances:", "[1] : biasdac X", "[2] : Vce max", "[3] : Imax hi",
                    "[4] : Current clamp", "--------------------------------------------",
                    "Total tests executed: 246", "Total failed tests  : 4"));
}

TEST_F(TestFrame, ProductionReportOfAFreshRecordCountsEveryItem) {
    // An empty header must still print its lines, with a blank serial number and zeros for the
    // versions.
    const std::vector<std::string> report = ProductionReport(TestReportHeader{}, Production());
    // Stops the test before the fixed indexes below could run past the end. Eleven is the length
    // of a report without failures: eight lines before the list and three after it.
    ASSERT_GE(report.size(), 11u);
    EXPECT_EQ(report[0], "Serial Nr. : ");
    EXPECT_EQ(report[3], "Software   : 0");
    EXPECT_EQ(report[report.size() - 2], "Total tests executed: 246");
    // "biasdac X" defaults to 0 below its window of 32653 .. 32883.
    EXPECT_EQ(report[8], "[1] : biasdac X");
}

TEST_F(TestFrame, DeviceTextNamesModelOptionsAndEdition) {
    struct Case {
        const char* expected;
        DerivedFlags flags;
    };
    // Starts from default flags and lets the given function set some, so each row shows just the
    // flags that matter to its text.
    const auto flags = [](auto set) {
        DerivedFlags f;
        set(f);
        return f;
    };
    // Mirlo takes precedence over Brisane, and PellixE over Pellix. The 20 V flag is named on a
    // GemmelS but not on a Dunmere. Power editions 1, 2 and 3 print as 10800, 20250 and 10040, and
    // the options follow in a fixed order, each with a plus sign.
    const Case cases[] = {
        {"Torvane", DerivedFlags{}},
        {"Mirlo", flags([](DerivedFlags& f) { f.IsMirlo = f.IsBrisane = true; })},
        {"Brisane.10040+FRA", flags([](DerivedFlags& f) {
             f.IsBrisane = true;
             f.PowerEdition = 3;
             f.HasFRA = true;
         })},
        {"Dunmere", flags([](DerivedFlags& f) { f.IsDunmere = f.Has20V = true; })},
        {"GemmelS.20V", flags([](DerivedFlags& f) { f.IsGemmelS = f.Has20V = true; })},
        {"Torvane.PellixE", flags([](DerivedFlags& f) { f.IsPellixE = f.IsPellix = true; })},
        {"Torvane.Pellix.10800+BiStat+LinScan+Coul+HiSens+FRA", flags([](DerivedFlags& f) {
             f.IsPellix = true;
             f.PowerEdition = 1;
             f.HasBiStat = f.HasLinScan = f.HasCoul = f.HasHiSens = f.HasFRA = true;
         })},
        {"Torvane.20250", flags([](DerivedFlags& f) { f.PowerEdition = 2; })},
    };
    for (const Case& c : cases) EXPECT_EQ(VerificationDeviceText(c.flags), c.expected);
}

// A Mirlo: Eapplied without the 10 V items, Estat and IStat from 10 mA down, no BiStat item.
TEST_F(TestFrame, VerificationReportOfAScriptedRun) {
    TEnvoptionfile record;
    record.Flags() = DerivedFlags{};
    // A Mirlo has both flags set here, as in the device text test above, where the name printed is
    // still Mirlo.
    record.Flags().IsMirlo = record.Flags().IsBrisane = true;
    TSticktestparameters stick;
    // Decides which items are in use on this model, and so which rows the report will have.
    MarkApplicableItems(stick, record);
    Tmethodparameters& eapplied = TestGroupSet(stick, 1);
    // -1V is left out on purpose: it keeps the value 0, outside -1.003 to -0.993, and is reported
    // as failed. -4.02 fails as well, since its window ends at -4.01.
    const std::pair<const char*, double> values[] = {
        {"0V", 0.0005}, {"+1V", 1.0}, {"+4V", 4.0}, {"-4V", -4.02}};
    for (const auto& [name, value] : values) FindTestItem(eapplied, name)->Working.Value = value;
    // The report prints 1e-9 as 1.000 in this row, inside 0.900 to 1.100. It is the only row of
    // its table that passes.
    FindTestItem(TestGroupSet(stick, 2), "+1nA")->Working.Value = 1e-9;

    const std::string kHeaderRow = "|          |     Value | min limit | max limit | ";
    // Forty-nine dashes equal the width of the header row, including the space after its last bar.
    const std::string kDashes(49, '-');
    // A star marks a failed row. The second table goes down to 1 nA, the third stops at 100 nA and
    // has windows ten times as wide from 1 mA down. The fourth has no applicable items but still
    // prints its header row and dashes. Voltages show four decimals, currents three.
    const std::vector<std::string> expected = {
        "Serial Nr. : A90001",
        "Test start : 15-12-2026 10:00:00",
        "Test finish: 15-12-2026 10:20:00",
        "Software   : 2236",
        "Firmware   : 517",
        "Config.    : 3",
        "Device     : Mirlo",
        "--------------------------------------------",
        "Test results",
        "",
        kHeaderRow,
        kDashes,
        "|   0V     |    0.0005 |   -0.0010 |    0.0010 | ",
        "|   +1V    |    1.0000 |    0.9970 |    1.0030 | ",
        "|*  -1V    |    0.0000 |   -1.0030 |   -0.9930 | ",
        "|   +4V    |    4.0000 |    3.9900 |    4.0100 | ",
        "|*  -4V    |   -4.0200 |   -4.0100 |   -3.9900 | ",
        "",
        kHeaderRow,
        kDashes,
        "|*  +10mA  |     0.000 |     0.990 |     1.010 | ",
        "|*  -10mA  |     0.000 |    -1.010 |    -0.990 | ",
        "|*  +1mA   |     0.000 |     0.999 |     1.001 | ",
        "|*  -1mA   |     0.000 |    -1.001 |    -0.999 | ",
        "|*  +100uA |     0.000 |    99.900 |   100.100 | ",
        "|*  -100uA |     0.000 |  -100.100 |   -99.900 | ",
        "|*  +10uA  |     0.000 |     9.990 |    10.010 | ",
        "|*  -10uA  |     0.000 |   -10.010 |    -9.990 | ",
        "|*  +1uA   |     0.000 |     0.999 |     1.001 | ",
        "|*  -1uA   |     0.000 |    -1.001 |    -0.999 | ",
        "|*  +100nA |     0.000 |    99.900 |   100.100 | ",
        "|*  -100nA |     0.000 |  -100.100 |   -99.900 | ",
        "|*  +10nA  |     0.000 |     9.950 |    10.050 | ",
        "|*  -10nA  |     0.000 |   -10.050 |    -9.950 | ",
        "|   +1nA   |     1.000 |     0.900 |     1.100 | ",
        "|*  -1nA   |     0.000 |    -1.100 |    -0.900 | ",
        "",
        kHeaderRow,
        kDashes,
        "|*  +10mA  |     0.000 |     0.990 |     1.010 | ",
        "|*  -10mA  |     0.000 |    -1.010 |    -0.990 | ",
        "|*  +1mA   |     0.000 |     0.990 |     1.010 | ",
        "|*  -1mA   |     0.000 |    -1.010 |    -0.990 | ",
        "|*  +100uA |     0.000 |    99.000 |   101.000 | ",
        "|*  -100uA |     0.000 |  -101.000 |   -99.000 | ",
        "|*  +10uA  |     0.000 |     9.900 |    10.100 | ",
        "|*  -10uA  |     0.000 |   -10.100 |    -9.900 | ",
        "|*  +1uA   |     0.000 |     0.990 |     1.010 | ",
        "|*  -1uA   |     0.000 |    -1.010 |    -0.990 | ",
        "|*  +100nA |     0.000 |    99.000 |   101.000 | ",
        "|*  -100nA |     0.000 |  -101.000 |   -99.000 | ",
        "",
        kHeaderRow,
        kDashes,
        "--------------------------------------------",
    };
    EXPECT_THAT(VerificationReport(kHeader, record.Flags(), stick), ElementsAreArray(expected));
}

TEST_F(TestFrame, ApplicableItemsFollowTheModelClass) {
    TEnvoptionfile record;
    record.Flags() = DerivedFlags{};  // a plain Torvane
    TSticktestparameters stick;
    MarkApplicableItems(stick, record);
    Tmethodparameters& estat = TestGroupSet(stick, 2);
    EXPECT_TRUE(FindTestItem(estat, "+5A")->Working.InUse);   // 415: plain, Pellix, GemmelS
    EXPECT_TRUE(FindTestItem(estat, "+1nA")->Working.InUse);  // all
    EXPECT_FALSE(FindTestItem(TestGroupSet(stick, 4), "+10mA")->Working.InUse);  // 406
    // The same set is marked a second time, so marking must be able to bring back an item that an
    // earlier call hid, not only hide more.
    record.Flags().IsGemmelS = true;
    MarkApplicableItems(stick, record);
    EXPECT_TRUE(FindTestItem(TestGroupSet(stick, 4), "+10mA")->Working.InUse);
    // Exists asks the path index, so the index has to be brought up to date together with InUse.
    EXPECT_TRUE(TestGroupSet(stick, 4).Exists("+10mA"));
}

}  // namespace
