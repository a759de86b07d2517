/*
 * The tests pin the rules that decide which level properties apply in a mode, how a level reads as
 * one line of text, which properties are in use and saved, and which limits they get. One table
 * calls the rule function directly. Most of the others set modes, flags and values on a fresh
 * four-level list, run a rule over it and read the results back from the Working records.
 * Visibility has to be brought up to date before an index is rebuilt or text is saved, because the
 * InUse flags decide which lines are written. The last test carries that through saving and three
 * ways of reading.
 */
#include "parameters/mixed_mode_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "parameters/list_parameter.h"
#include "tests/parameters/parameter_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mixed_mode;

// A "Stages" list of the real tables, made by the set factories.
class MixedModeTest : public parameter_test::ProgramStateTest {
protected:
    // The factories have to be installed before the list is created, since they build its child
    // sets. Rows exist once the count is set, so the index is rebuilt last.
    void SetUp() override {
        InstallParameterSetFactories(ProgramParameterFramework());
        levels_ = CreateDynamicList(kStagesListType);
        levels_->SetCount(4);
        levels_->RebuildIndex();
    }

    // Items takes the column first and then the level, counted from 1. ChildSet is dereferenced
    // unchecked, so level must be one of the four rows made in SetUp.
    Tmethodparameters& Props(int level) { return *levels_->Items(2, level).ChildSet; }
    // A top-level property or, with child, one of its children, found by position.
    Tmethodparameter& P(int level, const std::string& name, const std::string& child = "") {
        Tmethodparameters* set = &Props(level);
        for (int i = 1; i <= set->Count(); ++i)
            if (set->Param(i).Working.Name == name) {
                if (child.empty()) return set->Param(i);
                set = set->Param(i).ChildSet.get();
                for (int j = 1; j <= set->Count(); ++j)
                    if (set->Param(j).Working.Name == child) return set->Param(j);
            }
        // A misspelt name ends the test with a message here instead of handing back a reference to
        // the wrong property.
        throw std::logic_error("no property " + name + " " + child);
    }
    // This changes the mode index and nothing else. In-use flags and summary text stay as they
    // were until Summary or ApplyModeVisibility runs.
    void SetMode(int level, LevelMode mode) { levels_->Items(1, level).Working.Index = mode; }
    // The context holds two flags in this order: automatic ranging, then Mirlo. So {false, true}
    // means a Mirlo with ranging off.
    std::string Summary(int level, LevelContext context = {}) {
        return UpdateLevelSummary(*levels_, level, context);
    }

    // Column 1 of each row holds the mode; column 2 holds the properties as a child set and the
    // summary as its text.
    std::unique_ptr<Tdynamiclistparameters> levels_;
};

TEST(MixedModeRules, PropertyAppliesByModeInstrumentAndSweep) {
    // mode is a plain int so that rows can pass numbers outside the LevelMode values, such as 7
    // and -1.
    struct Case {
        int id;
        int mode;
        bool mirlo;
        bool sweep;
        bool applies;
    };
    const Case cases[] = {
        {1, EControl, false, false, true},  // "E applied"
        {1, IControl, false, false, false},
        {2, IControl, false, false, true},   // "I applied"
        {24, ZControl, false, false, true},  // "Z applied"
        {26, PControl, false, false, true},  // "P applied"
        {26, EControl, false, false, false},
        {3, OpenCell, false, false, true},   // "Duration"
        {3, EControl, false, true, false},   // ... not while sweeping
        {12, IControl, false, false, true},  // "Record ac"
        {12, OpenCell, false, false, false},
        {4, EControl, false, false, false},  // "Until E>" makes no sense under E control
        {4, OpenCell, false, false, true},
        {8, ZControl, false, false, false},   // "Until dE/dt>"
        {6, PControl, false, false, true},    // "Until I>"
        {10, ZControl, false, false, false},  // "Until dI/dt>"
        {15, PControl, false, false, true},   // "Until dAn1/dt>"
        {16, PControl, false, false, false},  // "Until dAn1/dt<"
        {13, EControl, true, false, false},   // Mirlo: no An1, "AnOut1" or "Digouts"
        {22, EControl, true, false, false},
        {23, OpenCell, true, false, false},
        {17, EControl, true, false, true},  // "Until Ifraction<"
        {50, 7, false, false, true},        // sequences whatever the mode
        {51, ZControl, true, false, true},
        {53, -1, false, false, true},
        {3, 5, false, false, false},  // no mode: nothing else
        {99, EControl, false, false, false},
    };
    for (const Case& c : cases) {
        // All rows share one expectation line, so the trace tells them apart. No two rows have the
        // same id and mode.
        SCOPED_TRACE(testing::Message() << "id " << c.id << " mode " << c.mode);
        EXPECT_EQ(PropertyApplies(c.id, c.mode, c.mirlo, c.sweep), c.applies);
    }
}

