#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "instrument/iresourcebase.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "platform/text_encoding.h"
#include "service/performance_test.h"
#include "service/ui/manual_test_form.h"
#include "service/ui/performance_test_form.h"
#include "service/ui/testmethod_form.h"
#include "simulator/test_cells.h"
#include "tests/service/loads_channel_fixture.h"
#include "tests/service/service_test_support.h"
#include "tests/service/ui/screenshot.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/menu_clicks.h"
#include "tests/support/modal_dialogs.h"

namespace {

using loads_test::LoadsChannelTest;
using service_test::RecordingHost;
using simulator::TestCells;

std::vector<QString> Column(const QTableWidget& grid, int column) {
    std::vector<QString> cells;
    for (int r = 0; r < grid.rowCount(); ++r) cells.push_back(grid.item(r, column)->text());
    return cells;
}

// Every "Value" cell reads whole: its text and the margins the view draws it within fit the
// column, so no value is cut short to "100...".
void ExpectValuesFitTheirColumn(const QTableWidget& grid) {
    const QFontMetrics metrics(grid.font());
    const int margins =
        2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    for (int r = 0; r < grid.rowCount(); ++r) {
        const QString text = grid.item(r, 1)->text();
        EXPECT_LE(metrics.horizontalAdvance(text) + margins, grid.columnWidth(1))
            << grid.item(r, 0)->text().toStdString() << ": " << text.toStdString();
    }
}

std::vector<QString> TabTitles(const QTabWidget& tabs) {
    std::vector<QString> titles;
    for (int i = 0; i < tabs.count(); ++i) titles.push_back(tabs.tabText(i));
    return titles;
}

void DoubleClickItem(QListWidget& list, int row) {
    QListWidgetItem* item = list.item(row);
    list.scrollToItem(item);
    const QPoint at = list.visualItemRect(item).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

TEST(TestmethodForm, DoubleClickGivesTheMethodNumberAndCloseGivesNone) {
    TtestmethodForm form;
    form.show();
    QListWidget& list = *form.ListBox1();
    EXPECT_EQ(form.windowTitle(), "Dblclick method to load");
    ASSERT_EQ(list.count(), 81);
    EXPECT_EQ(list.item(79)->text(), "502  QuickCVqvb");
    EXPECT_EQ(list.item(80)->text(), "451  perftest_ac_dum4");
    DoubleClickItem(list, 80);
    EXPECT_EQ(form.ChosenNumber(), 451);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    TtestmethodForm closed;
    closed.show();
    closed.ListBox1DblClick();  // nothing selected: nothing happens
    EXPECT_TRUE(closed.isVisible());
    closed.close();
    EXPECT_EQ(closed.ChosenNumber(), -1);
}

class PerformanceFormTest : public LoadsChannelTest {
protected:
    void SetUp() override {
        LoadsChannelTest::SetUp();
        Channel().Record().Flags() = DerivedFlags{};
        answers->Fixtures().AttachToCable(TestCells::Fixture::TestCell1);
        host = MakeHost(temp.Path());
    }
    void TearDown() override {
        host.reset();
        LoadsChannelTest::TearDown();
    }
    std::unique_ptr<RecordingHost> MakeHost(const std::filesystem::path& folder) {
        auto made =
            std::make_unique<RecordingHost>(*channels, clock, service_test::ContainerImage({}));
        made->programFolder = folder;
        return made;
    }
    void SetLevel(std::int32_t level) {
        Channel().Configurator().SetAccessLevel(level, Channel().GetMethodParameters());
    }
    std::unique_ptr<TPerformancetestform> Open(bool quick = false) {
        auto form = std::make_unique<TPerformancetestform>(*host, quick);
        form->show();
        return form;
    }

    std::unique_ptr<RecordingHost> host;
};

// With the FRA option the AC test runs stored method 451 on internal dummy 4 (100 ohm in series
// with 1 kOhm parallel to 1 uF) and fits R(RC) to it: the three AC items pass with the DC ones.
TEST_F(PerformanceFormTest, AcTestOnDummyFourPassesWithTheDcItems) {
    Ttorvane0& channel = Channel();
    channel.Record().Flags().HasFRA = true;
    Tmethodparameters& method = channel.GetMethodParameters();
    run_model_test::ImpedanceScan(method, {100000, 10000, 1000, 300, 100, 30, 10});
    // The stored method connects "dummy 4", the R(RC) dummy, for its run.
    Tmethodparameter& connectTo = method.ParamByName("Connect to");
    connectTo.Working.InUse = true;
    connectTo.Working.Index = 5;
    channel.Configurator().SetAccessLevel(2, method);
    std::string stored;
    method.SaveToStream(stored);
    host = std::make_unique<RecordingHost>(*channels, clock,
                                           service_test::ContainerImage({{451, stored}}));
    host->programFolder = temp.Path();
    host->OnStart = [](Ttorvane0& running) { running.Start(); };
    std::uint32_t lastPoll = clock.TickCount();
    const std::size_t poller = clock.AddActor([&] {
        if (platform::TicksSince(lastPoll, clock.TickCount()) < 200) return;
        lastPoll = clock.TickCount();
        channels->ChannelTimer();
    });
    auto form = Open();
    QTest::mouseClick(form->RunTestButton(), Qt::LeftButton);
    clock.RemoveActor(poller);
    const std::vector<QString> names = Column(*form->ResultGrid(), 0);
    const std::vector<QString> statuses = Column(*form->ResultGrid(), 5);
    ASSERT_EQ(names.size(), 14u);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(statuses[i], "Pass") << names[i].toStdString();
    EXPECT_THAT(host->Starts(), testing::SizeIs(1));
    const std::vector<QString> values = Column(*form->ResultGrid(), 1);
    EXPECT_THAT(std::vector<QString>(values.begin() + 11, values.end()),
                testing::ElementsAre("100.0", "1000.0", "1.0000"));
    ExpectValuesFitTheirColumn(*form->ResultGrid());
}

// An AC run that delivers no points (aborted, or a silent instrument) leaves the fit at its
// start values, which are the nominal ones: the AC items must not read as passed.
TEST_F(PerformanceFormTest, AnAcRunWithoutPointsPassesNoAcItem) {
    Ttorvane0& channel = Channel();
    channel.Record().Flags().HasFRA = true;
    Tmethodparameters& method = channel.GetMethodParameters();
    run_model_test::ImpedanceScan(method, {100000, 10000, 1000});
    channel.Configurator().SetAccessLevel(2, method);
    std::string stored;
    method.SaveToStream(stored);
    host = std::make_unique<RecordingHost>(*channels, clock,
                                           service_test::ContainerImage({{451, stored}}));
    host->programFolder = temp.Path();
    host->OnStart = [](Ttorvane0&) {};  // the run ends before its first point
    auto form = Open();
    QTest::mouseClick(form->RunTestButton(), Qt::LeftButton);
    const std::vector<QString> names = Column(*form->ResultGrid(), 0);
    const std::vector<QString> statuses = Column(*form->ResultGrid(), 5);
    ASSERT_EQ(names.size(), 14u);
    for (std::size_t i = 11; i < names.size(); ++i)
        EXPECT_NE(statuses[i], "Pass") << names[i].toStdString();
    EXPECT_THAT(host->messages.shown,
                testing::Contains(testing::HasSubstr("the AC items were not measured")));
}

TEST_F(PerformanceFormTest, PowerEditionIsRefusedWithItsMessage) {
    Channel().Record().Flags().PowerEdition = 1;
    TPerformancetestform form(*host, false);
    EXPECT_FALSE(form.Accepted());
    ASSERT_EQ(host->messages.shown.size(), 1u);
    EXPECT_EQ(host->messages.shown[0],
              "Cannot run performance test with present activated options.");
    EXPECT_TRUE(Frames('C').empty());
}

// "Run test" on Testcell 1 and the connection loads: every row passes, the report holds the
// header and the table, and "<serial>.kpt" in the program folder holds the report; a second
// run replaces it.
TEST_F(PerformanceFormTest, RunTestFillsTheGridReportAndReportFile) {
    auto form = Open();
    EXPECT_EQ(form->Memo1()->toPlainText(), "Connect TestCell 1, and press <Run test> to start");
    EXPECT_FALSE(form->MenuBar()->actions()[0]->isEnabled());
    QTest::mouseClick(form->RunTestButton(), Qt::LeftButton);
    const std::vector<QString> statuses = Column(*form->ResultGrid(), 5);
    EXPECT_EQ(statuses.size(), 11u);
    for (const QString& status : statuses) EXPECT_EQ(status, "Pass");
    EXPECT_TRUE(form->MenuBar()->actions()[0]->isEnabled());

    const std::vector<std::string>& report = form->ReportLines();
    ASSERT_EQ(report.size(), 5u + 1 + 2 + 11);
    EXPECT_THAT(report[0], testing::StartsWith("Testdate   : "));
    EXPECT_EQ(report[1], "Serial No. : " + Channel().Record().GetSerialNumber());
    EXPECT_EQ(
        report[2],
        "Software vs: " + std::to_string(Channel().Record().Get(envoption_layout::kReleaseNumber)));
    EXPECT_EQ(report[4], "Config     : Torvane");
    EXPECT_EQ(report[5], "");
    EXPECT_THAT(report[8], testing::StartsWith("|   E_offset   | "));
    EXPECT_THAT(report[8], testing::EndsWith("|      Pass | "));
    const std::filesystem::path kpt =
        temp.Path() / (FileSafeSerial(Channel().Record().GetSerialNumber()) + ".kpt");
    EXPECT_EQ(platform::ReadFileBytes(kpt), ReportText(report));

    answers->Fixtures().SetFault(TestCells::Fixture::TestCell1, "1 kOhm",
                                 simulator::ElementFault::Open);
    QTest::mouseClick(form->RunTestButton(), Qt::LeftButton);
    EXPECT_EQ(platform::ReadFileBytes(kpt), ReportText(form->ReportLines()));
    EXPECT_EQ(Column(*form->ResultGrid(), 5)[9], "Fail");  // I_cable through a broken test cell
    ExpectValuesFitTheirColumn(*form->ResultGrid());

    form->Copy1Click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ReportText(form->ReportLines()));
}

// "Report" > "Save" writes the report where the dialog says; the window switches the idle
// sampling off while open and on again when it goes.
TEST_F(PerformanceFormTest, SavesTheReportAndRestoresIdleSampling) {
    auto form = Open();
    const auto idleSampling = [this] {
        const auto frames = Frames('C', direct_command::kSetIdleSampling);
        return frames.empty() ? -1 : frames.back().body[1];
    };
    EXPECT_EQ(idleSampling(), 0);
    QTest::mouseClick(form->RunTestButton(), Qt::LeftButton);
    const std::filesystem::path saved = temp.Path() / "Report.txt";
    form->AskSaveName = [&] { return saved.string(); };
    form->Save1Click();
    EXPECT_EQ(platform::ReadFileBytes(saved), ReportText(form->ReportLines()));
    form->AskSaveName = [] { return std::string(); };
    std::filesystem::remove(saved);
    form->Save1Click();
    EXPECT_FALSE(std::filesystem::exists(saved));
    form.reset();
    EXPECT_EQ(idleSampling(), 1);
}

// "Report" > "Save" offers the program folder, where the test's own report lies, whatever
// folder the program was started in.
TEST_F(PerformanceFormTest, SaveDialogStartsInTheProgramFolder) {
    auto form = Open();
    form->show();
    QTest::mouseClick(form->RunTestButton(), Qt::LeftButton);  // the menus wait for a report
    QString offered;
    QString suggested;
    const ModalAnswerer answer([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files == nullptr) return;
        offered = files->directory().absolutePath();
        suggested = files->selectedFiles().value(0);
        files->reject();
    });
    ASSERT_TRUE(menu_clicks::ChooseMenuBarItem(*form->findChild<QMenuBar*>(), "Report", "Save"));
    const QString folder = QString::fromStdString(temp.Path().string());
    EXPECT_EQ(QDir(offered), QDir(folder));
    EXPECT_EQ(QFileInfo(suggested).dir(), QDir(folder));
}

