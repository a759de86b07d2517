/*
 * Checks that parameter sets and dynamic lists are built with the expected classes, sizes and
 * defaults, and that their text form survives saving and loading. The fixture puts the factories
 * into the program-wide framework before each test, because a set makes its child sets and lists
 * through them while it is being constructed. The tests then build sets, reach parameters by
 * position or, after RebuildIndex, by path, and compare the outcome with a table of cases or an
 * expected text. The later tests cover the path index after row edits, the limits on rows and
 * counts, reading by name, and what a change handler sees during a load.
 */
#include "parameters/g_parametersets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "parameters/choice_lists.h"
#include "parameters/service_test_sets.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "tests/parameters/parameter_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

class ParameterSets : public parameter_test::ProgramStateTest {
protected:
    // Runs ahead of each test body, so the test that resets the framework leaves no later test
    // without factories.
    void SetUp() override { InstallParameterSetFactories(ProgramParameterFramework()); }
};

// Written once from a new main method set and proof-read line by line against the main table
// and the writing rules (children of false booleans left out, list counts before their cells,
// groups and their children written, lines not in use left out, CR LF).
std::filesystem::path GoldenMainMethodFile() {
    return (TestsFolder() / "parameters") / "data" / "default_main_method.kmf";
}

// The top-level parameter of that name; fails the test when there is none.
Tmethodparameter& Named(Tmethodparameters& set, std::string_view name) {
    // Walks positions 1 to Count and leaves the path index alone, so it also works on a set whose
    // index has not been built yet or is out of date after an edit.
    for (std::int32_t i = 1; i <= set.Count(); ++i)
        if (set.Param(i).Working.Name == name) return set.Param(i);
    ADD_FAILURE() << "no parameter " << name;
    // ADD_FAILURE records the failure without ending the test, so a reference is still owed to the
    // caller. The first parameter stands in, which means the set must hold at least one, and
    // checks that follow a failure here may fail too.
    return set.Param(1);
}

Tdynamiclistparameters& ListOf(Tmethodparameter& parameter) {
    // ChildSet must not be null. A child that is not a dynamic list makes the reference cast throw
    // std::bad_cast, which ends the test at once.
    return dynamic_cast<Tdynamiclistparameters&>(*parameter.ChildSet);
}

// A batch editor's set: the action list, each line of which carries a whole method.
class BatchSet : public Tmethodparameters {
public:
    // Holds one top-level parameter, so Param(1) is the action list's count and ListOf(Param(1))
    // its five lines.
    BatchSet() {
        FillParameterSet(*this, std::vector<p_parrecord>{
                                    parameter_test::ListCount("Actionlist", 5, kBatchList)});
    }
    static constexpr std::uint8_t kBatchList = 12;
};

// Joins the names from first to last, both included and counted from 1, with "|" between them, so
// one string comparison checks names and order together. A range with last below first gives an
// empty string.
std::string Names(Tmethodparameters& set, std::int32_t first, std::int32_t last) {
    std::string names;
    for (std::int32_t i = first; i <= last; ++i) {
        if (!names.empty()) names += "|";
        names += set.Param(i).Working.Name;
    }
    return names;
}

