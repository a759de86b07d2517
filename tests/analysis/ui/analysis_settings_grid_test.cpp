// The peak and level windows take their settings in a parameter grid bound to the result's
// analysis set. A setting typed as a non-number or beyond its range must be named to the user
// and must not reach the set, neither when the user moves on nor when the window closes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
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

class AnalysisSettingsGrid : public grid_test::ParameterWindowTest {
protected:
    // Types text into the value cell of the named setting and presses Down, as a user moves to
    // the next row.
    void Type(Tmulticolparametergrid& grid, const std::string& name, const std::string& text) {
        grid.window()->resize(900, 700);
        grid.window()->show();
        QApplication::processEvents();
        grid_test::ClickCell(grid, 1, grid_test::RowOf(grid, name));
        ASSERT_EQ(grid.ActiveEditor(), grid.NumberEditor());
        grid.NumberEditor()->setText(QString::fromStdString(text));
        grid_test::KeyClick(grid.NumberEditor(), Qt::Key_Down);
        QApplication::processEvents();
    }

    TZtGraph mainGraph;
    Tpeaklist peaks;
    std::unique_ptr<TZtLine> line = MakeLine({1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 3, 1, 0, 0});
};

struct BadSetting {
    const char* name;
    const char* text;
    const char* message;
};

TEST_F(AnalysisSettingsGrid, PeakWindowNamesABadSettingAndKeepsTheSet) {
    const BadSetting cases[] = {
        {"Minimum height", "abc", "Numerical format required for Minimum height"},
        {"Minimum height", "21", "Minimum height must be lower than 20.000 "},
        {"Minimum width", "0", "Minimum width must be higher than 0.000 "},
    };
    for (const BadSetting& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        sink_.Clear();
        Tpeakanalysisparameters settings;
        settings.RebuildIndex();
        const long double before = settings.ParamByName(c.name).Working.Value;
        const std::vector<long double> y = Column(*line, 2);
        {
            TPeakSearchForm window;
            window.SetData(mainGraph, *line, settings, peaks, 1);
            auto* grid = window.findChild<Tmulticolparametergrid*>();
            ASSERT_NE(grid, nullptr);
            Type(*grid, c.name, c.text);
            EXPECT_THAT(Messages(), testing::ElementsAre(c.message));
            EXPECT_EQ(settings.ParamByName(c.name).Working.Value, before);
            window.reject();
        }
        EXPECT_EQ(settings.ParamByName(c.name).Working.Value, before);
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
        sink_.Clear();
        Tendpointanalysisparameters settings;
        settings.RebuildIndex();
        const long double before = settings.ParamByName(c.name).Working.Value;
        {
            Tendpointform window;
            window.SetData(false, mainGraph, 1e-3L, 1, *line, peaks, settings);
            Type(*window.ParameterGrid(), c.name, c.text);
            EXPECT_THAT(Messages(), testing::ElementsAre(c.message));
            EXPECT_EQ(settings.ParamByName(c.name).Working.Value, before);
            window.reject();
        }
        // Closing stores the levels found, none here, and nothing of the refused text.
        EXPECT_EQ(settings.ParamByName(c.name).Working.Value, before);
        EXPECT_EQ(settings.ParamByName("Levelresults").Working.Rows, 0);
    }
}

}  // namespace
