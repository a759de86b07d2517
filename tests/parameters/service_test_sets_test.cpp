/*
 * Checks the service test lists, their item sets and the descriptor tables behind them. A list
 * such as Ttestparameters holds Boolean group switches, each owning a child set of Float items;
 * the tests walk this tree by 1-based position, by name path and through the saved text. Child
 * sets come from the installed factories, so the fixture installs them before a test constructs a
 * list. Limits and values are stored in base units, and the text methods convert them for display.
 */
#include "parameters/service_test_sets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "parameters/choice_lists.h"
#include "parameters/g_parametersets.h"
#include "parameters/service_test_tables.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

// The inherited TearDown resets the factories and choice lists, so installing them here is enough
// for a test to start complete.
class ServiceTestSets : public parameter_test::ProgramStateTest {
protected:
    void SetUp() override { InstallParameterSetFactories(ProgramParameterFramework()); }
};

// itemSet is a reference to a type_info object, which lives until the program ends, so the
// file-level table can hold it. The reference also means a GroupCase cannot be assigned to.
struct GroupCase {
    const char* name;
    const std::type_info& itemSet;
    std::int32_t items;
};

// Checks count neighbouring groups starting at position first, where the position must also equal
// the group's Id. With first = 6, entry 2 of the table is compared with position 8, "AC ctest".
void ExpectGroups(Tmethodparameters& list, std::int32_t first, const GroupCase* cases,
                  std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const GroupCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::int32_t position = first + static_cast<std::int32_t>(i);
        Tmethodparameter& group = list.Param(position);
        EXPECT_EQ(group.Working.Name, c.name);
        EXPECT_EQ(group.Working.Id, position);
        EXPECT_EQ(group.Working.Kind, ParameterKind::Boolean);
        EXPECT_TRUE(group.Working.Flag);
        EXPECT_EQ(group.Working.HelpId, 1450);
        // Guards the dereferences below. A fatal assertion leaves this helper only, so the calling
        // test continues with its next statement.
        ASSERT_NE(group.ChildSet, nullptr);
        // On a dereferenced pointer to a polymorphic class, typeid yields the type of the actual
        // object, so a set of the wrong class fails even if its item count fits.
        EXPECT_EQ(typeid(*group.ChildSet), c.itemSet);
        EXPECT_EQ(group.ChildSet->Count(), c.items);
        EXPECT_TRUE(group.ChildSet->ExpandInline);
        EXPECT_TRUE(group.ChildSet->ListLayout);
    }
}

// Shared by the production and the verification list, so a change to one of these seven groups has
// to hold for both.
const GroupCase kProductionGroups6To12[] = {
    {"CR low", typeid(Tcrlowtestparameters), 38},
    {"CR BiStat", typeid(Tcrbistattestparameters), 14},
    {"AC ctest", typeid(Tacctestparameters), 10},
    {"DC mtest", typeid(Tdcmtestparameters), 24},
    {"AC mtest", typeid(Tacmtestparameters), 16},
    {"Time constants", typeid(Ttraceparameters), 26},
    {"Scan test", typeid(Tscantestparameters), 15},
};

TEST_F(ServiceTestSets, ProductionListOwnsOneItemSetPerSwitch) {
    Ttestparameters list;
    // Five groups plus the seven shared ones make 12. The check is fatal so that the positions
    // looked up below exist.
    ASSERT_EQ(list.Count(), 12);
    const GroupCase first[] = {
        {"PGA test", typeid(Tpgatestparameters), 17},
        {"Signals", typeid(Tsignaltestparameters), 10},
        {"Peripherals", typeid(Tperipheraltestparameters), 36},
        {"Logdac", typeid(Tlogdactestparameters), 28},
        {"CR high", typeid(Tcrhightestparameters), 12},
    };
    ExpectGroups(list, 1, first, std::size(first));
    ExpectGroups(list, 6, kProductionGroups6To12, std::size(kProductionGroups6To12));
}

