// The result page's commands on all results (peaks, averaging, overlay arithmetic), the zoom
// axes buttons, "Calibrate" and "SavedatafileProject", reached as the user reaches them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/charge_tools.h"
#include "app/ui/calibration_page_widget.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_status_bar.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/scan_list_widget.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "graph/win2d.h"
#include "graph/z_data.h"
#include "instrument/envoptionfile.h"
#include "parameters/g_database.h"
#include "service/ui/producttestform.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/parameters/ui/grid_test_support.h"

namespace {

namespace fs = std::filesystem;

class ResultActionsTest : public gui_form_test::GuiFormTest {
protected:
    void Make() { MakeOnResultPage(); }

    // count results of the active channel with the currents y(k, i) at 0, 0.01, .. V, in the
    // group given, listed.
    TkxResultlist& Scans(std::int32_t count, std::int32_t points, std::int32_t group,
                         long double (*y)(std::int32_t k, std::int32_t i)) {
        TkxResultlist& results = form->GetChannel(0).ResultList();
        results.Clear();
        for (std::int32_t k = 1; k <= count; ++k) {
            TD_result& result = results.GetResult(k);
            result.MethodSet.Assign(results.CurrentMethod);
            result.MethodSet.Param(1).Working.Index = group;
            result.MethodSet.RebuildIndex();
            for (std::int32_t i = 0; i < points; ++i) result.Append(i * 0.01L, y(k, i), 0);
        }
        results.SetCurrent(1);
        results.RefreshScanList();
        form->UpdateActions();
        return results;
    }

    // Overlay curve 1 alone, with the points (x, y, 0).
    void SetOverlay(std::initializer_list<std::pair<long double, long double>> points) {
        TZtContainer& overlays = form->Containers().overlayresultdata;
        overlays.Clear();
        TZtLine& overlay = *overlays.GetLine(1);
        for (const auto& [x, y] : points) overlay.Append(x, y, 0);
    }