TEST_F(MixedModeTest, SummaryOfAPotentialLevelAndItsExitConditions) {
    P(1, "E applied").Working.Value = 0.5;
    EXPECT_EQ(Summary(1), "E=0.500 V for 10 s");

    // The flag switches a condition on and its "value" child holds the threshold. The charge
    // condition below gets no value, so the 0.001 C in the text is its default.
    P(1, "Until I>").Working.Flag = true;
    P(1, "Until I>", "value").Working.Value = 0.25;
    P(1, "Until |Q|>").Working.Flag = true;
    P(1, "Until E>").Working.Flag = true;  // does not apply under E control
    EXPECT_EQ(Summary(1), "E=0.500 V for 10 s or until:  I>0.250 A  |Q|>0.001 C");
    // The summary is both returned and stored in the level's own text, and the two must agree.
    EXPECT_EQ(levels_->Items(2, 1).Working.Text,
              "E=0.500 V for 10 s or until:  I>0.250 A  |Q|>0.001 C");

    SetMode(2, OpenCell);
    P(2, "Until E>").Working.Flag = true;
    P(2, "Until E>", "value").Working.Value = 0.8;
    // Open cell has no setpoint to print, so the text starts with the space that otherwise follows
    // it.
    EXPECT_EQ(Summary(2), " for 10 s or until:  E>0.800 V");
}

TEST_F(MixedModeTest, SummaryPartsOfEachMode) {
    SetMode(1, IControl);
    P(1, "I applied").Working.Value = 0.002;
    P(1, "I vs Iprev").Working.Flag = true;
    P(1, "Define Iac").Working.Flag = true;
    EXPECT_EQ(Summary(1), "I=0.002 A+Iprev for 10 s, 1000 Hz");

    // Level 2 keeps the default E control. The sweep replaces "for 10 s" with its end value and
    // rate, and two ac flags still give a single "1000 Hz".
    P(2, "E vs Eprev").Working.Flag = true;
    P(2, "Record ac").Working.Flag = true;
    P(2, "Define Eac").Working.Flag = true;
    P(2, "SweepE").Working.Flag = true;
    EXPECT_EQ(Summary(2), "E=0.000 V+Eprev to 1.000 V at 10.0mV/s, 1000 Hz");

    SetMode(3, ZControl);
    EXPECT_EQ(Summary(3), "Z=0 Ohm for 10 s");
    SetMode(4, PControl);
    P(4, "P applied").Working.Value = 0.5;
    // Power is shown in milliwatts: 0.5 W becomes 500.000, with no space before a prefixed unit.
    EXPECT_EQ(Summary(4), "P=500.000mW for 10 s");
    EXPECT_EQ(Summary(4, {false, true}), "This control not available for Mirlo");
}