// Printing goes to the chosen device: a PDF with the title on each page and every line; a long
// report breaks over pages.
TEST_F(PerformanceFormTest, PrintsTheReportToPdf) {
    auto form = Open();
    QTest::mouseClick(form->RunTestButton(), Qt::LeftButton);
    const QString pdf = QString::fromStdString((temp.Path() / "report.pdf").string());
    QPdfWriter writer(pdf);
    form->AskPrinter = [&](QPagedPaintDevice*& device) {
        device = &writer;
        return true;
    };
    form->Print1Click();
    EXPECT_EQ(platform::ReadFileBytes(pdf.toStdString()).substr(0, 5), "%PDF-");

    QPdfWriter longWriter(QString::fromStdString((temp.Path() / "long.pdf").string()));
    EXPECT_EQ(PrintReport(longWriter, std::vector<std::string>(20, "line")), 1);
    QPdfWriter longerWriter(QString::fromStdString((temp.Path() / "longer.pdf").string()));
    EXPECT_GT(PrintReport(longerWriter, std::vector<std::string>(400, "line")), 1);

    // A printer that does not start (a file in a folder that is not there) is told.
    QPdfWriter nowhere(QString::fromStdString((temp.Path() / "none" / "report.pdf").string()));
    form->AskPrinter = [&](QPagedPaintDevice*& device) {
        device = &nowhere;
        return true;
    };
    host->messages.shown.clear();
    form->Print1Click();
    EXPECT_THAT(host->messages.shown,
                ElementsAre(testing::StartsWith("The report cannot be printed")));
}