    // The items' object names, "-" for a separator.
    static std::vector<std::string> Items(QMenu* menu) {
        std::vector<std::string> names;
        for (QAction* action : menu->actions())
            names.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
        return names;
    }
    QMenu* MenuOf(const QString& title) {
        for (QAction* action : form->menuBar()->actions())
            if (action->text() == title) return action->menu();
        return nullptr;
    }
    QMenu* EditMenu() {
        return form->ResultBars()
            ->findChild<QToolButton*>("editToolButton")
            ->defaultAction()
            ->menu();
    }
    std::int32_t MarkerCount() {
        TZtContainer& peaks = form->Containers().peakdata;
        std::int32_t n = 0;
        for (std::int32_t i = 1; i <= peaks.LineCount(); ++i)
            if (peaks.GetLine(i)->Count() > 0) ++n;
        return n;
    }
};

long double Gaussian(std::int32_t k, std::int32_t i) {
    return k == 1 ? 1e-3L * std::exp(-std::pow((i - 100) / 10.0L, 2)) : 0;
}

// The commands sit in the menus the user opens: the analysis menu, the edit menu of the
// result page and the Tools menu.
TEST_F(ResultActionsTest, CommandsAreInTheirMenus) {
    Make();
    EXPECT_THAT(
        Items(form->AnalysisPopupMenu()),
        testing::ElementsAre("EquivalentCircuit", "HarmonicsAnalysis", "Corrosionlinsweep", "-",
                             "autopeakfind", "AdvancedpeakFind", "ManualPeakfind", "Clearpeaks1",
                             "clearpeaks", "-", "ECNanalyse", "AdvanvedEndpointfind",
                             "SolarcellReport", "CurveFit", "Electrolysisreport"));
    EXPECT_THAT(Items(EditMenu()), testing::IsSupersetOf({"Averagescans", "Subtractoverlay",
                                                          "Addoverlay", "SwaptoAmplitude"}));
    EXPECT_THAT(Items(MenuOf("&Tools")), testing::Contains("Calibrate"));
    EXPECT_THAT(Items(MenuOf("&File")), testing::Contains("SavedatafileProject"));
}

// Their enable rules: the data commands not while measuring, the peak commands not for
// impedance, "Calibrate" only while connected and idle, the amplitude swap only at the
// service level.
TEST_F(ResultActionsTest, CommandsFollowTheirRules) {
    Make();
    struct Case {
        ChannelState state;
        std::int32_t group;
        bool data;
        bool peaks;
        bool calibrate;
    };
    const Case cases[] = {
        {ChannelState::NotConnected, 1, true, true, false},
        {ChannelState::Idle, 1, true, true, true},
        {ChannelState::Measuring, 1, false, false, false},
        {ChannelState::Idle, 4, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "state " << static_cast<int>(c.state) << " group " << c.group);
        Scans(1, 3, c.group, Gaussian);
        form->GetChannel(0).SetState(c.state);
        form->UpdateActions();
        for (const char* name : {"Averagescans", "Subtractoverlay", "Addoverlay"})
            EXPECT_EQ(form->ToolAction(name)->isEnabled(), c.data) << name;
        for (const char* name : {"autopeakfind", "clearpeaks"})
            EXPECT_EQ(form->ToolAction(name)->isEnabled(), c.peaks) << name;
        EXPECT_EQ(form->ToolAction("Calibrate")->isEnabled(), c.calibrate);
        EXPECT_FALSE(form->ToolAction("SwaptoAmplitude")->isVisible());
    }
    form->GetChannel(0).SetState(ChannelState::NotConnected);
    ProgramParameterFramework().AccessLevel = 2;
    form->UpdateActions();
    EXPECT_TRUE(form->ToolAction("SwaptoAmplitude")->isVisible());
}

// "Analysis" on a cyclic voltammogram is the automatic peak search on every result; "Clear all
// peaks" takes the markers and the stored peaks, so loading nothing brings them back.
TEST_F(ResultActionsTest, AnalysisFindsPeaksAndClearAllForgetsThem) {
    Make();
    TkxResultlist& results = Scans(2, 201, 1, Gaussian);
    form->GenericAnalysisExecute();
    EXPECT_EQ(MarkerCount(), 1);
    EXPECT_EQ(results.GetResult(1).PeakList.Count(), 1);

    form->ToolAction("clearpeaks")->trigger();
    EXPECT_EQ(MarkerCount(), 0);
    form->ReloadAllPeaks();
    EXPECT_EQ(MarkerCount(), 0);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// "Average scans" leaves one scan holding the mean, listed alone; with nothing to average it
// deletes nothing.
TEST_F(ResultActionsTest, AverageScansLeavesTheMean) {
    Make();
    TkxResultlist& results =
        Scans(3, 2, 0, [](std::int32_t k, std::int32_t i) { return k * 1.0L + i; });
    form->ToolAction("Averagescans")->trigger();
    ASSERT_EQ(results.Count(), 1);
    EXPECT_EQ(results.GetResult(1).Get(2, 1), 2);
    EXPECT_EQ(results.GetResult(1).Get(2, 2), 3);
    EXPECT_EQ(form->ScanCheckListBox()->count(), 1);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());

    // A first scan too short to average keeps every scan.
    Scans(3, 1, 0, [](std::int32_t k, std::int32_t) { return k * 1.0L; });
    form->ToolAction("Averagescans")->trigger();
    EXPECT_EQ(results.Count(), 3);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages()[0].text, testing::HasSubstr("nothing to average"));
}