TEST_F(MixedModeTest, SequenceBracketsOpenAndCloseTheirLevels) {
    P(2, "SequenceStart").Working.Flag = true;
    P(2, "SequenceStart", "SeqRepeatCount").Working.IntValue = 3;
    P(4, "SequenceEnd").Working.Flag = true;
    // The repeat count and opening bracket go before the level that starts the sequence, and the
    // closing bracket after the one that ends it. Level 3, in between, carries no mark.
    EXPECT_EQ(Summary(2), "3*[E=0.000 V for 10 s");
    EXPECT_EQ(Summary(3), "E=0.000 V for 10 s");
    EXPECT_EQ(Summary(4), "E=0.000 V for 10 s]");
    // A Mirlo's unavailable control keeps the closing bracket.
    SetMode(4, ZControl);
    EXPECT_EQ(Summary(4, {false, true}), "This control not available for Mirlo]");
}

TEST_F(MixedModeTest, VisibilityFollowsModeSweepAutomaticRangingAndMirlo) {
    ApplyModeVisibility(EControl, Props(1), {});
    EXPECT_TRUE(P(1, "Duration").Working.InUse);
    EXPECT_TRUE(P(1, "Until I>").Working.InUse);
    EXPECT_TRUE(P(1, "AnOut1").Working.InUse);

    P(1, "SweepE").Working.Flag = true;
    // No sweep argument is passed: the function finds the SweepE flag in the property set itself,
    // unlike PropertyApplies, which is told.
    ApplyModeVisibility(EControl, Props(1), {true, false});
    EXPECT_FALSE(P(1, "Duration").Working.InUse);
    for (const char* name : {"Until I>", "Until I<", "Until dI/dt>", "Until dI/dt<",
                             "Until Ifraction<", "Until |Q|>"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(P(1, name).Working.InUse);
    }
    // Automatic ranging leaves the current conditions of the other modes alone.
    ApplyModeVisibility(ZControl, Props(1), {true, false});
    // Both properties were out of use after the previous call, so this also checks that a call
    // switches properties back on and does not just remove them.
    EXPECT_TRUE(P(1, "Until I>").Working.InUse);
    EXPECT_TRUE(P(1, "Duration").Working.InUse);  // "SweepE" means nothing under Z control

    ApplyModeVisibility(OpenCell, Props(1), {false, true});
    for (const char* name :
         {"Until An1>", "Until An1<", "Until dAn1/dt>", "Until dAn1/dt<", "AnOut1", "Digouts"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(P(1, name).Working.InUse);
    }
    EXPECT_TRUE(P(1, "SequenceStart").Working.InUse);
}

// Changing a level to open cell drops the potential properties from what the method stores.
TEST_F(MixedModeTest, ModeChangeDropsThePropertiesOfTheOldModeFromTheMethodText) {
    P(1, "SweepE").Working.Flag = true;
    P(1, "Define Eac").Working.Flag = true;
    // The returned text is not needed here. The call is made because it also updates the level's
    // InUse flags, which the index rebuilt next has to reflect.
    Summary(1);
    levels_->RebuildIndex();
    levels_->ListAsText();
    auto listed = [&] {
        std::vector<std::string> lines;
        for (const PathIndexEntry& line : levels_->PathIndex)
            if (line.Path.rfind("Properties[1].", 0) == 0) lines.push_back(line.Path);
        return lines;
    };
    const std::vector<std::string> before = listed();
    EXPECT_NE(std::find(before.begin(), before.end(), "Properties[1].E applied=0"), before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), "Properties[1].SweepE.E end=1"),
              before.end());

    SetMode(1, OpenCell);
    EXPECT_EQ(Summary(1), " for 10 s");
    std::string stream;
    // The test does not rebuild the index itself after the mode change, so the saved text has to
    // follow the new flags without that.
    levels_->SaveToStream(stream);
    // Each string ends at the equals sign, so a line counts as present whatever its value.
    for (const char* gone : {"Properties[1].E applied=", "Properties[1].SweepE=",
                             "Properties[1].Define Eac=", "Properties[1].Record ac="}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(stream.find(gone), std::string::npos);
    }
    // Including the line end pins the whole value: "=10" alone would also match 100. The next
    // check shows that a condition that applies is written even when it is false.
    EXPECT_NE(stream.find("Properties[1].Duration=10\r\n"), std::string::npos);
    EXPECT_NE(stream.find("Properties[1].Until E>=false\r\n"), std::string::npos);
    // Level 2 was never summarised and keeps every property.
    EXPECT_NE(stream.find("Properties[2].P applied=0\r\n"), std::string::npos);
}