TEST_F(ServiceTestSets, VerificationListReplacesTheFirstFiveSwitches) {
    TSticktestparameters list;
    ASSERT_EQ(list.Count(), 12);
    // "Signals" names a different set here: 9 items of TPsignaltestparameters at position 5,
    // against 10 of Tsignaltestparameters at position 2 of the production list.
    const GroupCase first[] = {
        {"Eapplied", typeid(TEappliedtestparameters), 7},
        {"Estat", typeid(TEstattestparameters), 22},
        {"Istat", typeid(TIstattestparameters), 18},
        {"BiStat", typeid(TBiStattestparameters), 16},
        {"Signals", typeid(TPsignaltestparameters), 9},
    };
    ExpectGroups(list, 1, first, std::size(first));
    ExpectGroups(list, 6, kProductionGroups6To12, std::size(kProductionGroups6To12));
}

// The group lists and the performance sets show their items as one list with the child sets
// expanded inline, like every item set.
TEST_F(ServiceTestSets, ListsAndPerformanceSetsUseTheListLayout) {
    // The order matters, since the counts at the end pick the performance sets by index 2 and 3.
    const std::unique_ptr<Tmethodparameters> sets[] = {
        std::make_unique<Ttestparameters>(), std::make_unique<TSticktestparameters>(),
        std::make_unique<Tperformancetestparameters>(), std::make_unique<Tstickparameters>()};
    for (const auto& set : sets) {
        SCOPED_TRACE(typeid(*set).name());
        EXPECT_TRUE(set->ExpandInline);
        EXPECT_TRUE(set->ListLayout);
    }
    EXPECT_EQ(sets[2]->Count(), 17);
    EXPECT_EQ(sets[3]->Count(), 17);
}

TEST_F(ServiceTestSets, EveryItemIsAStoredShownFloatWithoutChildren) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end. A set type with an empty table adds no checks.
    for (int setType = 0; setType <= 255; ++setType) {
        for (const p_parrecord& row : TestDescriptorTable(static_cast<std::uint8_t>(setType))) {
            SCOPED_TRACE(row.Name);
            EXPECT_EQ(row.Kind, ParameterKind::Float);
            EXPECT_TRUE(row.InUse);
            EXPECT_TRUE(row.Visible);
            EXPECT_FALSE(row.HasChildren);
        }
    }
    for (const p_parrecord& row : PerformanceTestTable()) EXPECT_EQ(row.Kind, ParameterKind::Float);
    for (const p_parrecord& row : CalibrationStickTable()) {
        EXPECT_EQ(row.Kind, ParameterKind::Float);
    }
}

