// The calibration page's service sequences as the program gives them: the calibration step
// library on the active channel.

#include "app/calibration_sequences.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QTableWidget>
#include <QToolBar>
#include <string>
#include <vector>

#include "app/ui/calibration_page_widget.h"
#include "channel/torvane0.h"
#include "instrument/envoptionfile.h"
#include "instrument/fs_device.h"
#include "tests/analysis/equifit_test_support.h"
#include "tests/instrument/fastscan_test_support.h"
#include "tests/service/service_test_support.h"

namespace {

// Every stored method the FRA calibration may run.
const std::vector<std::int32_t> kFraMethods = {101, 102, 103, 104, 105, 106, 107, 121, 122, 123,
                                               124, 125, 133, 134, 135, 136, 144, 145, 146};

class CalibrationSequencesTest : public service_test::ServiceChannelTest {
protected:
    QAction* Action(CalibrationPageWidget& page, const char* caption) {
        for (QAction* action : page.RoutineBar()->actions())
            if (action->text() == caption) return action;
        ADD_FAILURE() << caption;
        return nullptr;
    }
};

// "accal" sets the record's factory options to their defaults and sends them before the FRA
// calibration's first run, then runs the FRA's stored methods as test runs; the grids show
// the record again afterwards.
TEST_F(CalibrationSequencesTest, AccalSendsTheFactoryDefaultsThenRunsTheFraCalibration) {
    BuildWithMethods(1, kFraMethods);
    Connect(1);
    ScriptRuns(300, [](TZtLine& line) {
        equifit_test::FillLine(line, equifit_test::SeriesRL(1000, 0.00012), 1e4, 1e8);
    });
    Ttorvane0& channel = channels->GetChannel(1);
    channel.Record().FactoryOptionBlock()[0] ^= 0xFF;
    TEnvoptionfile defaults;
    defaults.SetFactoryOptionDefaults();
    instruments[0]->ClearFrames();

    // What the instrument holds when the first run starts.
    bool defaultsSentFirst = false;
    const auto start = host->OnStart;
    host->OnStart = [&, start](Ttorvane0& c) {
        if (host->Starts().size() == 1)
            defaultsSentFirst = instruments[0]->ParameterBlocks().count(1) == 1 &&
                                std::equal(defaults.FactoryOptionBlock().begin(),
                                           defaults.FactoryOptionBlock().end(),
                                           c.Record().FactoryOptionBlock().begin());
        start(c);
    };

    ServiceCalibrationSequences sequences(*host, {});
    CalibrationPageWidget page([&]() -> Ttorvane0& { return channel; }, clock, host->messages);
    page.ProgramFolder = temp.Path();
    page.SetSequences(&sequences);
    page.ShowClick();
    QTableWidgetItem* cell = page.GridTable(0)->item(1, 1);
    ASSERT_NE(cell, nullptr);
    cell->setText(QString());

    Action(page, "accal")->trigger();
    EXPECT_TRUE(defaultsSentFirst);
    const std::vector<std::string> starts = host->Starts();
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), "101 test run");
    EXPECT_FALSE(page.GridTable(0)->item(1, 1)->text().isEmpty());
}

// "Calibrate FastScan" runs the service window's calibrations; when the board does not open,
// which they pass over in silence, it says that nothing was calibrated.
TEST_F(CalibrationSequencesTest, FastScanCalibrationSaysWhenTheBoardDoesNotRespond) {
    struct Case {
        bool boardLibrary;
        std::vector<std::string> shown;
    };
    const Case cases[] = {{false, {kFastScanBoardMissing}}, {true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boardLibrary);
        fastScanLibrary = c.boardLibrary ? FakeBoard::Path() : std::filesystem::path();
        BuildWithMethods(1, {});
        int runs = 0;
        ServiceCalibrationSequences sequences(*host, [&] {
            ++runs;
            host->GetChannel(0).FastScanDevice().SetActive(true);
        });
        sequences.CalibrateFastScan();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(host->messages.shown, c.shown);
        host->GetChannel(0).FastScanDevice().SetActive(false);
    }
}

}  // namespace
