/*
 * Checks how a preview graph is set up from a scan's group and technique: which kind the pair maps
 * to, and what that kind puts into the legend, the axes and the z mode. A table drives the first
 * test, and each case starts from a fresh graph preset with values that differ from those to be
 * written, so a setting left alone can be told from one that was set. The second test walks a grid
 * of pairs and checks which count as current controlled.
 */
#include "data/explorer_preview.h"

#include <gtest/gtest.h>

#include <string>

#include "graph/z_data.h"
#include "graph/z_pars.h"

namespace {

// The label is compared with the legend's text, the units with UnitText and UnitText2 of the axis.
// The units are held apart because a potential sweep expects "A" but an empty second unit on its
// current axis.
struct AxisExpect {
    const char* label;
    const char* unit;
    const char* unit2;
    ttransform transform;
};

// Group, technique and inches are the input, the rest is the expected result. The two 5/6 rows
// differ only in inches, which turns the corrosion rate's mm/year into mpy.
struct Case {
    std::int32_t group;
    std::int32_t technique;
    bool inches;
    std::int32_t kind;
    AxisExpect x;
    AxisExpect y;
    AxisExpect z;
    std::int32_t style;  // 7: left as it was
    std::int32_t zMode;
};

constexpr auto L = ttransform::_linear;
// What the graph held before: every setting that a kind leaves alone keeps these.
constexpr const char* kOld = "old";
// Differs from the styles 0 and 3 that the other rows expect, so the 3/4 row, which expects 7,
// shows that its kind does not write the style.
constexpr std::int32_t kOldStyle = 7;

TEST(PreviewGraph, EveryKindSetsItsAxesUnitsTransformsAndStyle) {
    const AxisExpect potential{"Potential ", "V", "V", L};
    const AxisExpect current{"Current", "A", "A", L};
    const AxisExpect time{"time", "s", "s", L};
    const AxisExpect index{"index", "", "", L};
    // Only the label survives: the units must still be emptied and the transform set to linear,
    // although the loop presets them to "u" and _log10.
    const AxisExpect untouched{kOld, "", "", L};
    const Case cases[] = {
        // Potential sweep: the current's right-axis unit stays empty.
        {0, 0, false, 0, potential, {"Current", "A", "", L}, index, 0, 1},
        {1, 2, false, 0, potential, {"Current", "A", "", L}, index, 0, 1},
        {0, 3, false, 1, current, potential, index, 0, 1},
        {2, 0, false, 2, time, current, index, 0, 1},
        {2, 1, false, 3, time, potential, index, 0, 1},
        {2, 2, false, 7, time, current, index, 0, 1},
        {3, 0, false, 2, time, current, index, 0, 1},
        {3, 6, false, 0, potential, {"Current", "A", "", L}, index, 0, 1},
        {3, 4, false, 4, potential, {"dt/dE", "s/V", "s/V", L}, untouched, kOldStyle, 0},
        {3, 5, false, 6, time, {"Rs", "ohm", "ohm", L}, {"Cs", "F", "F", L}, 3, 0},
        {4,
         1,
         false,
         5,
         {"10log(frequency) /Hz", "", "", ttransform::_logfreq},
         {"10log|Z| /ohm", "", "", ttransform::_logZ},
         {"-phase /degrees", "", "", ttransform::_degrees},
         3,
         0},
        {5, 0, false, 3, time, potential, index, 0, 1},
        {5, 4, false, 3, time, current, index, 0, 1},
        {5, 2, false, 0, potential, {"Current", "A", "", L}, index, 0, 1},
        {5,
         6,
         false,
         8,
         time,
         {"Rp", "ohm", "ohm", L},
         {"Corrosion Rate", "mm/year", "mm/year", L},
         3,
         0},
        {5, 6, true, 8, time, {"Rp", "ohm", "ohm", L}, {"Corrosion Rate", "mpy", "mpy", L}, 3, 0},
        // Pairs without a kind of their own preview as potential sweeps.
        {5, 7, false, 0, potential, {"Current", "A", "", L}, index, 0, 1},
        {6, 0, false, 0, potential, {"Current", "A", "", L}, index, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.technique));
        EXPECT_EQ(PreviewGraphKind(c.group, c.technique), c.kind);
        TZtAattributes graph;
        TZtContainer data;
        Tlegend& legend = graph.mlegends;
        Taxisoutlook& axes = graph.maxisoutlook;
        legend.XYequalscale = true;
        legend.TitleLabel = legend.XaxisLabel = legend.YaxisLabel = legend.ZaxisLabel = kOld;
        legend.Graphstyle1 = kOldStyle;
        // No row expects these presets, so an axis that is not reset fails with "u" or _log10
        // still in it.
        for (Taxisparameters* axis : {&axes.Xaxis, &axes.Yaxis, &axes.Zaxis}) {
            axis->transform = ttransform::_log10;
            axis->UnitText = axis->UnitText2 = "u";
        }
        data.ZMode = 2;
        // Starts as the opposite of what is expected: group 1 begins false and must end true, the
        // other groups begin true and must end false.
        bool segmentLines = c.group != 1;

        ConfigurePreviewGraph(graph, data, segmentLines, c.group, c.technique, c.inches);
        EXPECT_FALSE(legend.XYequalscale);
        EXPECT_EQ(legend.TitleLabel, "");
        EXPECT_EQ(segmentLines, c.group == 1);
        EXPECT_EQ(legend.Graphstyle1, c.style);
        EXPECT_EQ(data.ZMode, c.zMode);
        // The members refer to c, legend and axes, which live for the whole pass of the loop, so
        // the checks read the configured graph itself.
        const struct {
            const AxisExpect& expect;
            const std::string& label;
            const Taxisparameters& axis;
        } checks[] = {{c.x, legend.XaxisLabel, axes.Xaxis},
                      {c.y, legend.YaxisLabel, axes.Yaxis},
                      {c.z, legend.ZaxisLabel, axes.Zaxis}};
        for (const auto& check : checks) {
            SCOPED_TRACE(check.expect.label);
            EXPECT_EQ(check.label, check.expect.label);
            EXPECT_EQ(check.axis.UnitText, check.expect.unit);
            EXPECT_EQ(check.axis.UnitText2, check.expect.unit2);
            EXPECT_EQ(check.axis.transform, check.expect.transform);
        }
    }
}

// Tries all 56 pairs of groups 0 to 6 and techniques 0 to 7, so the 48 pairs that must give false
// are checked as well as the eight listed.
TEST(PreviewGraph, CurrentControlledTechniques) {
    const std::pair<std::int32_t, std::int32_t> controlled[] = {{0, 3}, {1, 3}, {2, 1}, {4, 1},
                                                                {4, 3}, {4, 5}, {5, 0}, {5, 5}};
    for (std::int32_t g = 0; g <= 6; ++g) {
        for (std::int32_t t = 0; t <= 7; ++t) {
            bool expected = false;
            for (const auto& pair : controlled) expected = expected || pair == std::make_pair(g, t);
            EXPECT_EQ(IsCurrentControlled(g, t), expected) << g << "/" << t;
        }
    }
}

}  // namespace