// Scans of another point count than scan 1 are not in the mean, so they stay, in their order
// after it, and the status bar names them.
TEST_F(ResultActionsTest, AverageScansKeepsScansOfAnotherLength) {
    Make();
    // Scan k has k + i at point i; scan 3 has three points, scan 5 one, the others two.
    TkxResultlist& results =
        Scans(5, 2, 0, [](std::int32_t k, std::int32_t i) { return k * 1.0L + i; });
    results.GetResult(3).Append(0.02L, 33, 0);
    results.GetResult(5).DeleteRow(2);
    results.RefreshScanList();
    form->ToolAction("Averagescans")->trigger();
    ASSERT_EQ(results.Count(), 3);
    // The mean of scans 1, 2 and 4 at point 1: (1 + 2 + 4) / 3; exact halves would hide a
    // wrong divisor, sevenths do not.
    EXPECT_NEAR(static_cast<double>(results.GetResult(1).Get(2, 1)), 7.0 / 3, 1e-15);
    ASSERT_EQ(results.GetResult(2).Count(), 3);
    EXPECT_EQ(results.GetResult(2).Get(2, 3), 33);
    ASSERT_EQ(results.GetResult(3).Count(), 1);
    EXPECT_EQ(results.GetResult(3).Get(2, 1), 5);
    EXPECT_EQ(form->ScanCheckListBox()->count(), 3);
    EXPECT_EQ(form->StatusPanel(5)->text().toStdString(),
              "Scans 3, 5 were kept, not averaged: their point counts differ from scan 1's (2).");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// An impedance overlay point of 0 + 0i leaves the scan's point there as measured, and the
// status bar says so.
TEST_F(ResultActionsTest, ComplexSubtractionKeepsPointsOfAZeroOverlay) {
    Make();
    constexpr std::int32_t kImpedance = 4;
    TkxResultlist& results =
        Scans(1, 2, kImpedance, [](std::int32_t, std::int32_t) { return 2.0L; });
    SetOverlay({{0, 0}, {0.5L, 0}});
    form->ToolAction("Subtractoverlay")->trigger();
    const TD_result& scan = results.GetResult(1);
    // Point 1 kept: 0 + 2i; point 2: (0.01 + 2i) / 0.5 = 0.02 + 4i.
    EXPECT_EQ(scan.Get(1, 1), 0);
    EXPECT_EQ(scan.Get(2, 1), 2);
    EXPECT_NEAR(static_cast<double>(scan.Get(1, 2)), 0.02, 1e-15);
    EXPECT_EQ(scan.Get(2, 2), 4);
    EXPECT_EQ(form->StatusPanel(5)->text().toStdString(),
              "1 point was kept as measured: the overlay is 0 there and cannot divide.");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// What a tool left out is told in the wide status panel, where the whole text is read (the
// first panels are a hundred pixels wide): capacities asked for without a nominal charge.
TEST_F(ResultActionsTest, ToolNotesAreReadWholeInTheStatusBar) {
    Make();
    TkxResultlist& results = Scans(1, 3, 0, [](std::int32_t, std::int32_t i) { return i * 1.0L; });
    results.CurrentMethod.ParamByName("Data Options.NominalCharge").Working.Value = 0;
    gui_form_test::Click(form->ResultBars()->ExtraPlotButton(4));
    QApplication::processEvents();  // the charge plot's bar shows
    QToolButton* capacity = form->ResultBars()->ChargePlotButton(ExtraPlotChoice::CapacityOverTime);
    gui_form_test::Click(capacity);
    const QLabel* note = form->StatusPanel(5);
    EXPECT_EQ(note->text().toStdString(),
              "The nominal charge is 0: set \"NominalCharge\" under \"Data Options\" to see "
              "capacities.");
    EXPECT_GE(note->width(), note->sizeHint().width());
}

// The overlay arithmetic takes the first overlay curve; without one it says so and changes
// nothing.
TEST_F(ResultActionsTest, OverlayArithmeticNeedsAnOverlay) {
    Make();
    TkxResultlist& results = Scans(1, 2, 0, [](std::int32_t, std::int32_t i) { return i * 1.0L; });
    form->ToolAction("Addoverlay")->trigger();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages()[0].text, testing::HasSubstr("no overlay curve"));
    EXPECT_EQ(results.GetResult(1).Get(2, 2), 1);

    SetOverlay({{0, 10}, {0.01L, 20}});
    form->ToolAction("Addoverlay")->trigger();
    EXPECT_EQ(results.GetResult(1).Get(2, 1), 10);
    EXPECT_EQ(results.GetResult(1).Get(2, 2), 21);
    form->ToolAction("Subtractoverlay")->trigger();
    EXPECT_EQ(results.GetResult(1).Get(2, 1), 0);
    EXPECT_EQ(results.GetResult(1).Get(2, 2), 1);
}

// " L " and "R" choose the Y axes a zoom acts on: both when both are down or both up; with the
// second axis window ("2nd") the zoom always acts on both.
TEST_F(ResultActionsTest, LeftAndRightButtonsChooseTheZoomAxes) {
    Make();
    ResultSheetBars& bars = *form->ResultBars();
    QToolButton* left = bars.AxisButton(0);
    QToolButton* right = bars.AxisButton(1);
    ASSERT_TRUE(left->isChecked() && right->isChecked());
    struct Step {
        QToolButton* click;
        std::int32_t axes;
    };
    const Step steps[] = {{left, 2}, {right, 0}, {left, 1}, {right, 0}, {right, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click->text().toStdString());
        grid_test::MouseClick(step.click, step.click->rect().center());
        EXPECT_EQ(form->ResultGraph()->PlotWindow().ShownYAxes, step.axes);
    }
    grid_test::MouseClick(bars.AxisButton(2), bars.AxisButton(2)->rect().center());
    EXPECT_EQ(form->ResultGraph()->PlotWindow().ShownYAxes, 0);
    grid_test::MouseClick(left, left->rect().center());
    EXPECT_EQ(form->ResultGraph()->PlotWindow().ShownYAxes, 0);
}

// "SavedatafileProject" writes the current scan as a new data file of the project, also when
// it was saved before.
TEST_F(ResultActionsTest, SaveDataFileInProjectAddsANewFile) {
    Make();
    Scans(1, 3, 0, Gaussian);
    const fs::path project = ProgramDataHandlingOptions().ProjectFolder();
    const auto dataFiles = [&] {
        std::vector<fs::path> files;
        if (fs::exists(project))
            for (const auto& entry : fs::directory_iterator(project))
                if (entry.path().extension() == ".kdf") files.push_back(entry.path());
        return files;
    };
    form->FileAction("SavedatafileProject")->trigger();
    EXPECT_EQ(dataFiles().size(), 1u);
    form->FileAction("SavedatafileProject")->trigger();
    EXPECT_EQ(dataFiles().size(), 2u);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

}  // namespace

namespace {

// The row of the general grid whose name cell in column 0 reads name; -1 when none does.
int GeneralRow(CalibrationPageWidget& page, const QString& name) {
    QTableWidget* general = page.GridTable(0);
    for (int r = 0; r < general->rowCount(); ++r)
        if (general->item(r, 0) != nullptr && general->item(r, 0)->text() == name) return r;
    return -1;
}

// The window connected at 1366 x 768; the "Calibration" page at the Service level on request.
class CalibrateOnInstrument : public gui_form_test::ConnectedGuiFormTest {
protected:
    // The page shown, with the row of the general grid whose name cell reads rowName; the
    // test fails when either is missing.
    std::pair<CalibrationPageWidget*, int> ConnectOnCalibrationPage(const QString& rowName) {
        MakeConnected(1366, 768);
        EXPECT_TRUE(form->Method().TreeKeyDown(true, true));  // Ctrl+End: the Service level
        form->UpdateActions();
        QTabWidget* pages = form->PageControl1();
        pages->setCurrentWidget(pages->findChild<QWidget*>("calibrationTabSheet"));
        QApplication::processEvents();
        auto* page = form->findChild<CalibrationPageWidget*>();
        EXPECT_TRUE(page != nullptr && page->isVisible());
        const int row = page != nullptr ? GeneralRow(*page, rowName) : -1;
        EXPECT_GE(row, 0) << rowName.toStdString();
        return {row >= 0 ? page : nullptr, row};
    }
};

// Types text into the value cell of the general grid's row as the user does: F2, the text over
// the old one, Return.
void TypeIntoGeneralCell(CalibrationPageWidget& page, int row, const char* text) {
    QTableWidget* general = page.GridTable(0);
    general->setFocus();
    general->setCurrentCell(row, 1);
    QTest::keyClick(general, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, general);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// The files in the program folder's backup folder.
std::vector<std::filesystem::path> Backups(const std::filesystem::path& programFolder) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = programFolder / "calibration_backup";
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
    return files;
}

// The one backup in the program folder's backup folder and the calibration block it keeps;
// none, and the test fails, when there is not exactly one usable backup.
struct KeptRecord {
    std::filesystem::path file;
    std::vector<std::uint8_t> block;
};
std::optional<KeptRecord> OnlyBackup(const std::filesystem::path& programFolder) {
    const std::vector<std::filesystem::path> files = Backups(programFolder);
    EXPECT_EQ(files.size(), 1u);
    if (files.size() != 1) return std::nullopt;
    TEnvoptionfile record;
    const RecordLoadResult loaded = record.LoadFromFile(files[0]);
    EXPECT_TRUE(loaded.IsUsable()) << loaded.message;
    if (!loaded.IsUsable()) return std::nullopt;
    const auto block = record.CalibrationBlock();
    return KeptRecord{files[0], {block.begin(), block.end()}};
}

std::string NoticeOf(const std::filesystem::path& backup) {
    return "Record backed up as '" + backup.filename().string() + "' in '" +
           backup.parent_path().string() + "'";
}

// Tools > "Calibrate" runs about 3 s: the status bar says which routine runs and that it ended,
// the window's events go on meanwhile while its commands are locked, and all is free again after.
TEST_F(CalibrateOnInstrument, TheStatusBarTellsWhatRunsAndTheEndWhileEventsGoOn) {
    MakeConnected(1200, 800);
    form->UpdateActions();
    QLabel* status = form->StatusPanel(kMainStatusPanel);
    const std::uint32_t start = clock.TickCount();
    std::vector<std::string> texts;
    std::int32_t firstWaitPasses = 0;
    bool lockedThroughout = true;
    const std::size_t watcher = clock.AddActor([&] {
        const std::string text = status->text().toStdString();
        if (text.rfind("Calibrat", 0) == 0 && (texts.empty() || texts.back() != text))
            texts.push_back(text);
        if (platform::TicksSince(start, clock.TickCount()) < 400) ++firstWaitPasses;
        bool anyToolButton = false;
        for (QToolBar* bar : form->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            for (QAction* action : bar->actions())
                if (QWidget* button = bar->widgetForAction(action))
                    anyToolButton = anyToolButton || button->isEnabled();
        lockedThroughout = lockedThroughout && !form->menuBar()->isEnabled() &&
                           !form->centralWidget()->isEnabled() && !anyToolButton;
    });
    ASSERT_TRUE(gui_form_test::ChooseMenuItem(*form, "&Tools", "Calibrate"));
    clock.RemoveActor(watcher);

    // What the status bar showed while time ran, then what it shows at the end.
    EXPECT_THAT(texts, testing::ElementsAre(
                           "Calibrating PGAoffset (1 of 4)", "Calibrating PGAgain1 (2 of 4)",
                           "Calibrating PGAgains (3 of 4)", "Calibrating Ioutgains (4 of 4)"));
    EXPECT_THAT(status->text().toStdString(),
                testing::StartsWith("Calibration finished. Record backed up as '"));
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 3200u);
    // A blocking 400 ms sleep would let the simulated instrument run once.
    EXPECT_GE(firstWaitPasses, 100);
    EXPECT_TRUE(lockedThroughout);
    EXPECT_TRUE(form->menuBar()->isEnabled());
    EXPECT_TRUE(form->centralWidget()->isEnabled());
    EXPECT_TRUE(messages.Messages().empty());
}

// Tools > "Calibrate" keeps the record, with a constant typed on the "Calibration" page and
// applied, in the program folder's backup folder before the routines run, and names the file;
// the page then shows what the calibration found without "Show".
TEST_F(CalibrateOnInstrument, KeepsTheRecordFirstAndThePageFollows) {
    const auto [page, row] = ConnectOnCalibrationPage("el_offset");
    ASSERT_NE(page, nullptr);
    TypeIntoGeneralCell(*page, row, "0.00300");
    QTest::mouseClick(page->Button("Apply"), Qt::LeftButton);
    const auto block = form->GetChannel(0).Record().CalibrationBlock();
    const std::vector<std::uint8_t> typed(block.begin(), block.end());
    EXPECT_EQ(page->GridTable(0)->item(row, 1)->text().toStdString(), "0.00300");

    ASSERT_TRUE(gui_form_test::ChooseMenuItem(*form, "&Tools", "Calibrate"));
    const std::optional<KeptRecord> kept = OnlyBackup(temp.Path());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->block, typed);
    EXPECT_EQ(form->StatusPanel(kMainStatusPanel)->text().toStdString(),
              "Calibration finished. " + NoticeOf(kept->file));
    // The read-back brought the simulated instrument's own el_offset, 0.00210, into the record.
    EXPECT_FALSE(std::ranges::equal(block, typed));
    EXPECT_EQ(page->GridTable(0)->item(row, 1)->text().toStdString(), "0.00210");
}

// "override cal values" keeps the record as the instrument had it, before the typed constants
// replace them, and names the file on the page.
TEST_F(CalibrateOnInstrument, OverrideKeepsTheConstantsItReplaces) {
    const auto [page, row] = ConnectOnCalibrationPage("el_offset");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->BackupLabel()->isVisible());
    const auto block = form->GetChannel(0).Record().CalibrationBlock();
    const std::vector<std::uint8_t> before(block.begin(), block.end());
    TypeIntoGeneralCell(*page, row, "0.00300");
    QTest::mouseClick(page->Button("override cal values"), Qt::LeftButton);

    const std::optional<KeptRecord> kept = OnlyBackup(temp.Path());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->block, before);
    EXPECT_FALSE(std::ranges::equal(block, before));  // the typed value went in
    EXPECT_TRUE(page->BackupLabel()->isVisible());
    EXPECT_EQ(page->BackupLabel()->text().toStdString(), NoticeOf(kept->file));
    EXPECT_TRUE(messages.Messages().empty());
}

