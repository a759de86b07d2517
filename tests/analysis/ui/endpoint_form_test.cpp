/*
 * Checks the level window on a line with three flat stretches. The fixture owns the graph, the
 * settings, the peak list and the line that SetData receives, so a second window opened in the
 * same test finds what the first one left there on closing. Button1Click fills the grid with
 * levels, and the arrows, the reopened grid and the copied text are measured against the number of
 * level rows.
 */
#include "analysis/ui/endpoint_form.h"

#include <gmock/gmock.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "analysis/level_analysis.h"
#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/z_man.h"
#include "numerics/k_analysis.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "tests/analysis/line_test_support.h"

namespace {

using analysis_test::MakeLine;
using testing::ElementsAre;

// A base class of the fixture, so that the factories are installed before the fixture's own
// members, the settings among them, are built.
struct WithSetFactories {
    WithSetFactories() { InstallParameterSetFactories(ProgramParameterFramework()); }
};

// Flat stretches of 10 points at 0, 1 and 2, x = 1, 2, 3 ...
std::unique_ptr<TZtLine> Staircase() {
    std::vector<long double> x, y;
    for (int i = 0; i < 30; ++i) {
        x.push_back(i + 1);
        // Integer division makes the steps: i = 9 still gives 0, i = 10 gives 1.
        y.push_back(i / 10);
    }
    return MakeLine(x, y);
}

class LevelWindow : public testing::Test, private WithSetFactories {
protected:
    LevelWindow() : line(Staircase()) {}
    std::unique_ptr<Tendpointform> Open(bool currentLevel = false) {
        auto window = std::make_unique<Tendpointform>();
        window->SetData(currentLevel, mainGraph, 1e-3L, 1, *line, peaks, settings);
        return window;
    }
    std::vector<std::string> Row(const Tendpointform& window, int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < 5; ++c) cells.push_back(CellText(*window.LevelGrid(), row, c));
        return cells;
    }

    TZtGraph mainGraph;
    Tendpointanalysisparameters settings;
    Tpeaklist peaks;
    std::unique_ptr<TZtLine> line;
};

TEST_F(LevelWindow, OpensEmptyAndReopensOnTheLevelsOfTheLastClose) {
    auto window = Open();
    ASSERT_EQ(window->LevelGrid()->rowCount(), 2);
    EXPECT_THAT(Row(*window, 0),
                ElementsAre("index", "time /s", "height /A", "charge /C", "value /s"));
    EXPECT_THAT(Row(*window, 1), testing::Each(""));
    window->Button1Click();
    // The grid holds a header and one blank row besides the levels, hence 2 rows when empty.
    const int found = window->LevelGrid()->rowCount() - 2;
    ASSERT_GT(found, 0);
    EXPECT_EQ(window->Arrows().LineCount(), found);
    const std::vector<std::string> first = Row(*window, 1);
    window.reset();  // closing stores the levels

    auto reopened = Open();
    EXPECT_EQ(reopened->LevelGrid()->rowCount(), found + 2);
    EXPECT_EQ(Row(*reopened, 1), first);
}

TEST_F(LevelWindow, CurrentLevelRunsShowPotentialHeights) {
    auto window = Open(true);
    EXPECT_EQ(CellText(*window->LevelGrid(), 0, 2), "height /V");
}

TEST_F(LevelWindow, CopyResultsTakesTheHeaderAndTheLevelRows) {
    auto window = Open();
    window->Button1Click();
    QGuiApplication::clipboard()->clear();
    window->copyresultButtonClick();
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("index\ttime /s\theight /A\tcharge /C\tvalue /s\r1\t"))
        << text.toStdString();
    // A carriage return stands before each level row and none at the end, so the blank grid row is
    // not copied.
    EXPECT_EQ(text.count(u'\r'), window->LevelGrid()->rowCount() - 2);
}

}  // namespace