TEST_F(PerformanceFormTest, QuickTestShowsTheBoardItemsAndItsLimits) {
    auto form = Open(true);
    form->QuickTest();
    EXPECT_EQ(form->windowTitle(), "Quick Test");
    EXPECT_EQ(form->Memo1()->toPlainText(), "Connect ITEST module, and press <Run test> to start");
    const std::vector<QString> names = Column(*form->ResultGrid(), 0);
    EXPECT_EQ(names.back(), "  I_10A");
    EXPECT_EQ(Column(*form->ResultGrid(), 3)[0], "-0.0200");
}

// The Calibrate page appears with F1; groups without their option are disabled; offset
// trimming shows below the Service level only after a double click on the DC group.
TEST_F(PerformanceFormTest, CalibratePageAppearsWithF1AndFollowsTheOptions) {
    Channel().Record().Flags().HasBiStat = true;
    auto form = Open();
    EXPECT_THAT(TabTitles(*form->PageControl()), testing::ElementsAre("Test"));
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_THAT(TabTitles(*form->PageControl()), testing::ElementsAre("Test", "Calibrate"));
    EXPECT_FALSE(form->Group("Impedance  calibration")->isEnabled());
    EXPECT_TRUE(form->Group("BiStat calibration")->isEnabled());
    EXPECT_FALSE(form->Group("LinScan calibration")->isEnabled());
    EXPECT_TRUE(form->Group("Electrometer calibration")->isEnabled());
    EXPECT_FALSE(form->Group("Offset trimming")->isVisible());
    QTest::mouseDClick(form->Group("General DC calibration"), Qt::LeftButton);
    EXPECT_TRUE(form->Group("Offset trimming")->isVisible());

    SetLevel(2);
    auto service = Open();
    EXPECT_THAT(TabTitles(*service->PageControl()), testing::ElementsAre("Test", "Cstick"));
    QTest::keyClick(service.get(), Qt::Key_F1);
    EXPECT_TRUE(service->Group("Offset trimming")->isVisible());
}

