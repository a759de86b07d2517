// The peak and level windows take their settings in a parameter grid bound to the result's
// analysis set. A setting typed as a non-number or beyond its range must be named to the user
// and must not reach the set, neither when the user moves on nor when the window closes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ui/endpoint_form.h"
#include "analysis/ui/peaks_form.h"
#include "graph/ui/z_man.h"
#include "numerics/k_analysis.h"
#include "parameters/g_parametersets.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/g_interface.h"
#include "tests/analysis/line_test_support.h"
#include "tests/graph/column_test_support.h"
#include "tests/parameters/ui/grid_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;

struct BadSetting {
    const char* name;
    const char* text;
    const char* message;
};

class AnalysisSettingsGrid : public grid_test::ParameterWindowTest {
protected:
    // Opens a window on settings, types the bad setting into its grid as a user does (then
    // Down, to move on) and closes the window: the grid names the setting, and the set keeps
    // its value while the window is open and after it closed.
    void ExpectRefused(Tmethodparameters& settings, const BadSetting& c,
                       const std::function<std::unique_ptr<QDialog>()>& open) {
        sink_.Clear();
        settings.RebuildIndex();
        const long double before = settings.ParamByName(c.name).Working.Value;
        {
            std::unique_ptr<QDialog> window = open();
            auto* grid = window->findChild<Tmulticolparametergrid*>();
            ASSERT_NE(grid, nullptr);
            window->resize(900, 700);
            window->show();
            QApplication::processEvents();
            grid_test::ClickCell(*grid, 1, grid_test::RowOf(*grid, c.name));
            ASSERT_EQ(grid->ActiveEditor(), grid->NumberEditor());
            grid->NumberEditor()->setText(QString::fromStdString(c.text));
            grid_test::KeyClick(grid->NumberEditor(), Qt::Key_Down);
            QApplication::processEvents();
            EXPECT_THAT(Messages(), testing::ElementsAre(c.message));
            EXPECT_EQ(settings.ParamByName(c.name).Working.Value, before);
            window->reject();
        }
        EXPECT_EQ(settings.ParamByName(c.name).Working.Value, before);
    }

    TZtGraph mainGraph;
    Tpeaklist peaks;
    std::unique_ptr<TZtLine> line = MakeLine({1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 3, 1, 0, 0});
};

TEST_F(AnalysisSettingsGrid, PeakWindowNamesABadSettingAndKeepsTheSet) {
    const BadSetting cases[] = {
        {"Minimum height", "abc", "Numerical format required for Minimum height"},
        {"Minimum height", "21", "Minimum height must be lower than 20.000 "},
        {"Minimum width", "0", "Minimum width must be higher than 0.000 "},
    };
    const std::vector<long double> y = Column(*line, 2);
    for (const BadSetting& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        Tpeakanalysisparameters settings;
        ExpectRefused(settings, c, [&] {
            auto window = std::make_unique<TPeakSearchForm>();
            window->SetData(mainGraph, *line, settings, peaks, 1);
            return window;
        });
        EXPECT_EQ(settings.ParamByName("Peakresults").Working.Rows, 0);
        EXPECT_EQ(peaks.Count(), 0);
        EXPECT_EQ(Column(*line, 2), y);
    }
}

TEST_F(AnalysisSettingsGrid, LevelWindowNamesABadSettingAndKeepsTheSet) {
    const BadSetting cases[] = {
        {"Threshold slope", "1,5", "Numerical format required for Threshold slope"},
        {"Minimum separation", "-1", "Minimum separation must be higher than 0.00001 s"},
    };
    for (const BadSetting& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        Tendpointanalysisparameters settings;
        ExpectRefused(settings, c, [&] {
            auto window = std::make_unique<Tendpointform>();
            window->SetData(false, mainGraph, 1e-3L, 1, *line, peaks, settings);
            return window;
        });
        // Closing stored the levels found: none.
        EXPECT_EQ(settings.ParamByName("Levelresults").Working.Rows, 0);
    }
}

}  // namespace