TEST_F(ParameterSets, FactoryMakesTheClassOfEverySetTypeWithItsParameterCount) {
    struct Case {
        std::uint8_t setType;
        // A reference, because std::type_info cannot be copied; the object that typeid yields
        // lives until the program ends.
        const std::type_info& type;
        std::int32_t count;
    };
    // Covers 1 to 78 except 14, which has no class. Numbers 27 and 75 both give Tecndcparameters,
    // so the class alone does not tell which number a set was made from.
    const Case cases[] = {
        {1, typeid(Tmainmethodparameters), 98},
        {2, typeid(TBipotmethodparameters), 5},
        {3, typeid(TOCPmethodparameters), 7},
        {4, typeid(Tsafetymethodparameters), 13},
        {5, typeid(Tpretreatmentmethodparameters), 6},
        {6, typeid(Tthresholdparameters), 2},
        {7, typeid(TthresholdparametersI), 2},
        {8, typeid(Tlogtimingparameters), 2},
        {9, typeid(Tcurrentrangemethodparameters), 3},
        {10, typeid(Tstandbyparameters), 1},
        {11, typeid(TstandbyparametersI), 1},
        {12, typeid(Tdualcrparameters), 1},
        {13, typeid(Tanalogexternparameters), 3},
        {15, typeid(Tfeedbackparameters), 1},
        {16, typeid(Tfixedgainmethodparameters), 5},
        {17, typeid(TdataOptionparameters), 23},
        {18, typeid(Tprocessendpoint), 4},
        {19, typeid(Treportparameters), 2},
        {20, typeid(Tdatareductionparameters), 5},
        {21, typeid(Tautosaveparameters), 4},
        {22, typeid(Tpeakanalysisparameters), 10},
        {23, typeid(Tendpointanalysisparameters), 7},
        {24, typeid(Tphaseselection), 1},
        {25, typeid(Tpsacurrent), 1},
        {26, typeid(Tcorrosionanalysisparameters), 4},
        {27, typeid(Tecndcparameters), 6},
        {28, typeid(Tcorrosionresultdata), 16},
        {29, typeid(TAUXparameters), 6},
        {30, typeid(Titestparameters), 4},
        {31, typeid(Tsolarcellanalysisparameters), 13},
        {32, typeid(Tanout2parameters), 2},
        {33, typeid(Talphaparameters), 1},
        {34, typeid(Tnoisereductionmethodparameters), 1},
        {35, typeid(TpBuilderparameters), 20},
        {36, typeid(TEappliedtestparameters), 7},
        {37, typeid(TEstattestparameters), 22},
        {38, typeid(TBiStattestparameters), 16},
        {39, typeid(TIstattestparameters), 18},
        {40, typeid(Tmuxmethodparameters), 2},
        {41, typeid(Tchannelnr), 1},
        {42, typeid(TPsignaltestparameters), 9},
        {43, typeid(Tpgatestparameters), 17},
        {44, typeid(Tsignaltestparameters), 10},
        {45, typeid(Tperipheraltestparameters), 36},
        {46, typeid(Tlogdactestparameters), 28},
        {47, typeid(Tcrlowtestparameters), 38},
        {48, typeid(Tcrbistattestparameters), 14},
        {49, typeid(Tcrhightestparameters), 12},
        {50, typeid(Tacctestparameters), 10},
        {51, typeid(Tdcmtestparameters), 24},
        {52, typeid(Tacmtestparameters), 16},
        {53, typeid(Ttraceparameters), 26},
        {54, typeid(Tmixmodeparameters), 32},
        {55, typeid(Tmaxvalueparameters), 1},
        {56, typeid(Tscantestparameters), 15},
        {57, typeid(Tdigoutsparameters), 1},
        {58, typeid(TmaxvalueEparameters), 1},
        {59, typeid(TmaxvalueIparameters), 1},
        {60, typeid(TmaxvaluedEdtparameters), 1},
        {61, typeid(TmaxvaluedIdtparameters), 1},
        {62, typeid(Tbatchlineparameters), 20},
        {63, typeid(Tpercentparameters), 1},
        {64, typeid(TmaxvalueQparameters), 1},
        {65, typeid(TEfreqparameters), 2},
        {66, typeid(TIfreqparameters), 2},
        {67, typeid(Tsequencestartparameters), 1},
        {68, typeid(Tsequenceendparameters), 1},
        {69, typeid(Tchannelparameters), 1},
        {70, typeid(Tdacvalueparameters), 2},
        {71, typeid(Tdigoutvalueparameters), 3},
        {72, typeid(Teventperiodparameters), 1},
        {73, typeid(Tdiginwaitvalueparameters), 2},
        {74, typeid(Tmoduleconfig), 1},
        {75, typeid(Tecndcparameters), 6},
        {76, typeid(TsweepEparameters), 2},
        {77, typeid(TsweepIparameters), 2},
        {78, typeid(TsweepZparameters), 2},
    };
    for (const Case& c : cases) {
        // Cast to int because a std::uint8_t would be printed as a character instead of a number.
        SCOPED_TRACE(static_cast<int>(c.setType));
        const std::unique_ptr<Tmethodparameters> set = CreateParameterSet(c.setType);
        // Ends the test on null, since the next two lines dereference the pointer.
        ASSERT_NE(set, nullptr);
        // typeid of the dereferenced pointer gives the class of the object itself, so a set made
        // as a base or a derived class of the expected one fails.
        EXPECT_EQ(typeid(*set), c.type);
        EXPECT_EQ(set->Count(), c.count);
    }
}

TEST_F(ParameterSets, FactoryMakesNothingForTypesWithoutAClass) {
    // The cases are the value below the first type, the gap at 14, the value just past the last
    // type, one further out, and the largest a std::uint8_t can hold.
    for (const std::uint8_t setType : {0, 14, 79, 100, 255}) {
        SCOPED_TRACE(static_cast<int>(setType));
        EXPECT_EQ(CreateParameterSet(setType), nullptr);
    }
}

TEST_F(ParameterSets, LayoutFlagsFollowTheClass) {
    struct Case {
        std::uint8_t setType;
        bool expandInline;
        bool listLayout;
    };
    // ExpandInline is what separates the two rows: off for 1, 17 and 19, on for 2, 22 and 47.
    // ListLayout is on in both.
    const Case cases[] = {
        {1, false, true}, {17, false, true}, {19, false, true},
        {2, true, true},  {22, true, true},  {47, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setType));
        const std::unique_ptr<Tmethodparameters> set = CreateParameterSet(c.setType);
        EXPECT_EQ(set->ExpandInline, c.expandInline);
        EXPECT_EQ(set->ListLayout, c.listLayout);
    }
    // A dynamic list has both flags off, unlike the sets above.
    const std::unique_ptr<Tdynamiclistparameters> list = CreateDynamicList(2);
    EXPECT_FALSE(list->ExpandInline);
    EXPECT_FALSE(list->ListLayout);
}