// At the Service level the Cstick page's "Run test", clicked with the simulated stick on the
// cable, fills every row of both electrodes with its nominal reading and "Pass": the second
// electrode's 10 nA row reads 10 nA, not the potential word.
TEST_F(PerformanceFormTest, CstickPageReadsBothElectrodesThroughTheStick) {
    answers->Fixtures().AttachToCable(TestCells::Fixture::CalibrationStick);
    SetLevel(2);
    auto form = Open();
    QTabBar* tabs = form->PageControl()->tabBar();
    const int cstick = form->PageControl()->indexOf(form->CstickPage());
    ASSERT_GE(cstick, 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(cstick).center());
    ASSERT_EQ(form->PageControl()->currentWidget(), form->CstickPage());
    auto* run = form->CstickPage()->findChild<QPushButton*>();
    ASSERT_NE(run, nullptr);
    QTest::mouseClick(run, Qt::LeftButton);
    const QTableWidget& grid = *form->CstickGrid();
    std::map<std::string, std::string> values;
    for (int row = 1; row < grid.rowCount(); ++row) {
        const std::string name = grid.item(row, 0)->text().trimmed().toStdString();
        values[name] = grid.item(row, 1)->text().toStdString();
        EXPECT_EQ(grid.item(row, 5)->text(), "Pass") << name;
    }
    EXPECT_EQ(values["I2_10nA"], "10.00");
    ExpectValuesFitTheirColumn(grid);
    SaveShot(*form, "cstick_table");
}

TEST_F(PerformanceFormTest, DcCalibrationEndsWithDoneAndTheWindowUsable) {
    auto form = Open();
    form->ShowCalibratePage();
    QPushButton* execute = form->Group("General DC calibration")->findChild<QPushButton*>();
    QTest::mouseClick(execute, Qt::LeftButton);
    EXPECT_EQ(form->CaltextPanel()->text(), "Done");
    EXPECT_TRUE(form->CloseButton()->isEnabled());
    EXPECT_TRUE(form->Group("General DC calibration")->isEnabled());
    EXPECT_FALSE(form->Group("LinScan calibration")->isEnabled());  // no LinScan option
    EXPECT_EQ(Frames('B', 1).size(), 7u);
}