TEST_F(MixedModeTest, LimitsOfTheTenMilliampereRangeAtATenthOfASecond) {
    SetMode(1, IControl);
    P(1, "SweepI").Working.Flag = true;
    SetMode(3, ZControl);
    P(3, "SweepZ").Working.Flag = true;
    P(4, "SweepE").Working.Flag = true;
    LevelLimitInputs inputs;
    // Full scale is 0.01 A and the current limit is four times that, so 0.04 A either way. The
    // upper scan rate is limit x 0.2 / interval, here 0.04 x 0.2 / 0.1 = 0.08.
    inputs.CurrentRange = 3;
    inputs.Interval = 0.1L;
    inputs.FullScale = 0.01L;
    inputs.MaxPotential = 4.0001L;
    ApplyLimits(*levels_, 4, inputs);

    const p_parrecord& current = P(1, "I applied").Working;
    EXPECT_DOUBLE_EQ(current.Max, 0.04);
    EXPECT_DOUBLE_EQ(current.Min, -0.04);
    EXPECT_EQ(current.Prefix, -1);
    EXPECT_EQ(P(1, "I applied").UnitText(), "mA");
    EXPECT_DOUBLE_EQ(P(1, "Define Iac", "Amplitude").Working.Max, 0.04);
    EXPECT_DOUBLE_EQ(P(1, "SweepI", "I end").Working.Min, -0.04);
    // The lower rate does not follow the formula used for potential below: 0.04 / (0.1 x 32768)
    // would be about 1.2e-05.
    EXPECT_DOUBLE_EQ(P(1, "SweepI", "scanrate").Working.Min, 4e-05);
    EXPECT_DOUBLE_EQ(P(1, "SweepI", "scanrate").Working.Max, 0.08);

    // Impedance has no negative side, so its lower limit is 0 where current and potential use
    // minus the maximum.
    EXPECT_DOUBLE_EQ(P(3, "Z applied").Working.Min, 0);
    EXPECT_DOUBLE_EQ(P(3, "Z applied").Working.Max, 200);
    EXPECT_DOUBLE_EQ(P(3, "SweepZ", "Z end").Working.Max, 200);
    EXPECT_DOUBLE_EQ(P(3, "SweepZ", "scanrate").Working.Max, 400);  // 200 x 0.2 / 0.1

    EXPECT_DOUBLE_EQ(P(4, "E applied").Working.Max, 4.0001);
    EXPECT_DOUBLE_EQ(P(4, "SweepE", "E end").Working.Min, -4.0001);
    EXPECT_DOUBLE_EQ(P(4, "SweepE", "scanrate").Working.Max, 4.0001 * 0.2 / 0.1);
    EXPECT_DOUBLE_EQ(P(4, "SweepE", "scanrate").Working.Min, 4.0001 / (0.1 * 32768));
    // With ranging off the current conditions are shown in the range's unit.
    P(4, "Until I>", "value").Working.Value = 0.002;
    EXPECT_EQ(P(4, "Until I>", "value").GetDisplayText() + P(4, "Until I>", "value").UnitText(),
              "2.000mA");
    // This condition is hidden together with the current ones under automatic ranging, yet it does
    // not take the range's unit.
    EXPECT_EQ(P(4, "Until Ifraction<", "value").Working.Prefix, 0);

    // The E50 module divides the impedance limit by 50; ranging on leaves the prefix alone.
    inputs.E50Module = true;
    inputs.AutoCR = true;
    // FullScale stays at 0.01, so the impedance limit is still 200 before the division: 200 / 50 =
    // 4. The -1 checked below was left by the first call, so both calls must use the same list.
    inputs.CurrentRange = 6;
    ApplyLimits(*levels_, 4, inputs);
    EXPECT_DOUBLE_EQ(P(3, "Z applied").Working.Max, 4);
    EXPECT_EQ(P(4, "Until I>", "value").Working.Prefix, -1);
}

