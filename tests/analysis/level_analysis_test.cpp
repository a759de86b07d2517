/*
 * Checks the search for plateaus in a measured curve and what is made of the levels it finds. A
 * test puts its parameters into the fixture's set first and then builds a LevelAnalysis from the
 * curve, the point interval and that set. The constructor loads levels already stored in the set;
 * FindLevels replaces them with records taken from the curve, and the table and markers are made
 * from these records. SaveLevelResults writes them to the set, where a later analysis picks them
 * up, even after the set has gone through its text form.
 */
#include "analysis/level_analysis.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/z_data.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "parameters/list_parameter.h"
#include "tests/analysis/data/curve_level_reference.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/relative_test_support.h"

namespace {

using analysis_test::MakeLine;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Values = std::vector<long double>;
using Row = std::array<std::string, 5>;

// The factories must be in place before the set is built, so that "Levelresults" gets its
// row list; as a base, this runs before the fixture's members are made.
struct WithSetFactories {
    WithSetFactories() { InstallParameterSetFactories(ProgramParameterFramework()); }
};

// The staircase of a reference case, built as the reference script builds it.
std::unique_ptr<TZtLine> Staircase(const curve_level_reference::LevelCase& c) {
    // The samples start at dt, not at 0, and the curve rests at 0.2 before the first step. The
    // ripple is a fixed formula, so the curve is the same on every run.
    Values x, y;
    for (std::int32_t i = 1; i <= c.n; ++i) {
        const long double t = c.dt * i;
        long double v = 0.2L;
        for (long double step : c.steps) {
            // With a rise, the ramp ends at the step time: for dt = 0.1 and rise = 5 it climbs
            // from 0 to 1 during the half second before the step. Without one, the full height
            // comes at the first sample later than the step.
            const long double ramp = c.rise > 0
                                         ? std::clamp((t - step) / (c.rise * c.dt) + 1, 0.0L, 1.0L)
                                         : (t > step ? 1.0L : 0.0L);
            v += c.direction * c.height * ramp;
        }
        v += c.ripple * std::sin(1.7L * (i - 1)) * std::cos(0.31L * (i - 1));
        x.push_back(t);
        y.push_back(v);
    }
    return MakeLine(x, y);
}

// Flat stretches of `width` points at heights 0, 1, 2 ... with x = 1, 2, 3 ...
std::unique_ptr<TZtLine> Steps(std::int32_t count, std::int32_t width) {
    Values x, y;
    for (std::int32_t i = 0; i < count * width; ++i) {
        x.push_back(i + 1);
        // Integer division makes the plateaus: with width 40, i = 39 gives 0 and i = 40 gives 1,
        // so row 41 is the first at height 1.
        y.push_back(i / width);
    }
    return MakeLine(x, y);
}

class LevelAnalysisTest : public testing::Test, private WithSetFactories {
protected:
    // The framework is shared by the whole program, so each test resets it. The settings member
    // still exists here, as the fixture is destroyed only after TearDown.
    void TearDown() override { ProgramParameterFramework().Reset(); }

    // The index is rebuilt for each lookup because ResizeListParameter and SaveLevelResults change
    // the rows in between. The reference leads into the set, so callers edit the set itself.
    Tmethodparameter& Param(const char* path) {
        settings.RebuildIndex();
        return settings.ParamByName(path);
    }
    void SetValue(const char* path, long double v) {
        Param(path).Working.Value = static_cast<double>(v);
    }
    std::vector<std::int32_t> Starts(const LevelAnalysis& analysis) {
        std::vector<std::int32_t> starts;
        for (const LevelRecord& level : analysis.Levels()) starts.push_back(level.index);
        return starts;
    }