// A calibration step that raises is reported, and the page leaves its busy state.
TEST_F(PerformanceFormTest, FailingCalibrationIsReportedAndTheWindowRestored) {
    Channel().Record().Flags().HasFRA = true;
    auto form = Open();
    form->ShowCalibratePage();
    form->SetImpedanceCalibration([]() -> bool { throw std::runtime_error("no fit"); });
    ASSERT_TRUE(form->Group("Impedance  calibration")->isEnabled());
    host->messages.answer = true;
    form->Button6Click();
    ASSERT_EQ(host->messages.shown.size(), 2u);  // the question, then the failure
    EXPECT_EQ(host->messages.shown[1], "Cannot calibrate the impedance path: no fit");
    EXPECT_EQ(form->CaltextPanel()->text(), "Done");
    EXPECT_TRUE(form->CloseButton()->isEnabled());
    EXPECT_FALSE(Channel().DeviceConf().TestRun());
}

// "Set default" asks first: refused, nothing changes; accepted, the record is kept in
// "calibration_backup" (which restores it byte for byte) and the defaults are sent.
TEST_F(PerformanceFormTest, SetDefaultAsksAndBacksTheRecordUp) {
    TEnvoptionfile& record = Channel().Record();
    record.CalibrationBlock()[30] = 0x77;
    const std::vector<std::uint8_t> before(record.CalibrationBlock().begin(),
                                           record.CalibrationBlock().end());
    auto form = Open();
    form->ShowCalibratePage();
    host->messages.answer = false;
    form->Button8Click();
    EXPECT_TRUE(Frames('P').empty());
    EXPECT_TRUE(std::ranges::equal(record.CalibrationBlock(), before));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "calibration_backup"));

    host->messages.answer = true;
    form->Button8Click();
    EXPECT_FALSE(Frames('P').empty());
    EXPECT_FALSE(std::ranges::equal(record.CalibrationBlock(), before));
    std::vector<std::filesystem::path> backups;
    for (const auto& entry :
         std::filesystem::directory_iterator(temp.Path() / "calibration_backup"))
        backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    record.LoadFromFile(backups[0]);
    EXPECT_TRUE(std::ranges::equal(record.CalibrationBlock(), before));
}

// A backup that cannot be written stops "Set default" with a clear message.
TEST_F(PerformanceFormTest, SetDefaultWithoutBackupChangesNothing) {
    host = MakeHost(temp.Path() / "missing" / "x");
    std::filesystem::create_directories(temp.Path() / "missing");
    platform::WriteFileAtomically(temp.Path() / "missing" / "x", "a file, not a folder");
    auto form = Open();
    host->messages.answer = true;
    form->Button8Click();
    EXPECT_TRUE(Frames('P').empty());
    ASSERT_EQ(host->messages.shown.size(), 2u);
    EXPECT_THAT(host->messages.shown[1],
                testing::AllOf(testing::StartsWith("Cannot save the calibration backup: "),
                               testing::EndsWith(". Nothing was changed.")));
}

class ManualTestFormTest : public LoadsChannelTest {};

TEST_F(ManualTestFormTest, ButtonsSendTheirChecksAndTheScanFollowsTheModel) {
    Channel().Record().Flags() = DerivedFlags{};
    RecordingHost host(*channels, clock, service_test::ContainerImage({}));
    TManualTestForm form(host);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Manual Test");
    EXPECT_TRUE(form.CvScanButton()->isEnabled());
    QTest::mouseClick(form.AudioButton(), Qt::LeftButton);
    EXPECT_EQ(Frames('C', direct_command::kPlayTone).size(), 3u);
    QTest::mouseClick(form.SerialBusButton(), Qt::LeftButton);
    EXPECT_EQ(Frames('Q', direct_query::kSendCellBusCommand).size(), 6u);

    // This build carries no stored methods: the scan says so and runs nothing.
    QTest::mouseClick(form.CvScanButton(), Qt::LeftButton);
    ASSERT_EQ(host.messages.shown.size(), 1u);
    EXPECT_EQ(host.messages.shown[0], iresourcebase::MissingEntryText(502));

    std::vector<std::int32_t> runs;
    form.SetRunStoredMethod([&](std::int32_t method) { runs.push_back(method); });
    QTest::mouseClick(form.CvScanButton(), Qt::LeftButton);
    Channel().Record().Flags().IsBrisane = true;
    QTest::mouseClick(form.CvScanButton(), Qt::LeftButton);
    EXPECT_THAT(runs, testing::ElementsAre(502, 501));
}

}  // namespace