// Every other command of the page that replaces calibration constants keeps the record first
// too, clicked with the mouse: one more backup each, named under the buttons.
TEST_F(CalibrateOnInstrument, EveryPageCommandThatReplacesConstantsKeepsTheRecord) {
    const auto [page, row] = ConnectOnCalibrationPage("el_offset");
    ASSERT_NE(page, nullptr);
    const std::filesystem::path file = temp / "saved.kos";
    form->GetChannel(0).Record().SaveToFile(file);
    page->AskSettingsFile = [&file](bool) { return std::optional<std::filesystem::path>(file); };
    const auto routineButton = [page](const char* caption) -> QWidget* {
        for (QAction* action : page->RoutineBar()->actions())
            if (action->text() == caption) return page->RoutineBar()->widgetForAction(action);
        return nullptr;
    };
    const struct {
        const char* caption;
        QWidget* button;
    } commands[] = {{"PGAoffset", routineButton("PGAoffset")},
                    {"Default", page->Button("Default")},
                    {"Import", page->Button("Import")},
                    {"Export", page->Button("Export")},
                    {"LoadFile", page->Button("LoadFile")},
                    {"Standard calibration", page->Button("Standard calibration")}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.caption);
        ASSERT_NE(c.button, nullptr);
        const std::vector<std::filesystem::path> before = Backups(temp.Path());
        QTest::mouseClick(c.button, Qt::LeftButton);
        std::vector<std::filesystem::path> after = Backups(temp.Path());
        ASSERT_EQ(after.size(), before.size() + 1);
        std::erase_if(after, [&before](const std::filesystem::path& f) {
            return std::ranges::find(before, f) != before.end();
        });
        EXPECT_EQ(page->BackupLabel()->text().toStdString(), NoticeOf(after.front()));
    }
}

// The production window's PGA group, executed and closed: the record was kept before its
// routines, and the "Calibration" page shows the constants they found once the window is gone.
TEST_F(CalibrateOnInstrument, ThePageFollowsAProductionPgaGroup) {
    const auto [page, row] = ConnectOnCalibrationPage("biasdac");
    ASSERT_NE(page, nullptr);
    const QString shownBefore = page->GridTable(0)->item(row, 1)->text();
    form->RunModal = [](QDialog& dialog) {
        auto* production = dynamic_cast<Tproducttestform*>(&dialog);
        ASSERT_NE(production, nullptr);
        production->show();
        QTest::mouseClick(production->GroupButton(1), Qt::LeftButton);
        QTest::mouseClick(production->ExecuteButton(), Qt::LeftButton);
        QTest::mouseClick(production->CloseButton(), Qt::LeftButton);
    };
    form->ToolAction("Productiontest")->trigger();

    EXPECT_EQ(Backups(temp.Path()).size(), 1u);
    // The simulated instrument's PGA routines move biasdac X from 32768 to 32769.
    EXPECT_EQ(shownBefore.toStdString(), "32768");
    EXPECT_EQ(page->GridTable(0)->item(row, 1)->text().toStdString(), "32769");
}

}  // namespace
