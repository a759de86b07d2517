/*
 * Checks which parameters of the main table are in use for each group and technique, and how the
 * instrument model, its options and the access level change that. The earlier tests ask
 * IsParameterUsed directly, with ids looked up by name in the descriptor table, so they need just
 * the model, test-run flag and program level to be set beforehand. The last two go through Choose
 * and read the method's own in-use flags or its saved file, which brings in the mode and the
 * method level as well. The golden files tie the whole path together, from selection to saved
 * bytes and back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/method_parameter_ids.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "parameters/parameter_tables.h"
#include "tests/instrument/configurator_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace configurator_test;

using ParameterUse = ConfiguratorTest;

// Techniques per group, indexed by group. The loops below take their bounds from here, so a
// technique that is not counted here is skipped by them without any failure.
const std::vector<int> kTechniqueCounts = {4, 4, 4, 8, 4, 7};

// Turns a name into its id so that the tests stay readable and do not repeat the constants they
// check.
std::int32_t IdOf(std::string_view name) {
    for (const p_parrecord& row : DescriptorTable(1))
        if (row.Name == name) return row.Id;
    // A fatal assertion cannot be used in a function that returns a value, so the test is marked
    // as failed here and goes on with -1.
    ADD_FAILURE() << "no main-table parameter " << name;
    return -1;
}

// Names of the main-table parameters in use for (g, t), in table order, "|" between them.
std::string UsedNames(const Tmethodconfigurator& configurator, int g, int t) {
    // Asks the configurator itself and not a method's in-use flags, so nothing has to be chosen
    // first and the technique may lie outside the catalogue.
    std::string names;
    for (const p_parrecord& row : DescriptorTable(1)) {
        if (!configurator.IsParameterUsed(row.Id, static_cast<std::uint8_t>(g),
                                          static_cast<std::uint8_t>(t)))
            continue;
        // The separator goes in front of each name but the first, so there is none at the end and
        // an empty result stays "".
        if (!names.empty()) names += "|";
        names += row.Name;
    }
    return names;
}

// The rules work with numeric ids while the table is found by name. If a row is renumbered or a
// constant mistyped, a rule would silently act on a different parameter, and this comparison is
// what shows it.
TEST(MethodIds, NameTheMainTableParametersTheRulesMean) {
    struct Case {
        std::int32_t id;
        const char* name;
    };
    namespace ids = method_ids;
    const Case cases[] = {
        {ids::kMethod, "Method"},
        {ids::kTechnique, "Technique"},
        {ids::kDconfig, "Dconfig"},
        {ids::kCurrentRange, "Current Range"},
        {ids::kFilter, "Filter"},
        {ids::kAux, "AUX"},
        {ids::kMode, "Mode"},
        {ids::kScanrate, "Scanrate"},
        {ids::kIntervalTime, "Interval time"},
        {ids::kEStart, "E start"},
        {ids::kEEnd, "E end"},
        {ids::kVertex1, "Vertex 1"},
        {ids::kVertex2, "Vertex 2"},
        {ids::kEStep, "E step"},
        {ids::kNScans, "N scans"},
        {ids::kTessel32Offsets, "Tessel32_offsets"},
        {ids::kCycles, "Cycles"},
        {ids::kThresholds, "Thresholds"},
        {ids::kCyclesSeparate, "Cycles separate"},
        {ids::kCiAtLevel2, "CI at Level[2]"},
        {ids::kPulseTime, "Pulse time"},
        {ids::kSqrwvFrequency, "SQRWV frequency"},
        {ids::kIStep, "I step"},
        {ids::kIscanrate, "Iscanrate"},
        {ids::kDataReduction, "Data reduction"},
        {ids::kReport, "Report"},
        {ids::kMconfig, "Mconfig"},
        {ids::kPotentialRange, "Potential range"},
        {ids::kConnectTo, "Connect to"},
        {ids::kAnalogInputs, "Analog inputs"},
        {ids::kAutoCR, "AutoCR"},
        {ids::kBiStat, "BiStat"},
        {ids::kApplyWrtOcp, "Apply wrt OCP"},
        {ids::kIrFeedback, "IR feedback"},
        {ids::kEAtWe2, "E at WE2"},
        {ids::kCurrentFilter, "CurrentFilter"},
        {ids::kModules, "Modules"},
        {ids::kAnout2, "Anout2"},
        {ids::kAlpha, "Alpha"},
        {ids::kDummyCell, "DummyCell"},
        {ids::kTessel32AllChannels, "Tessel32_allchannels"},
        {ids::kDynamicVertexes, "DynamicVertexes"},
    };
    for (const Case& c : cases) EXPECT_EQ(IdOf(c.name), c.id) << c.name;
}

TEST_F(ParameterUse, OneTechniqueSetInFull) {
    // A plain Torvane: no Mirlo, GemmelS, Tessel32 or FastScan rules apply.
    EXPECT_EQ(UsedNames(*configurator_, 5, 5),
              "Method|Technique|Dconfig|Title|Interval time|Run time|Equilibration time|"
              "Current Range|Potential range|Filter|Stability|DummyCell|Detector config|"
              "Calibration mode|Analog inputs|Data Options|Automatic save|AUX|Anout2|ITEST|"
              "RecordBoth|Report|Mconfig");
    EXPECT_EQ(UsedNames(*configurator_, 3, 4),
              "Method|Technique|Dconfig|Title|E start|E end|Equilibration time|"
              "Deposition time|Current stripping|Current Range|Filter|CurrentFilter|Stability|"
              "Connect to|DummyCell|Detector config|Calibration mode|Pretreatment|AUX|Anout2|"
              "ITEST|Report|Mconfig");
}

TEST_F(ParameterUse, TheCommonParametersAreInUseForEveryTechniqueWithThreeExceptions) {
    const std::vector<std::string> common = {
        "Method",    "Technique",       "Dconfig",          "Title", "Current Range",      "Filter",
        "Stability", "Detector config", "Calibration mode", "ITEST", "Equilibration time", "AUX"};
    // The two flags only shape the expectation. The caller must already have brought the
    // configurator into the matching state, as the lambda changes nothing itself.
    auto check = [&](bool mirlo, bool fastScan) {
        for (int g = 0; g < 6; ++g) {
            for (int t = 0; t < kTechniqueCounts[static_cast<std::size_t>(g)]; ++t) {
                for (const std::string& name : common) {
                    SCOPED_TRACE(testing::Message()
                                 << name << " at " << g << "," << t << (mirlo ? " Mirlo" : "")
                                 << (fastScan ? " FastScan" : ""));
                    bool expected = true;
                    // The Eoc monitor, group 5 technique 0, is the one technique without a current
                    // range. The other two exceptions depend on the instrument or the mode and
                    // hold for all techniques.
                    if (name == "Current Range" && g == 5 && t == 0) expected = false;
                    if (name == "Filter" && fastScan) expected = false;
                    if (name == "AUX" && (mirlo || fastScan)) expected = false;
                    EXPECT_EQ(configurator_->IsParameterUsed(IdOf(name), g, t), expected);
                }
            }
        }
    };
    check(false, false);
    UseModel({'A', kTorvaneReport, kOptFastScan});
    // FastScan is state the configurator keeps from the last rebuild. It is switched on through a
    // technique that offers it and then stays on while the check asks about all the others.
    Choose(1, 0, 2);
    ASSERT_TRUE(configurator_->FastScan());
    check(false, true);
    UseModel({'A', kTorvaneReport | kReportsMirlo, 0});
    // The rebuild in Standard mode is needed to switch FastScan off again. Without it the filter
    // would still be out of use and the Mirlo check would fail.
    Choose(1, 0, 0);
    check(true, false);
}

// Unlike a selection through the parameters, this query accepts numbers past the catalogue. Groups
// 0 and 1 answer as for their Standard technique, groups 3 and 5 and an unknown group with the
// shared parameters alone, and groups 2 and 4 with a set of their own.
TEST_F(ParameterUse, TechniquesPastTheCatalogueUseTheirGroupsFallback) {
    EXPECT_EQ(UsedNames(*configurator_, 0, 4), UsedNames(*configurator_, 0, 0));
    EXPECT_EQ(UsedNames(*configurator_, 1, 200), UsedNames(*configurator_, 1, 0));
    const std::string none =
        "Method|Technique|Dconfig|Title|Equilibration time|Current Range|Filter|Stability|"
        "DummyCell|Detector config|Calibration mode|AUX|Anout2|ITEST|Report|Mconfig";
    EXPECT_EQ(UsedNames(*configurator_, 3, 8), none);
    EXPECT_EQ(UsedNames(*configurator_, 5, 7), none);
    EXPECT_EQ(UsedNames(*configurator_, 9, 0), none);
    // The transients keep what belongs to the group, such as Mode, Levels and Interval time, even
    // for a technique number that does not exist.
    EXPECT_EQ(UsedNames(*configurator_, 2, 4),
              "Method|Technique|Dconfig|Mode|Title|Levels|Interval time|Equilibration time|"
              "Current Range|Filter|CurrentFilter|Stability|DummyCell|Detector config|"
              "Calibration mode|Analog inputs|AutoCR|Apply wrt OCP|IR feedback|BiStat|Data Options|"
              "Automatic save|AUX|Anout2|ITEST|RecordBoth|Report|Mconfig");
    EXPECT_EQ(UsedNames(*configurator_, 4, 4),
              "Method|Technique|Dconfig|Title|E start|Equilibration time|Frequencies|"
              "Current Range|Fixedgains|Filter|Coupling|Stability|Connect to|DummyCell|"
              "Detector config|Calibration mode|AutoCR|Apply wrt OCP|Cell after meas|"
              "Data Options|Automatic save|AUX|Anout2|ITEST|Report|Mconfig");
}

TEST_F(ParameterUse, InstrumentRulesPerModelAndOption) {
    const std::int32_t connectTo = IdOf("Connect to");
    const std::int32_t biStat = IdOf("BiStat");
    const std::int32_t offsets = IdOf("Tessel32_offsets");
    const std::int32_t allChannels = IdOf("Tessel32_allchannels");
    const std::int32_t applyWrtOcp = IdOf("Apply wrt OCP");
    const std::int32_t irFeedback = IdOf("IR feedback");
    const std::int32_t eAtWe2 = IdOf("E at WE2");
    // programLevel is the level of the program's framework, not the one stored in the method's
    // configuration word.
    struct Case {
        const char* name;
        Model model;
        bool testRun;
        std::int32_t programLevel;
        std::int32_t id;
        int group;
        int technique;
        bool expected;
    };
    // Several rows exist to show which rule wins. Tessel32 refuses "Connect to" even in a test run
    // at service level, whereas a GemmelS allows it in either of those two situations but not at
    // level 1. Booster type II overrides the technique's own list: the Eoc monitor does not list
    // "Connect to", yet it is in use there.
    const Case cases[] = {
        {"Torvane connects", {}, false, 0, connectTo, 1, 0, true},
        {"Tessel32 offsets for a potential technique",
         {'A', kTorvaneReport, kOptTessel32},
         false,
         0,
         offsets,
         1,
         0,
         true},
        {"no Tessel32 offsets for a current technique",
         {'A', kTorvaneReport, kOptTessel32},
         false,
         0,
         offsets,
         1,
         3,
         false},
        {"no Tessel32 offsets without the module", {}, false, 0, offsets, 1, 0, false},
        {"Tessel32 never connects",
         {'A', kTorvaneReport, kOptTessel32},
         true,
         2,
         connectTo,
         1,
         0,
         false},
        {"Tessel32 has no BiStat",
         {'A', kTorvaneReport, kOptTessel32},
         true,
         0,
         biStat,
         1,
         0,
         false},
        {"Tessel32 has no OCP reference",
         {'A', kTorvaneReport, kOptTessel32},
         false,
         0,
         applyWrtOcp,
         1,
         0,
         false},
        {"Tessel32 has no IR feedback",
         {'A', kTorvaneReport, kOptTessel32},
         false,
         0,
         irFeedback,
         1,
         0,
         false},
        {"all channels with Tessel32",
         {'A', kTorvaneReport, kOptTessel32},
         false,
         0,
         allChannels,
         1,
         0,
         true},
        {"all channels need Tessel32", {}, false, 0, allChannels, 1, 0, false},
        {"GemmelS at basic level",
         {'A', kTorvaneReport | kReportsBit8, 0},
         false,
         0,
         connectTo,
         1,
         0,
         false},
        {"GemmelS at advanced level",
         {'A', kTorvaneReport | kReportsBit8, 0},
         false,
         1,
         connectTo,
         1,
         0,
         false},
        {"GemmelS at service level",
         {'A', kTorvaneReport | kReportsBit8, 0},
         false,
         2,
         connectTo,
         1,
         0,
         true},
        {"GemmelS in a test run",
         {'A', kTorvaneReport | kReportsBit8, 0},
         true,
         0,
         connectTo,
         1,
         0,
         true},
        {"E doubler", {'A', kTorvaneReport, kOptEdoubler}, false, 0, connectTo, 1, 0, false},
        {"E doubler, BiStat", {'A', kTorvaneReport, kOptEdoubler}, false, 0, biStat, 1, 0, false},
        {"E doubler in a test run",
         {'A', kTorvaneReport, kOptEdoubler},
         true,
         0,
         connectTo,
         1,
         0,
         true},
        {"E doubler, BiStat in a test run",
         {'A', kTorvaneReport, kOptEdoubler},
         true,
         0,
         biStat,
         1,
         0,
         true},
        {"booster in a test run",
         {'A', kTorvaneReport, kOptBooster},
         true,
         0,
         connectTo,
         1,
         0,
         true},
        {"booster", {'A', kTorvaneReport, kOptBooster}, false, 0, biStat, 1, 0, false},
        {"E50 in a test run", {'A', kTorvaneReport, kOptE50}, true, 0, biStat, 1, 0, true},
        {"E50", {'A', kTorvaneReport, kOptE50}, false, 0, connectTo, 1, 0, false},
        {"plus", {'B', kTorvaneReport, kOptPlus}, false, 0, connectTo, 1, 0, false},
        {"booster type II connects even where the technique does not",
         {'A', kTorvaneReport, kOptBooster | kOptBoosterTypeII},
         false,
         0,
         connectTo,
         5,
         0,
         true},
        {"booster type II on a GemmelS",
         {'A', kReportsBit8, kOptBooster | kOptBoosterTypeII},
         false,
         0,
         connectTo,
         1,
         0,
         true},
        {"E at WE2 on a GemmelS", {'A', kReportsBit8, 0}, false, 0, eAtWe2, 1, 3, true},
        {"no E at WE2 on a Dunmere",
         {'A', kReportsBit8 | kReportsBit9, 0},
         false,
         0,
         eAtWe2,
         1,
         3,
         false},
        {"Mirlo without IR feedback",
         {'A', kTorvaneReport | kReportsMirlo, 0},
         false,
         0,
         irFeedback,
         1,
         0,
         false},
        {"Mirlo without CI at level 2",
         {'A', kTorvaneReport | kReportsMirlo, 0},
         false,
         0,
         IdOf("CI at Level[2]"),
         2,
         1,
         false},
        {"CI at level 2", {}, false, 0, IdOf("CI at Level[2]"), 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseModel(c.model);
        // Test run and program level are written for each case, also when they are false and 0, so
        // that a row does not inherit them from the one before. All of it has to be in place
        // before the question is asked.
        conf_.SetTestRun(c.testRun);
        ProgramParameterFramework().AccessLevel = c.programLevel;
        EXPECT_EQ(configurator_->IsParameterUsed(c.id, c.group, c.technique), c.expected);
    }
}

TEST_F(ParameterUse, PowerEditionsAboveOneAndBoostersCannotConnect) {
    const std::int32_t connectTo = IdOf("Connect to");
    struct Case {
        std::uint8_t powerEdition;
        std::uint8_t boosterKind;
        bool expected;
    };
    // Edition 1 still connects, so the limit lies between 1 and 2. For the booster, a kind other
    // than 0 is enough even with edition 0.
    const Case cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {3, 0, false}, {0, 2, false}};
    for (const Case& c : cases) {
        // A std::uint8_t is streamed as a character, so without the conversion the trace would
        // show control codes instead of numbers.
        SCOPED_TRACE(testing::Message() << int{c.powerEdition} << " " << int{c.boosterKind});
        record_.Flags().PowerEdition = c.powerEdition;
        record_.Flags().BoosterKind = c.boosterKind;
        EXPECT_EQ(configurator_->IsParameterUsed(connectTo, 1, 0), c.expected);
    }
}

// "Logarithmic timing", "X gain", "MUX" and "Safety" are in the main table, but no technique
// on any model or option puts them in use; every other parameter is used somewhere. HiSpeed,
// FastScan and lower levels only take parameters out of use, so Standard mode at the service
// level (program and method) shows the most.
TEST_F(ParameterUse, FourParametersAreNeverInUse) {
    // No single model shows everything, so the result is the union over these. Tessel32, for
    // example, is needed for its offsets and all-channels parameters but takes "Connect to" and
    // the BiStat away.
    const Model models[] = {
        {},
        {'B', kTorvaneReport, kOptPlus},
        {'A', kTorvaneReport | kReportsMirlo, 0},
        {'A', kTorvaneReport | kReportsBit8, 0},
        {'A', kTorvaneReport, kOptTessel32},
        {'A', kTorvaneReport, kOptBooster | kOptBoosterTypeII},
    };
    // This covers the program's level. The method's level comes from Choose, which applies level 2
    // when none is given.
    ProgramParameterFramework().AccessLevel = 2;
    std::set<std::string> used;
    for (const Model& model : models) {
        UseModel(model);
        for (int g = 0; g < 6; ++g) {
            for (int t = 0; t < kTechniqueCounts[static_cast<std::size_t>(g)]; ++t) {
                Choose(g, t);
                // Parameters are numbered from 1, so the loop includes Count() itself.
                for (std::int32_t i = 1; i <= method_->Count(); ++i)
                    if (method_->Param(i).Working.InUse)
                        used.insert(method_->Param(i).Working.Name);
            }
        }
    }
    std::vector<std::string> neverUsed;
    for (const p_parrecord& row : DescriptorTable(1))
        if (used.count(row.Name) == 0) neverUsed.push_back(row.Name);
    // ElementsAre checks number and order too. The order is that of the table, because the loop
    // above walks its rows.
    EXPECT_THAT(neverUsed, testing::ElementsAre("Logarithmic timing", "X gain", "MUX", "Safety"));
}

// Golden method files: one technique of every group on every model, written from a new main
// method set at the service level. Each was proof-read against the technique's parameter list
// and the model, mode and level rules: parameters not in use are missing, the choices show the
// model's range texts. Set KELVO_WRITE_GOLDEN=1 to write them anew into the source tree.
TEST_F(ParameterUse, GoldenMethodFilesPerGroupAndModel) {
    struct NamedModel {
        const char* name;
        Model model;
    };
    const NamedModel models[] = {
        {"torvane", {}},
        {"brisane", {'B', kTorvaneReport, 0}},
        {"mirlo", {'A', kTorvaneReport | kReportsMirlo, 0}},
        {"gemmels", {'A', kTorvaneReport | kReportsBit8, 0}},
        {"dunmere", {'A', kTorvaneReport | kReportsBit8 | kReportsBit9, 0}},
        {"torvane_tessel32_e50", {'A', kTorvaneReport, kOptTessel32 | kOptE50}},
    };
    struct Technique {
        const char* name;
        int group;
        int technique;
    };
    const Technique techniques[] = {
        {"linear_sweep", 0, 0}, {"cyclic_galvanostatic", 1, 3}, {"chronoamperometry", 2, 0},
        {"square_wave", 3, 2},  {"impedance_constant_e", 4, 0}, {"cyclic_polarization", 5, 4},
    };
    const std::filesystem::path data = (TestsFolder() / "instrument") / "data";
    // The variable just has to exist: any value, even "0", switches writing on.
    const bool write = std::getenv("KELVO_WRITE_GOLDEN") != nullptr;
    TempDir dir;
    for (const NamedModel& model : models) {
        for (const Technique& technique : techniques) {
            const std::string name =
                std::string("method_") + model.name + "_" + technique.name + ".kmf";
            SCOPED_TRACE(name);
            UseModel(model.model);
            // A new set for each pair keeps values of the previous technique out of the file, so
            // its content depends on this model and technique alone.
            NewMethod();
            Choose(technique.group, technique.technique);
            method_->SaveToFile(dir / name);
            // When writing is on, the comparison below sets the file against its own fresh copy
            // and cannot fail. It tests something only in a run without the variable.
            if (write)
                std::filesystem::copy_file(dir / name, data / name,
                                           std::filesystem::copy_options::overwrite_existing);
            // Compared byte by byte, so changes in line ends, order or number format count as
            // differences as well.
            EXPECT_EQ(ReadBytes(dir / name), ReadBytes(data / name));

            // Read into a new set, the file gives the same method again: the technique list
            // follows the group read first, so the technique name is found.
            NewMethod();
            // This reads the stored file and not the one just saved, so files already in the tree
            // must stay loadable.
            method_->LoadMethodFile(data / name);
            EXPECT_EQ(Param("Method").Working.Index, technique.group);
            EXPECT_EQ(Param("Technique").Working.Index, technique.technique);
            // The mode rules read the flags of the previous rebuild, so one pass after loading may
            // not be enough. Saved too early, the file could lack parameters that are about to
            // come into use, or keep some that are about to go.
            Settle();
            method_->SaveToFile(dir / "again.kmf");
            // The second comparison closes the circle: loading must not lose or alter anything
            // that saving writes.
            EXPECT_EQ(ReadBytes(dir / "again.kmf"), ReadBytes(data / name));
        }
    }
}

}  // namespace