TEST_F(ParameterSets, NewMainMethodSetIndexesEveryInUsePathDownToTheListCells) {
    Tmainmethodparameters set;
    // Paths can be looked up only once the index is built, so this comes before the first
    // IndexOfName or ParamByName.
    set.RebuildIndex();
    EXPECT_EQ(set.Count(), 98);
    EXPECT_EQ(set.Param(1).Working.Name, "Method");
    EXPECT_EQ(set.Param(98).Working.Name, "Mconfig");
    EXPECT_EQ(set.IndexOfName("Method"), 1);
    // Positions in the index count from 1 and -1 means not found. Levels starts with five rows
    // here, so row 5 of both columns is found and row 6 is not.
    EXPECT_GT(set.IndexOfName("Levels.E[5]"), 0);
    EXPECT_GT(set.IndexOfName("Levels.time[5]"), 0);
    EXPECT_EQ(set.IndexOfName("Levels.E[6]"), -1);
    EXPECT_GT(set.IndexOfName("vs Eoc.Monitor time"), 0);
    EXPECT_GT(set.IndexOfName("Data Options.Area"), 0);
    // "I_Levels" is not in use, so neither it nor its cells are indexed.
    EXPECT_EQ(set.IndexOfName("I_Levels"), -1);
    EXPECT_EQ(set.IndexOfName("I_Levels.I[1]"), -1);
    // Doubles near 0.05 lie about 7e-18 apart, so this tolerance accepts the nearest double and
    // its direct neighbours, nothing further.
    EXPECT_NEAR(set.ParamByName("Scanrate").Working.Value, 0.05, 1e-17);
    EXPECT_EQ(set.ParamByName("Current Range").GetValueText(), "1mA");
    EXPECT_EQ(set.ParamByName("Potential range").GetValueText(), "4V");
    EXPECT_EQ(set.ParamByName("Title").GetValueText(), "Scan 1");
}

TEST_F(ParameterSets, UnknownPathsFallBackToTheMainTableDefaults) {
    // A corrosion set has four parameters and none of these paths, so what comes back cannot be
    // its own.
    Tcorrosionanalysisparameters set;
    set.RebuildIndex();
    EXPECT_EQ(set.ParamByName("Scanrate").Working.Value, 0.05);
    EXPECT_EQ(set.ParamByName("N samples").Working.IntValue, 100);
    // A path that the main table does not know either still gives a parameter, one with an empty
    // name, and does not throw. The row-edit test below uses the empty name as its sign of a lost
    // path.
    EXPECT_EQ(set.ParamByName("no such path").Working.Name, "");
}

TEST_F(ParameterSets, MainMethodChildSetsAreMadeByTheirNumbers) {
    Tmainmethodparameters set;
    set.RebuildIndex();
    struct Case {
        const char* name;
        const std::type_info& type;
        std::int32_t count;
    };
    // Count on a list gives its own cells and not the parameters nested inside them: Stages has
    // 10, five rows of two columns, although each row also carries a whole properties set. The
    // lists with 0 exist but have no rows.
    const Case cases[] = {
        {"vs Eoc", typeid(TOCPmethodparameters), 7},
        {"PulseDefinition", typeid(TpBuilderparameters), 20},
        {"BiStat", typeid(TBipotmethodparameters), 5},
        {"Data Options", typeid(TdataOptionparameters), 23},
        {"Report", typeid(Treportparameters), 2},
        {"Levels", typeid(Tdynamiclistparameters), 10},
        {"Frequencies", typeid(Tdynamiclistparameters), 10},
        {"Stages", typeid(Tdynamiclistparameters), 10},
        {"Pretreatment", typeid(Tdynamiclistparameters), 0},
        {"Tessel32_offsets", typeid(Tdynamiclistparameters), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays null when no name matches, so the assertion after the loop stops the test before
        // the pointer is used.
        Tmethodparameter* parameter = nullptr;
        for (std::int32_t i = 1; i <= set.Count(); ++i)
            if (set.Param(i).Working.Name == c.name) parameter = &set.Param(i);
        ASSERT_NE(parameter, nullptr);
        ASSERT_NE(parameter->ChildSet, nullptr);
        EXPECT_EQ(typeid(*parameter->ChildSet), c.type);
        EXPECT_EQ(parameter->ChildSet->Count(), c.count);
    }
}

TEST_F(ParameterSets, DynamicListsStartWithTheirTemplateAndInitialRows) {
    struct Case {
        std::uint8_t listType;
        std::int32_t columns;
        std::int32_t rows;
        const char* firstCell;
    };
    // A null first cell goes with each type that starts without rows, where there is no cell to
    // read. Types 13 and 255 still give a list, one without columns, whereas CreateParameterSet
    // returns null for a number it does not know.
    const Case cases[] = {
        {0, 1, 0, nullptr},    {1, 1, 0, nullptr},   {2, 2, 8, "E[1]"},    {3, 2, 8, "I[1]"},
        {4, 2, 8, "freq[1]"},  {5, 2, 8, "freq[1]"}, {6, 5, 8, "Par[1]"},  {7, 1, 0, nullptr},
        {8, 2, 8, "Id[1]"},    {9, 12, 0, nullptr},  {10, 7, 0, nullptr},  {11, 2, 0, nullptr},
        {12, 2, 5, "Line[1]"}, {13, 0, 0, nullptr},  {255, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.listType));
        const std::unique_ptr<Tdynamiclistparameters> list = CreateDynamicList(c.listType);
        EXPECT_EQ(list->ColCount(), c.columns);
        EXPECT_EQ(list->RowCount(), c.rows);
        if (c.firstCell != nullptr) {
            // Items takes the column first and then the row, both counted from 1.
            EXPECT_EQ(list->Items(1, 1).Working.Name, c.firstCell);
        }
    }
}