TEST_F(ServiceTestSets, TellingItemsAsListed) {
    struct Case {
        std::unique_ptr<Tmethodparameters> set;
        std::int32_t row;
        const char* name;
        std::int32_t id;
        std::int32_t helpId;
        const char* unitText;
        const char* format;
        double min;
        double max;
        double value;
    };
    // The row is the position in the set and need not match the id: row 1 of set 38 has id 7.
    // Limits are in base units whatever the unit text says, so the window of -1nA is -1.1e-09 to
    // -9e-10. Help ids 0xFFFF and -1 are different values in this 32-bit field. The literal before
    // "F" is split because F is a hex digit and would otherwise be read as part of the escape.
    Case cases[] = {
        {CreateParameterSet(36), 6, "+10V", 6, 0x2FDF, " V", "0.0000", 9.99, 10.01, 0},
        {CreateParameterSet(37), 22, "-1nA", 22, 0xFFFF, "nA", "0.000", -1.1e-09, -9e-10, 0},
        {CreateParameterSet(38), 1, "+10mA", 7, 1030, "mA", "0.000", 0.0099, 0.0101, 0},
        {CreateParameterSet(38), 16, "-1nA", 22, 1030, "nA", "0.000", -1.001e-09, -9.99e-10, 0},
        {CreateParameterSet(39), 9, "+1mA", 9, 0xFFFF, "mA", "0.000", 0.00099, 0.00101, 0},
        {CreateParameterSet(42), 9, "I-", 9, 0xFFFF, " ", "0.", 0.997, 1.001, 0},
        {CreateParameterSet(43), 10, "Trimdac[5]", 35, 1030, "  ", "0.", 1000, 64000, 32768},
        {CreateParameterSet(43), 12, "acDAC gain", 10, 1030, " ", "0.000", 0.9, 1.1, 1},
        {CreateParameterSet(44), 10, "AC in", 10, 1030, " V", "0.0000", 2.4, 2.6, 0},
        {CreateParameterSet(45), 2, "Digout 1 LO", 2, 1030, " V", "0.00", 2.5, 5.5, 0},
        {CreateParameterSet(45), 36, "An in alarm-", 36, 1030, " ", "0.", -0.1, 0.1, 0},
        {CreateParameterSet(46), 8, "gain16 Y", 8, 1030, " ", "0.0000", 0.97, 1.03, 0},
        {CreateParameterSet(46), 28, "gain16384 Y", 28, 1030, " ", "0.0000", 0.5, 1.5, 0},
        {CreateParameterSet(47), 6, "100uA gain", 6, 1030, " ", "0.000", 0.97, 1.03, 0},
        {CreateParameterSet(47), 15, "1nA offset", 15, 1030, "mV", "0.00", -0.025, 0.025, 0},
        {CreateParameterSet(47), 17, "Intern_Xrc", 21, 410, "\xC2\xB5 ", "0.000", -1.1e-06, -9e-07,
         -1e-06},
        {CreateParameterSet(47), 35, "CRlin_1nA", 45, 410, "Mohm", "0.000", 980000000, 1020000000,
         -1},
        {CreateParameterSet(47), 38, "CRlinI_100uAdev", 52, 410, " %", "0.000", -0.2, 0.2, 0},
        {CreateParameterSet(48), 14, "10nA gain", 14, 1030, " ", "0.0000", 0.97, 1.03, 0},
        {CreateParameterSet(49), 6, "100mA gain", 7, 1030, " ", "0.000", 0.98, 1.02, 0},
        {CreateParameterSet(49), 11, "CRlin_100mA", 15, 410, " ohm", "0.000", 9.9, 10.1, -1},
        {CreateParameterSet(50), 4, "phase error", 4, -1, " deg", "0.0000", -2, 2, 0},
        {CreateParameterSet(50), 5, "Z corr_err", 11, 103, " %", "0.0000", -0.2, 0.2, 0},
        {CreateParameterSet(50), 10, "Cp", 8, 107, "pF", "0.000", 1e-13, 8e-12, 0},
        {CreateParameterSet(51), 24, "Emin alarm-", 24, 1030, " ", "0.", 0.9, 1.1, 0},
        {CreateParameterSet(52), 1, "BW Logdac X", 1, 301, "MHz", "0.000", 700000, 1500000,
         1000000},
        {CreateParameterSet(53), 26, "pulse Decoupler Y 5Hz", 26, 219, "ms", "0.000", 0.025, 0.04,
         0},
        {CreateParameterSet(56), 15, "Noise_1nA", 42, 410, "pA", "0.000", -7.5e-11, 7.5e-11, 0},
        {std::make_unique<Tperformancetestparameters>(), 17, "AC_test_C1", 14, 1030,
         "\xC2\xB5"
         "F",
         "0.0000", 8e-07, 1.2e-06, 1e-06},
        {std::make_unique<Tstickparameters>(), 3, "I_100mA", 5, 1030, "mA", "0.00", 0.097, 0.103,
         0.1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.set, nullptr);
        const Tmethodparameter& item = c.set->Param(c.row);
        EXPECT_EQ(item.Working.Name, c.name);
        EXPECT_EQ(item.Working.Id, c.id);
        EXPECT_EQ(item.Working.HelpId, c.helpId);
        // The first character is the prefix, or a blank when there is none: "mV" against " V".
        EXPECT_EQ(item.UnitText(), c.unitText);
        EXPECT_EQ(item.Working.Format, c.format);
        // Compares doubles exactly, so a limit computed from a nominal and a tolerance could fail
        // by its last bit where the written literal passes.
        EXPECT_EQ(item.Working.Min, c.min);
        EXPECT_EQ(item.Working.Max, c.max);
        EXPECT_EQ(item.Working.Value, c.value);
    }
}

