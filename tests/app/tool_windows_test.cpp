/*
 * Checks two rules: a tool window command is enabled only while its window has an opener and the
 * caller's own condition holds, and the generic analysis window follows from a group and a
 * technique number, or is absent.
 */
#include "app/tool_windows.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ToolWindows, ACommandWaitsForItsOpenerAndItsRule) {
    ToolWindowOpeners windows;
    EXPECT_FALSE(ToolCommandEnabled(windows, ToolWindow::CvPlots, true));
    windows.Open(ToolWindow::CvPlots);  // nothing to open yet: no effect

    int opened = 0;
    windows.SetOpener(ToolWindow::CvPlots, [&] { ++opened; });
    EXPECT_TRUE(ToolCommandEnabled(windows, ToolWindow::CvPlots, true));
    EXPECT_FALSE(ToolCommandEnabled(windows, ToolWindow::CvPlots, false));
    // SetPhase was given no opener, so a true rule is not enough.
    EXPECT_FALSE(ToolCommandEnabled(windows, ToolWindow::SetPhase, true));
    windows.Open(ToolWindow::CvPlots);
    EXPECT_EQ(opened, 1);
}

TEST(ToolWindows, AnalysisFollowsGroupAndTechnique) {
    struct Case {
        std::int32_t group;
        std::int32_t technique;
        std::optional<ToolWindow> window;
    };
    // The technique decides within group 2: 0 gives LevelSearch and 3 gives NoiseAnalysis.
    const Case cases[] = {
        {0, 0, ToolWindow::CorrosionRate},
        {1, 0, std::nullopt},
        {2, 0, ToolWindow::LevelSearch},
        {2, 3, ToolWindow::NoiseAnalysis},
        {3, 0, std::nullopt},
        {4, 0, ToolWindow::EquivalentCircuit},
        {5, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.technique);
        EXPECT_EQ(GenericAnalysisWindow(c.group, c.technique), c.window);
    }
}

}  // namespace