    Tendpointanalysisparameters settings;
};

TEST_F(LevelAnalysisTest, StaircaseStartsAgreeWithTheNumpySearch) {
    for (const auto& c : curve_level_reference::kLevelCases) {
        SCOPED_TRACE(c.name);
        SetValue("Threshold slope", c.threshold);
        SetValue("Minimum separation", c.separation);
        Param("Smoothing").Working.Index = c.smoothing;
        auto curve = Staircase(c);
        LevelAnalysis analysis(false, 0, c.dt, *curve, settings);
        analysis.FindLevels();
        const std::vector<std::int32_t> starts = Starts(analysis);
        EXPECT_THAT(starts, ElementsAreArray(c.starts));
        // Rising stairs: the first level at the start, then one level just after every step.
        if (c.direction > 0 && starts.size() == c.stepRows.size() + 1) {
            // starts[0] is the level at the beginning of the curve, so step k belongs to starts[k
            // + 1].
            for (std::size_t k = 0; k < c.stepRows.size(); ++k)
                EXPECT_GE(starts[k + 1], c.stepRows[k]);
        }
    }
}

TEST_F(LevelAnalysisTest, LevelRecordsTakeTheUnsmoothedCurveAndTheCharge) {
    const auto& c = curve_level_reference::kLevelCases[0];
    SetValue("Threshold slope", c.threshold);
    SetValue("Minimum separation", c.separation);
    auto curve = Staircase(c);
    LevelAnalysis analysis(false, 0, c.dt, *curve, settings);
    analysis.FindLevels();
    ASSERT_EQ(analysis.Levels().size(), 6u);
    for (const LevelRecord& level : analysis.Levels()) {
        SCOPED_TRACE(level.index);
        // Smoothing serves the search only: time and height are read from the curve as measured,
        // and the charge from the same row of the charge line.
        EXPECT_EQ(level.time, curve->Get(1, level.index));
        EXPECT_EQ(level.height, curve->Get(2, level.index));
        EXPECT_EQ(level.charge, analysis.ChargeLine().Get(2, level.index));
        EXPECT_EQ(level.value, level.time);  // no conversion
    }
    EXPECT_EQ(analysis.ValueUnit(), "s");
}

TEST_F(LevelAnalysisTest, ChargeIsTheRunningSumOfCurrentOrTheFirstCurrentLevel) {
    auto curve = MakeLine({1, 2, 3, 4}, {1, 2, 3, -4}, {9, 8, 7, 6});
    LevelAnalysis currents(false, 0, 0.5L, *curve, settings);
    // Each row includes its own sample times dt: 0.5, then + 1.0, + 1.5 and - 2.0. The other two
    // columns pass through unchanged.
    EXPECT_THAT(graph_test::Column(currents.ChargeLine(), 2), ElementsAre(0.5L, 1.5L, 3.0L, 1.0L));
    EXPECT_THAT(graph_test::Column(currents.ChargeLine(), 1), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(graph_test::Column(currents.ChargeLine(), 3), ElementsAre(9, 8, 7, 6));

    // A current-level measurement: y is a potential, the charge grows with the point number.
    LevelAnalysis levels(true, 2e-3L, 0.5L, *curve, settings);
    // 2e-3 A for 0.5 s adds 1e-3 C per row, which makes 4e-3 C at row 4; the y column plays no
    // part in it.
    const Values charge = graph_test::Column(levels.ChargeLine(), 2);
    for (std::size_t p = 0; p < charge.size(); ++p)
        KELVO_EXPECT_RELATIVE(charge[p], 1e-3L * static_cast<long double>(p + 1), 1e-18L);
    EXPECT_EQ(levels.LevelTable()[0][2], "height /V");
}

TEST_F(LevelAnalysisTest, AStraightLineIsOneLevelOnlyWhenItsSlopeIsBelowTheThreshold) {
    // The default threshold is 0.005 per s; x is time in s.
    struct Case {
        const char* name;
        long double slope;
        std::vector<std::int32_t> starts;
    };
    // The slope is judged by its size: -0.1 is less than 0.005 as a number, yet a fall that fast
    // is no level.
    const Case cases[] = {
        {"falling fast", -0.1L, {}},
        {"rising fast", 0.1L, {}},
        {"falling slowly", -0.001L, {1}},
        {"rising slowly", 0.001L, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values x, y;
        for (int i = 1; i <= 200; ++i) {
            x.push_back(i);
            y.push_back(5.0L + c.slope * i);
        }
        auto curve = MakeLine(x, y);
        LevelAnalysis analysis(false, 0, 1, *curve, settings);
        analysis.FindLevels();
        EXPECT_THAT(Starts(analysis), ElementsAreArray(c.starts));
    }
}

// A staircase that steps down as well as up: 0.1, 0.4, 0.2, 0.5 and 0 mA of 4 s each, a point
// every 0.2 s, as a 1 kOhm resistor carries them under 0.1, 0.4, 0.2, 0.5 and 0 V. Every
// plateau is a level, the ones after a fall too.
TEST_F(LevelAnalysisTest, FallingStepsStartLevelsAsRisingOnesDo) {
    const long double currents[] = {1e-4L, 4e-4L, 2e-4L, 5e-4L, 0.0L};
    Values x, y;
    for (int i = 0; i < 100; ++i) {
        x.push_back(0.2L * (i + 1));
        y.push_back(currents[i / 20]);
    }
    auto curve = MakeLine(x, y);
    // The smallest step, 0.4 to 0.2 mA within 0.2 s, has a slope of 1e-3 A/s and the largest
    // 2.5e-3 A/s. All stay under the default threshold of 0.005, so it has to be lowered for the
    // steps to count.
    SetValue("Threshold slope", 1e-4L);
    SetValue("Minimum separation", 1);
    LevelAnalysis analysis(false, 0, 0.2L, *curve, settings);
    analysis.FindLevels();
    const std::vector<LevelRecord>& levels = analysis.Levels();
    ASSERT_EQ(levels.size(), 5u);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(levels[k].height, currents[k]);
        // Each level starts on its own plateau, within its first second.
        EXPECT_GE(levels[k].index, static_cast<std::int32_t>(20 * k + 1));
        EXPECT_LE(levels[k].index, static_cast<std::int32_t>(20 * k + 5));
        // The charge up to the start: the earlier plateaus' I * 4 s, plus this plateau's I * dt
        // for each of its points up to the start.
        long double charge = 0;
        for (std::size_t j = 0; j < k; ++j) charge += currents[j] * 4;
        // The row number counts from 1, so index - 20 * k is how many points of this plateau are
        // summed, the start included. A first level at row 1 holds 1e-4 * 0.2 = 2e-5 C.
        charge += currents[k] * 0.2L * static_cast<long double>(levels[k].index - 20 * k);
        KELVO_EXPECT_RELATIVE(levels[k].charge, charge, 1e-12L);
    }
}

// Levels at t = 2, 5.2 and 9.2 s: steps at rows 28 and 68 of x = 2 + 0.1 (row - 1) start
// levels five rows later, once the smoothed slope has died away on both sides of the step.
TEST_F(LevelAnalysisTest, DifferentialGivesTheIncreaseOverThePreviousLevel) {
    Values x, y;
    for (int i = 1; i <= 120; ++i) {
        x.push_back(2.0L + 0.1L * (i - 1));
        // The comparisons count as 0 or 1, giving 0, then 0.1 from row 28 and 0.2 from row 68. A
        // rise of 0.1 within 0.1 s is a slope of 1, far above the default threshold.
        y.push_back(0.1L * (i >= 28) + 0.1L * (i >= 68));
    }
    auto curve = MakeLine(x, y);
    SetValue("Minimum separation", 2);
    LevelAnalysis absolute(false, 0, 0.1L, *curve, settings);
    absolute.FindLevels();
    ASSERT_THAT(Starts(absolute), ElementsAre(1, 33, 73));

    // Index 1 selects differences; a second analysis on the same curve lets both kinds of record
    // be compared.
    Param("Value reference").Working.Index = 1;
    LevelAnalysis differential(false, 0, 0.1L, *curve, settings);
    differential.FindLevels();
    const auto& a = absolute.Levels();
    const auto& d = differential.Levels();
    ASSERT_EQ(d.size(), 3u);
    const Values times = {d[0].time, d[1].time, d[2].time};
    // The first level has none before it and keeps its 2; then 5.2 - 2 = 3.2 and 9.2 - 5.2 = 4.
    for (std::size_t k = 0; k < 3; ++k)
        KELVO_EXPECT_RELATIVE(times[k], (Values{2, 3.2L, 4})[k], 1e-15L);
    EXPECT_EQ(d[0].charge, a[0].charge);
    EXPECT_EQ(d[2].charge, a[2].charge - a[1].charge);
    // The value follows the time already reduced, while height and row stay absolute and still
    // point to the level on the curve.
    EXPECT_EQ(d[2].value, d[2].time);
    EXPECT_EQ(d[2].height, a[2].height);
    EXPECT_EQ(d[2].index, a[2].index);
}

TEST_F(LevelAnalysisTest, ConversionMultipliesTheFactorByTimeOrCharge) {
    struct Case {
        const char* name;
        bool times;
        bool charges;
        long double (*expected)(const LevelRecord&);
    };
    const Case cases[] = {
        {"factor alone", false, false, [](const LevelRecord&) { return 2.0L; }},
        {"times time", true, false, [](const LevelRecord& l) { return 2 * l.time; }},
        {"times charge", false, true, [](const LevelRecord& l) { return 2 * l.charge; }},
        {"both", true, true, [](const LevelRecord& l) { return 2 * l.time * l.charge; }},
    };
    auto curve = Steps(3, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value starts from the factor and is multiplied by time, charge or both: time 3 and
        // charge 5 would give 2, 6, 10 and 30 in the four cases. Both flags are written every
        // round because the set keeps them from the case before.
        Param("Convert result").Working.Flag = true;
        SetValue("Convert result.* factor", 2);
        Param("Convert result.* time").Working.Flag = c.times;
        Param("Convert result.* charge").Working.Flag = c.charges;
        Param("Convert result.unit").Working.Text = "mC";
        LevelAnalysis analysis(false, 0, 1, *curve, settings);
        analysis.FindLevels();
        ASSERT_EQ(analysis.Levels().size(), 3u);
        for (const LevelRecord& level : analysis.Levels())
            EXPECT_EQ(level.value, c.expected(level));
        EXPECT_EQ(analysis.ValueUnit(), "mC");
        EXPECT_EQ(analysis.LevelTable()[0][4], "value /mC");
    }
}

TEST_F(LevelAnalysisTest, TableShowsHeaderLevelsAndOneEmptyRow) {
    auto curve = Steps(3, 40);
    LevelAnalysis empty(false, 0, 1, *curve, settings);
    EXPECT_THAT(empty.LevelTable(),
                ElementsAre(Row{"index", "time /s", "height /A", "charge /C", "value /s"}, Row{}));

    Tmethodparameter& list = Param("Levelresults");
    // The rows must exist before they can be addressed by name; their names count from 1, as in
    // index[1].
    ResizeListParameter(list, 2);
    Tdynamiclistparameters& rows = ChildList(list);
    const struct {
        std::int32_t index;
        double time, height, charge, value;
    } stored[] = {{3, 12.3456, 1.234e-5, -0.5, 1234.5}, {80, 0.0004, 0, 1e100, -2}};
    for (int i = 1; i <= 2; ++i) {
        const auto& s = stored[i - 1];
        const std::string n = "[" + std::to_string(i) + "]";
        rows.ParamByName("index" + n).Working.IntValue = s.index;
        rows.ParamByName("time" + n).Working.Value = s.time;
        rows.ParamByName("height" + n).Working.Value = s.height;
        rows.ParamByName("charge" + n).Working.Value = s.charge;
        rows.ParamByName("value" + n).Working.Value = s.value;
    }
    LevelAnalysis loaded(false, 0, 1, *curve, settings);
    // Building the analysis is enough to load the stored rows. The first column is the running
    // number of the level, not the stored row 3 or 80. Time has three decimals, so 0.0004 shows as
    // 0.000; the other columns have three significant digits.
    EXPECT_THAT(loaded.LevelTable(),
                ElementsAre(Row{"index", "time /s", "height /A", "charge /C", "value /s"},
                            Row{"1", "12.346", "1.23E-05", "-5.00E-01", "1.23E+03"},
                            Row{"2", "0.000", "0.00E+00", "1.00E+100", "-2.00E+00"}, Row{}));

    TZtdata labels;
    TZtdata arrows;
    loaded.ShowLevelMarkers(labels, arrows);
    ASSERT_EQ(labels.LabelList().Count(), 2);
    const Tdatalabel& label = *labels.LabelList().GetLabel(1);
    EXPECT_EQ(label.Text, "1.23E+03 s");
    EXPECT_EQ(label.Tag, -90);
    // The label sits on the curve's own point at row 3, x = 3 and y = 0, not at the stored time
    // 12.3456 and height. Z carries the number of the level.
    EXPECT_EQ(label.X, 3);
    EXPECT_EQ(label.Y, 0);
    EXPECT_EQ(label.Z, 1);
    EXPECT_EQ(labels.LabelList().GetLabel(2)->Z, 2);
    // Row 80 ends the second plateau: x = 80 and a height of 79 / 40 = 1.
    EXPECT_EQ(arrows.GetLine(2)->Get(1, 1), 80);
    EXPECT_EQ(arrows.GetLine(2)->Get(3, 1), 1);
}

TEST_F(LevelAnalysisTest, MarkersLeaveOutLevelsBeyondTheCurve) {
    auto curve = Steps(2, 40);
    Tmethodparameter& list = Param("Levelresults");
    ResizeListParameter(list, 2);
    // The curve has 80 rows, so it has no row 500, while row 41 is the first at height 1.
    ChildList(list).ParamByName("index[1]").Working.IntValue = 500;
    ChildList(list).ParamByName("index[2]").Working.IntValue = 41;
    LevelAnalysis analysis(false, 0, 1, *curve, settings);
    TZtdata labels;
    TZtdata arrows;
    analysis.ShowLevelMarkers(labels, arrows);
    ASSERT_EQ(labels.LabelList().Count(), 1);
    // The remaining marker keeps its number 2 from the list; leaving out level 1 does not renumber
    // it.
    EXPECT_EQ(labels.LabelList().GetLabel(1)->Z, 2);
    EXPECT_EQ(arrows.GetLine(2)->Get(2, 1), 1);
}

// Levels reach the set when the window closes and come back with the data file's text.
TEST_F(LevelAnalysisTest, SavedLevelsComeBackThroughTheSetText) {
    auto curve = Steps(4, 30);
    std::vector<LevelRecord> found;
    {
        LevelAnalysis analysis(false, 0, 0.25L, *curve, settings);
        analysis.FindLevels();
        // Copied, because the analysis and its records end with this block.
        found = analysis.Levels();
        analysis.SaveLevelResults();
    }
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(Param("Levelresults").Working.Rows, 4);
    std::string text;
    settings.SaveToStream(text);

    Tendpointanalysisparameters reloaded;
    reloaded.LoadFromStream(text);
    LevelAnalysis reopened(false, 0, 0.25L, *curve, reloaded);
    ASSERT_EQ(reopened.Levels().size(), found.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(reopened.Levels()[k].index, found[k].index);
        // The set stores doubles, which can drop the last digits of a long double; the row is an
        // integer and must match exactly.
        KELVO_EXPECT_RELATIVE(reopened.Levels()[k].time, found[k].time, 1e-15L);
        KELVO_EXPECT_RELATIVE(reopened.Levels()[k].charge, found[k].charge, 1e-15L);
    }

    // Finding nothing new and closing keeps the count in step.
    LevelAnalysis flat(false, 0, 1, *MakeLine({1, 2, 3}, {0, 0, 0}), reloaded);
    flat.FindLevels();
    flat.SaveLevelResults();
    reloaded.RebuildIndex();
    EXPECT_EQ(reloaded.ParamByName("Levelresults").Working.Rows, 1);

    // A stored count beyond the rows its list holds reads only the rows there are.
    reloaded.ParamByName("Levelresults").Working.Rows = 9;
    LevelAnalysis damaged(false, 0, 1, *curve, reloaded);
    // The count says 9 but the list holds one row, so one level is loaded.
    EXPECT_EQ(damaged.Levels().size(), 1u);
}

TEST_F(LevelAnalysisTest, SearchStopsAtTheLevelTableSize) {
    // Plateaus of 20 points, wide enough for the smoothed slope to die away on each.
    auto curve = Steps(1100, 20);
    SetValue("Minimum separation", 1);
    LevelAnalysis analysis(false, 0, 1, *curve, settings);
    analysis.FindLevels();
    ASSERT_EQ(analysis.Levels().size(), static_cast<std::size_t>(kMaxLevels));
    // From entry 1 to entry 1023, the last, lie 1022 plateaus of 20 rows. Entry 0 cannot be the
    // base, since the level at the start of the curve lacks the delay that follows a step.
    EXPECT_EQ(analysis.Levels().back().index, analysis.Levels()[1].index + 1022 * 20);
    analysis.SaveLevelResults();
    EXPECT_EQ(Param("Levelresults").Working.Rows, kMaxLevels);
}

}  // namespace