TEST_F(ParameterSets, AnalogInputListNamesItsRowsByChannel) {
    const std::unique_ptr<Tdynamiclistparameters> list = CreateDynamicList(8);
    const char* const expected[] = {"channel 1", "channel 2", "channel 3", "channel 4",
                                    "channel 5", "channel 6", "channel 7", "channel 8"};
    // An assertion, because the loop reads eight rows and must not run past a shorter list.
    ASSERT_EQ(list->RowCount(), 8);
    for (std::int32_t r = 1; r <= 8; ++r) {
        SCOPED_TRACE(r);
        // Rows count from 1 and the array from 0, so row 8 is compared with expected[7], "channel
        // 8".
        EXPECT_EQ(list->Items(1, r).GetValueText(), expected[r - 1]);
        EXPECT_EQ(list->Items(2, r).GetValueText(), "false");
    }
}

TEST_F(ParameterSets, BatchLineListRowsCarryTheirPropertiesSet) {
    const std::unique_ptr<Tdynamiclistparameters> list = CreateDynamicList(12);
    ASSERT_EQ(list->RowCount(), 5);
    // Checks the last of the five rows, which shows that the child set is made for later rows and
    // not just for the first.
    Tmethodparameter& properties = list->Items(2, 5);
    EXPECT_EQ(properties.Working.Name, "Properties[5]");
    ASSERT_NE(properties.ChildSet, nullptr);
    EXPECT_EQ(typeid(*properties.ChildSet), typeid(Tbatchlineparameters));
}