// The performance window's items start at their nominal value, the value a sound instrument
// gives; a nominal outside its own window (30 mA against 97-103 mA) misstates the test.
TEST_F(ServiceTestSets, PerformanceItemsStartAtANominalInsideTheirWindow) {
    Tperformancetestparameters performance;
    Tstickparameters stick;
    // The casts give both elements one type; a braced list of two different pointer types would
    // not compile in a range-based for.
    for (Tmethodparameters* set : {static_cast<Tmethodparameters*>(&performance),
                                   static_cast<Tmethodparameters*>(&stick)}) {
        for (std::int32_t i = 1; i <= set->Count(); ++i) {
            const Tmethodparameter& item = set->Param(i);
            SCOPED_TRACE(item.Working.Name);
            // Both bounds are inclusive, so a nominal lying on a limit passes. I_100mA, for
            // example, has 0.097 <= 0.1 <= 0.103.
            EXPECT_LE(item.Working.Min, item.Working.Value);
            EXPECT_LE(item.Working.Value, item.Working.Max);
        }
    }
}

TEST_F(ServiceTestSets, LimitsShowInTheDisplayUnit) {
    Tpgatestparameters pga;
    // 0.151 mV .. 0.155 mV, written with four decimals.
    EXPECT_EQ(pga.Param(5).MinText(), "0.1510");
    // The limit is held in volts: 0.000155 times 1000 gives 0.155, which the item's format pads to
    // "0.1550". The text carries no unit.
    EXPECT_EQ(pga.Param(5).MaxText(), "0.1550");
    Tacmtestparameters acm;
    EXPECT_EQ(acm.Param(1).GetDisplayText(), "1.000");
    EXPECT_EQ(acm.Param(3).MaxText(), "8.000");
}

TEST_F(ServiceTestSets, ItemsAreFoundByNameIgnoringCase) {
    Tperipheraltestparameters set;
    // The name index has to be rebuilt before ParamByName is used on a newly made set.
    set.RebuildIndex();
    EXPECT_EQ(&set.ParamByName("Busy Hi"), &set.Param(9));
    Ttestparameters list;
    list.RebuildIndex();
    // An item below a group is reached as group.item. Both groups looked up here start with a
    // "10mA offset", so the group part decides which one is found. Comparing addresses proves that
    // the lookup returns the list's own item and not a copy.
    EXPECT_EQ(&list.ParamByName("cr low.10mA OFFSET"), &list.Param(6).ChildSet->Param(1));
    EXPECT_EQ(&list.ParamByName("CR BiStat.10mA offset"), &list.Param(7).ChildSet->Param(1));
}

TEST_F(ServiceTestSets, MeasuredValuesSurviveTheResultText) {
    Ttestparameters measured;
    measured.Param(6).ChildSet->Param(17).Working.Value = -1.0000123e-06;
    measured.Param(3).ChildSet->Param(1).Working.Value = 5.01;
    std::string stream;
    measured.SaveToStream(stream);
    // An item is saved as one path=value line ended by CR LF, with a capital E and no zero padding
    // in the exponent. The leading line break in the expected text makes sure the path starts its
    // line.
    EXPECT_THAT(stream, testing::HasSubstr("\r\nCR low.Intern_Xrc=-1.0000123E-6\r\n"));

    // Loading into a second list shows that the values come from the text. They must match
    // exactly, so saving has to write enough digits: cut to -1.0E-6, the reading would lose its
    // deviation from the nominal.
    Ttestparameters read;
    read.LoadFromStream(stream);
    EXPECT_EQ(read.Param(6).ChildSet->Param(17).Working.Value, -1.0000123e-06);
    EXPECT_EQ(read.Param(3).ChildSet->Param(1).Working.Value, 5.01);
}

}  // namespace
