#include "app/tool_windows.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolWindows, ACommandWaitsForItsOpenerAndItsRule) {
    ToolWindowOpeners windows;
    EXPECT_FALSE(ToolCommandEnabled(windows, ToolWindow::CvPlots, true));
    windows.Open(ToolWindow::CvPlots);  // nothing to open yet: no effect

    int opened = 0;
    windows.SetOpener(ToolWindow::CvPlots, [&] { ++opened; });
    EXPECT_TRUE(ToolCommandEnabled(windows, ToolWindow::CvPlots, true));
    EXPECT_FALSE(ToolCommandEnabled(windows, ToolWindow::CvPlots, false));
    EXPECT_FALSE(ToolCommandEnabled(windows, ToolWindow::SetPhase, true));
    windows.Open(ToolWindow::CvPlots);
    EXPECT_EQ(opened, 1);
}

}  // namespace