TEST_F(ParameterSets, ResultHeaderAndOptionSets) {
    Toperationalparameters header;
    EXPECT_EQ(Names(header, 1, header.Count()),
              "starttime|endtime|serialnumber|software|firmware|timing|config1");
    Toptionresults options;
    EXPECT_EQ(Names(options, 1, options.Count()), "QR|Peaks|Corrosion|Levels|ECN|Solarcell");
    struct Case {
        std::int32_t index;
        const std::type_info& type;
    };
    // The index is the position in the names above, so 2 is Peaks and 6 is Solarcell. Position 1,
    // QR, is not checked for a child set.
    const Case cases[] = {
        {2, typeid(Tpeakanalysisparameters)},      {3, typeid(Tcorrosionanalysisparameters)},
        {4, typeid(Tendpointanalysisparameters)},  {5, typeid(Tecndcparameters)},
        {6, typeid(Tsolarcellanalysisparameters)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_NE(options.Param(c.index).ChildSet, nullptr);
        EXPECT_EQ(typeid(*options.Param(c.index).ChildSet), c.type);
    }
}

TEST_F(ParameterSets, AnalysisSetsNameTheirTypeAndWriteItFirst) {
    struct Case {
        // The unique_ptr makes a Case impossible to copy, so the loop below takes each one by
        // reference.
        std::unique_ptr<Tanalysisparameters> set;
        const char* firstLines;
    };
    Case cases[] = {
        {std::make_unique<Timpedanceanalysisparameters>(),
         "AnalysisType=Impedance\r\nEquation=R1*R2\r\nCircuit=25\r\n"},
        {std::make_unique<Tcorrosionanalysisparameters>(), "AnalysisType=Corrosion\r\nArea=1\r\n"},
        {std::make_unique<Tsolarcellanalysisparameters>(), "AnalysisType=SolarCell\r\nArea=1\r\n"},
        {std::make_unique<Tpeakanalysisparameters>(),
         "AnalysisType=Peakanalysis\r\nConstruct from=whole peak\r\n"},
        {std::make_unique<Tendpointanalysisparameters>(),
         "AnalysisType=Endpointanalysis\r\nSearch for=plateau\r\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.firstLines);
        std::string stream;
        c.set->SaveToStream(stream);
        // The expected text goes on past the AnalysisType line into the parameters, so it also
        // pins which parameter is written first and its default.
        EXPECT_THAT(stream, testing::StartsWith(c.firstLines));
    }
}

TEST_F(ParameterSets, AnalysisSetReadsItsOwnTextBack) {
    Tcorrosionanalysisparameters written;
    // Changes a number and a boolean away from their defaults; a read that did nothing would leave
    // the fresh set below with the defaults and fail.
    written.Param(1).Working.Value = 2.5;
    written.Param(4).Working.Flag = true;
    std::string stream;
    written.SaveToStream(stream);

    int hookCalls = 0;
    // The hook belongs to the program-wide framework and not to one set, so the single counter
    // covers both reads below.
    ProgramParameterFramework().MethodChangedHook = [&](std::uint8_t) { ++hookCalls; };
    Tcorrosionanalysisparameters read;
    read.LoadFromStream(stream);
    EXPECT_EQ(read.Param(1).Working.Value, 2.5);
    EXPECT_TRUE(read.Param(4).Working.Flag);

    // A peak set starts with a choice; reading it must not pass that choice on as a method.
    Tpeakanalysisparameters peaks;
    std::string peakStream;
    peaks.SaveToStream(peakStream);
    peaks.LoadFromStream(peakStream);
    EXPECT_EQ(hookCalls, 0);
}

TEST_F(ParameterSets, AnalysisSetCutsARewrittenStreamToTheNewText) {
    Timpedanceanalysisparameters set;
    // Starts with old content in the stream. The new text has no "~" of its own, so one found
    // afterwards would be a leftover past the new end.
    std::string stream(100000, '~');
    set.SaveToStream(stream);
    EXPECT_EQ(stream.find('~'), std::string::npos);
    EXPECT_THAT(stream, testing::EndsWith("allow negative=false\r\n"));
}

TEST_F(ParameterSets, DefaultMainMethodFileMatchesTheGoldenFile) {
    const std::string golden = ReadBytes(GoldenMainMethodFile());
    // Without this an empty golden text would match a save that wrote nothing.
    ASSERT_FALSE(golden.empty());
    TempDir dir;
    Tmainmethodparameters set;
    set.SaveToFile(dir / "default.kmf");
    EXPECT_EQ(ReadBytes(dir / "default.kmf"), golden);
    std::string stream;
    // The same set is written a second time, to a string, so file and stream output must agree
    // byte for byte and the first save must not have changed the set.
    set.SaveToStream(stream);
    EXPECT_EQ(stream, golden);
}

TEST_F(ParameterSets, GoldenMainMethodFileReadsBackUnchanged) {
    Tmainmethodparameters set;
    // The changes below go by path. Without an index ParamByName would fall back to a default
    // parameter and the set itself would stay as it was.
    set.RebuildIndex();
    // Move values away from their defaults, so that reading has something to put back.
    set.ParamByName("Scanrate").Working.Value = 0.125;
    set.ParamByName("Title").Working.Text = "changed";
    set.ParamByName("Current Range").Working.Index = 0;
    set.ParamByName("Levels.time[3]").Working.Value = 7;
    // This path goes through two child sets, Data Options and the list inside it, so nested cells
    // are checked as well as top-level values.
    set.ParamByName("Data Options.AnalogInputData.Id[8]").Working.Text = "changed";
    set.ParamByName("PulseDefinition.E5").Working.Value = 1;

    set.LoadFromFile(GoldenMainMethodFile());
    // Zero means that each line of the file found its parameter.
    EXPECT_EQ(set.UnreadLines, 0);
    TempDir dir;
    set.SaveToFile(dir / "again.kmf");
    EXPECT_EQ(ReadBytes(dir / "again.kmf"), ReadBytes(GoldenMainMethodFile()));
}

// ---- row edits, limits and bounds -------------------------------------------------------------

// The mixed-mode dialog edits the stage list below the method set, whose index the list cannot
// rebuild. Every path that index still holds must lead to a live parameter, and after the
// set's own rebuild each path leads to the parameter now at its place.
TEST_F(ParameterSets, RowEditsLeaveEveryPathOfTheSetAboveOnALiveParameter) {
    constexpr double kNew = 10;  // the default "Duration" of a level
    struct Case {
        const char* edit;
        std::function<void(Tdynamiclistparameters&)> apply;
        // The expected Duration of each row after the edit, top row first; its size is also the
        // expected row count.
        std::vector<double> durations;
    };
    // The five rows start as 101 to 105 and a new row has 10, so the numbers show which rows were
    // kept, moved or made anew. Deleting row 2 leaves 101, 103, 104, 105, and inserting at 2 gives
    // 101, 10, 103, 104, 105.
    const Case cases[] = {
        {"delete row 2, insert row 2",
         [](Tdynamiclistparameters& l) {
             l.DeleteRow(2);
             l.InsertRow(2);
         },
         {101, kNew, 103, 104, 105}},
        {"move row 1 to the end",
         [](Tdynamiclistparameters& l) {
             l.DeleteRow(1);
             // Four rows are left at this point, so row 5 is one past the end and the insertion
             // appends.
             l.InsertRow(5);
         },
         {102, 103, 104, 105, kNew}},
        {"insert row 1",
         [](Tdynamiclistparameters& l) { l.InsertRow(1); },
         {kNew, 101, 102, 103, 104, 105}},
        {"delete the last row",
         [](Tdynamiclistparameters& l) { l.DeleteRow(5); },
         {101, 102, 103, 104}},
        {"add a row",
         [](Tdynamiclistparameters& l) { l.SetCount(6); },
         {101, 102, 103, 104, 105, kNew}},
        {"cut two rows, then set the count back",
         [](Tdynamiclistparameters& l) {
             l.SetCount(3);
             // Rows 4 and 5 are made anew with the default 10; the 104 and 105 that were cut do
             // not come back.
             l.SetCount(5);
         },
         {101, 102, 103, kNew, kNew}},
    };
    // The return type is spelled out because a lambda would otherwise return a copy, and both the
    // assignments and the address comparison below need the parameter in the list.
    const auto duration = [](Tdynamiclistparameters& list, std::int32_t row) -> Tmethodparameter& {
        return Named(*list.Items(2, row).ChildSet, "Duration");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Tmainmethodparameters set;
        Tmethodparameter& stages = Named(set, "Stages");
        // Parameters not in use are left out of the index, so without this no Stages path would be
        // there to test.
        stages.Working.InUse = true;
        Tdynamiclistparameters& list = ListOf(stages);
        for (std::int32_t r = 1; r <= 5; ++r) duration(list, r).Working.Value = 100 + r;
        set.RebuildIndex();

        c.apply(list);
        // Reads through the index as it was before the edit; a parameter freed by the edit
        // shows here under AddressSanitizer.
        const PathIndexList before = set.PathIndex;
        // Loops over a copy, so the walk does not depend on the set's own index while ParamByName
        // is being called on the set.
        for (const PathIndexEntry& entry : before)
            EXPECT_FALSE(set.ParamByName(entry.Path).Working.Name.empty()) << entry.Path;

        set.RebuildIndex();
        const auto rows = static_cast<std::int32_t>(c.durations.size());
        ASSERT_EQ(list.RowCount(), rows);
        for (std::int32_t r = 1; r <= rows; ++r) {
            const std::string path = "Stages.Properties[" + platform::IntToStr(r) + "].Duration";
            SCOPED_TRACE(path);
            // Compares addresses because equal values would prove too little: after the last edit
            // rows 4 and 5 both hold 10, and a path to the wrong one would go unnoticed.
            EXPECT_EQ(&set.ParamByName(path), &duration(list, r));
            EXPECT_EQ(set.ParamByName(path).Working.Value, c.durations[r - 1]);
        }
        // One row past the end must be gone. After deleting the last row this is Properties[5],
        // which the index held before the rebuild.
        EXPECT_EQ(
            set.IndexOfName("Stages.Properties[" + platform::IntToStr(rows + 1) + "].Duration"),
            -1);
    }
}

TEST_F(ParameterSets, AListRefusesRowsPastTheItemLimitAndStaysUsable) {
    // 12 columns: 833 rows hold 9,996 cells, 834 rows would hold 10,008.
    Tpeakanalysisparameters set;
    Tmethodparameter& count = Named(set, "Peakresults");
    Tdynamiclistparameters& peaks = ListOf(count);
    ASSERT_EQ(peaks.ColCount(), 12);
    peaks.SetCount(833);
    // Sets the count value to match the list's new size, so that the set is saved with a count
    // that agrees with its cells.
    count.Working.Rows = 833;
    EXPECT_EQ(peaks.Count(), 9996);
    // Column 12 is Id, the last one, so this marks the very last cell. It is looked up by path and
    // found again in the saved text below.
    peaks.Items(12, 833).Working.IntValue = 7;

    const auto tooMany = ThrowsMessage<EztlistError>(StrEq("object 1 does not exist"));
    EXPECT_THAT([&] { peaks.SetCount(834); }, tooMany);
    // Insertion is tried at the front and at the end, since both would add a 834th row.
    EXPECT_THAT([&] { peaks.InsertRow(1); }, tooMany);
    EXPECT_THAT([&] { peaks.InsertRow(834); }, tooMany);
    EXPECT_EQ(peaks.Count(), 9996);
    EXPECT_EQ(peaks.Parameters.Capacity(), 9996) << "no cell was made for the refused rows";
    EXPECT_EQ(peaks.Items(1, 1).Working.Name, "Xtop[1]");

    // The set that holds the list can still be indexed and saved.
    set.RebuildIndex();
    EXPECT_EQ(set.ParamByName("Peakresults.Id[833]").Working.IntValue, 7);
    std::string text;
    set.SaveToStream(text);
    EXPECT_THAT(text, testing::EndsWith("Peakresults.Id[833]=7\r\nBaseline=0\r\n"));

    // Repeats the refusal on a list without rows: the capacity stays 0, so the size is checked
    // before storage is reserved.
    Tpeakanalysisparameters empty;
    EXPECT_THAT([&] { ListOf(Named(empty, "Peakresults")).SetCount(834); }, tooMany);
    EXPECT_EQ(ListOf(Named(empty, "Peakresults")).Parameters.Capacity(), 0);
}

TEST_F(ParameterSets, ACountWhoseRowsWouldHoldTooManyParametersIsRefused) {
    // A level of the mixed-mode list holds 62 parameters, its properties included.
    Tmainmethodparameters set;
    Tmethodparameter& stages = Named(set, "Stages");
    // Each row adds 62 parameters to the total, so 1612 x 62 = 99,944 is accepted and 1613 x 62 =
    // 100,006 is refused.
    ASSERT_EQ(ListOf(stages).RowParameterCount(), 62);
    EXPECT_TRUE(stages.SetValueText("1612")) << "99,944 parameters";
    EXPECT_EQ(stages.Working.Rows, 1612);
    EXPECT_FALSE(stages.SetValueText("1613")) << "100,006 parameters";
    // A refused text leaves the earlier value in place and puts the reason in LastError.
    EXPECT_EQ(stages.Working.Rows, 1612);
    EXPECT_EQ(stages.LastError, "improper input format for Stages");
    EXPECT_EQ(ListOf(stages).RowCount(), 5) << "setting the count does not resize";

    // Read from a file, "Stages" out of use: nothing is built for the line.
    TempDir dir;
    // 5000 rows of 62 would be 310,000 parameters. The Title line after it shows that a refused
    // count does not stop the read.
    WriteBytes(dir / "stages.kbf", "Stages=5000\r\nTitle=read\r\n");
    Tmainmethodparameters read;
    read.LoadFromFile(dir / "stages.kbf");
    EXPECT_EQ(Named(read, "Stages").Working.Rows, 5);
    // Ten is the five starting rows of two cells, so no storage was added for the refused rows.
    EXPECT_EQ(ListOf(Named(read, "Stages")).Parameters.Capacity(), 10);
    EXPECT_EQ(Named(read, "Title").Working.Text, "read");

    // The same line for every line of a batch: each is refused.
    std::string batch;
    for (int line = 1; line <= 5; ++line)
        batch +=
            "Actionlist.Properties[" + platform::IntToStr(line) + "].Methodpars.Stages=5000\r\n";
    WriteBytes(dir / "batch.kbf", batch);
    BatchSet batchSet;
    batchSet.LoadFromFile(dir / "batch.kbf");
    Tdynamiclistparameters& lines = ListOf(batchSet.Param(1));
    ASSERT_EQ(lines.RowCount(), 5);
    for (std::int32_t line = 1; line <= 5; ++line) {
        SCOPED_TRACE(line);
        // Goes from the line's Properties cell to its child set, then to Methodpars and the method
        // it holds, the same way as the path in the file.
        Tmethodparameters& method = *Named(*lines.Items(2, line).ChildSet, "Methodpars").ChildSet;
        EXPECT_EQ(ListOf(Named(method, "Stages")).RowCount(), 5);
    }
}

TEST_F(ParameterSets, CountsOfOneReadTogetherStayWithinTheReadsBound) {
    // Each count alone is small; the third would take the rows added by this read past the
    // bound of 620 parameters (ten levels of 62).
    BatchSet set;
    std::string text;
    for (int line = 1; line <= 3; ++line)
        text += "Actionlist.Properties[" + platform::IntToStr(line) + "].Methodpars.Stages=10\r\n";
    // The lines have to be put into the index before ReadParameterLines, which takes its input
    // from there.
    set.SetPathIndexLines(text);
    Tmethodparameters::ReadOptions options;
    options.lookup = LineLookup::ByName;
    options.maxAddedParameters = 620;
    set.ReadParameterLines(options);

    Tdynamiclistparameters& lines = ListOf(set.Param(1));
    const std::int32_t expected[] = {10, 10, 5};
    for (std::int32_t line = 1; line <= 3; ++line) {
        SCOPED_TRACE(line);
        Tmethodparameter& stages =
            Named(*Named(*lines.Items(2, line).ChildSet, "Methodpars").ChildSet, "Stages");
        EXPECT_EQ(stages.Working.Rows, expected[line - 1]);
        EXPECT_EQ(ListOf(stages).RowCount(), expected[line - 1]);
    }
}

TEST_F(ParameterSets, TheLargestBatchTheBoundAdmitsReadsByNameInAnyOrder) {
    // 161 lines of 620 parameters: 63,000 file lines for 100,000 parameters. Compared line by
    // line for every parameter, as reading by name once did, this takes billions of steps.
    BatchSet written;
    Tdynamiclistparameters& lines = ListOf(written.Param(1));
    // Integer division rounds down: 161 lines of 620 hold 99,820 parameters, while 162 would hold
    // 100,440.
    const auto largest =
        static_cast<std::int32_t>(kMaxListCountParameters / lines.RowParameterCount());
    ASSERT_EQ(largest, 161);
    // The list is resized and its count value set to the same number, so that the count written to
    // the text matches the lines that follow.
    lines.SetCount(largest);
    written.Param(1).Working.Rows = largest;
    const auto title = [](Tdynamiclistparameters& list, std::int32_t line) -> Tmethodparameter& {
        return Named(*Named(*list.Items(2, line).ChildSet, "Methodpars").ChildSet, "Title");
    };
    // Gives each line its own title, so a value read into the wrong line would show.
    for (std::int32_t line = 1; line <= largest; ++line)
        title(lines, line).Working.Text = "line " + platform::IntToStr(line);
    std::string text;
    written.SaveToStream(text);

    // Last line first: only a read by name finds the lines.
    std::vector<std::string> fileLines;
    // Cuts the text into lines that keep their CR LF. It relies on the last line ending in CR LF
    // too, because the next start is always taken two characters past the ending that was found.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        fileLines.push_back(text.substr(start, end + 2 - start));
        start = end + 2;
    }
    std::string reversed;
    // The Actionlist count, written before its cells, now comes after them, so the reader must
    // find the count by name before it can place the cells.
    for (auto line = fileLines.rbegin(); line != fileLines.rend(); ++line) reversed += *line;
    TempDir dir;
    WriteBytes(dir / "largest.kbf", reversed);

    BatchSet read;
    read.LoadFromFile(dir / "largest.kbf");
    EXPECT_EQ(read.UnreadLines, 0);
    Tdynamiclistparameters& readLines = ListOf(read.Param(1));
    ASSERT_EQ(readLines.RowCount(), largest);
    // Checks the first line, one near the middle and the last.
    for (const std::int32_t line : {1, 80, 161}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(title(readLines, line).Working.Text, "line " + platform::IntToStr(line));
    }
}

TEST_F(ParameterSets, MakingASetWithChildrenNeedsTheFactories) {
    // Without them a main method set once came out without its child sets and lists and
    // wrote 96 lines instead of 187.
    ProgramParameterFramework().Reset();
    // The main set fails while it is being constructed, at the first child set it needs: type 3,
    // made as TOCPmethodparameters.
    EXPECT_THAT([] { Tmainmethodparameters set; },
                ThrowsMessage<std::logic_error>(StrEq(
                    "cannot make the child set of set type 3: no parameter-set factory is "
                    "installed (call InstallParameterSetFactories before making parameter sets)")));
    // With set types available again, construction gets further and stops at the first dynamic
    // list, which needs a factory of its own.
    ProgramParameterFramework().ParameterSetFactory = CreateParameterSet;
    EXPECT_THAT([] { Tmainmethodparameters set; },
                ThrowsMessage<std::logic_error>(StrEq(
                    "cannot make the dynamic list of list type 2: no dynamic-list factory is "
                    "installed (call InstallParameterSetFactories before making parameter sets)")));
    // Sets without children need none.
    EXPECT_EQ(Tmaxvalueparameters().Count(), 1);
}

TEST_F(ParameterSets, AChangeHandlerReadsTheValueJustLoadedByPosition) {
    // The handler runs before the index is rebuilt, while the index still holds the lines
    // being read: by path it gets the main table's default, by position the value read.
    Tmainmethodparameters source;
    source.RebuildIndex();
    // 0.125 is exact in binary and short in decimal, so it survives the trip through text and can
    // be compared with EXPECT_EQ.
    source.ParamByName("Scanrate").Working.Value = 0.125;
    std::string text;
    source.SaveToStream(text);

    Tmainmethodparameters set;
    // The position is found before the load, so the handler can reach the parameter without using
    // the index.
    std::int32_t scanrate = 0;
    for (std::int32_t i = 1; i <= set.Count(); ++i)
        if (set.Param(i).Working.Name == "Scanrate") scanrate = i;
    ASSERT_GT(scanrate, 0);
    // Both start at 0, which is neither expected value, so the test also fails if the handler
    // never runs.
    double byPosition = 0;
    double byPath = 0;
    set.OnChange = [&](Tmethodparameters& sender) {
        byPosition = sender.Param(scanrate).Working.Value;
        byPath = sender.ParamByName("Scanrate").Working.Value;
    };
    // The set's index was never built before this call; the path lookup after it works because the
    // load ends with a rebuild.
    set.LoadFromStream(text);
    EXPECT_EQ(byPosition, 0.125);
    EXPECT_EQ(byPath, 0.05);
    EXPECT_EQ(set.ParamByName("Scanrate").Working.Value, 0.125) << "after the read";
}

}  // namespace