TEST_F(MixedModeTest, LimitsStopAtTheGivenLevelCount) {
    SetMode(1, IControl);
    // Level 2 is a current level too, so its unchanged maximum of 5 shows that the count stopped
    // the work and not its mode.
    SetMode(2, IControl);
    LevelLimitInputs inputs;
    inputs.CurrentRange = 3;
    inputs.FullScale = 0.01L;
    ApplyLimits(*levels_, 1, inputs);
    EXPECT_DOUBLE_EQ(P(1, "I applied").Working.Max, 0.04);
    EXPECT_DOUBLE_EQ(P(2, "I applied").Working.Max, 5);
}

// A level's property that the file leaves out comes back at its default on every reader; it
// used to keep the value it had, so a stop condition switched off in the file stayed on.
// A level's properties come back as the file holds them, whatever the target's flags were (here
// those of a current level the dialog showed before): values, and which of them are written.
TEST_F(MixedModeTest, ReadersTakeLevelPropertiesAsTheFileHoldsThem) {
    TempDir dir;
    Tmainmethodparameters source;
    Tmethodparameter* sourceStages = nullptr;
    for (int i = 1; i <= source.Count(); ++i)
        if (source.Param(i).Working.Name == "Stages") sourceStages = &source.Param(i);
    // The pointer is dereferenced next, so a missing entry has to end the test here.
    ASSERT_NE(sourceStages, nullptr);
    sourceStages->Working.InUse = true;
    Tdynamiclistparameters& sourceLevels = ChildList(*sourceStages);
    // Automatic ranging under E control takes "Until I>" out of use, so the file gets no line for
    // it. The index is rebuilt afterwards so that saving sees this.
    ApplyModeVisibility(EControl, *sourceLevels.Items(2, 1).ChildSet, {true, false});
    source.RebuildIndex();
    source.SaveToFile(dir / "autocr.kmf");

    // Two readers go through the file; the third copies from source in memory. All three must give
    // the same result.
    auto reader = [&](Tmainmethodparameters& target, int which) {
        switch (which) {
            case 0:
                target.LoadMethodFile(dir / "autocr.kmf");
                break;
            case 1:
                target.LoadFromFile(dir / "autocr.kmf");
                break;
            default:
                target.AssignByName(source);
                break;
        }
    };
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        // A new target for each reader keeps one reader's result from hiding a failure of the
        // next.
        Tmainmethodparameters target;
        Tmethodparameter* targetStages = nullptr;
        for (int i = 1; i <= target.Count(); ++i)
            if (target.Param(i).Working.Name == "Stages") targetStages = &target.Param(i);
        targetStages->Working.InUse = true;
        Tdynamiclistparameters& targetLevels = ChildList(*targetStages);
        Tmethodparameters& level1 = *targetLevels.Items(2, 1).ChildSet;
        // These pointers are used again after the read, so the test relies on readers filling the
        // existing properties in place.
        Tmethodparameter* untilI = nullptr;
        Tmethodparameter* duration = nullptr;
        for (int i = 1; i <= level1.Count(); ++i) {
            if (level1.Param(i).Working.Name == "Until I>") untilI = &level1.Param(i);
            if (level1.Param(i).Working.Name == "Duration") duration = &level1.Param(i);
        }
        // Both starting values differ from what is expected later, so a reader that leaves either
        // property untouched fails.
        untilI->Working.Flag = true;
        duration->Working.Value = 99;
        ApplyModeVisibility(IControl, level1, {});
        target.RebuildIndex();
        reader(target, which);
        EXPECT_FALSE(untilI->Working.Flag);
        EXPECT_EQ(duration->Working.Value, 10);  // read from its line
        std::vector<std::string> read;
        std::vector<std::string> written;
        target.SaveToStrings(read);
        source.SaveToStrings(written);
        // Comparing the full saved text also checks the in-use flags: a property wrongly in use
        // adds a line, and one wrongly out of use loses its line.
        EXPECT_EQ(read, written);
    }
}

}  // namespace
