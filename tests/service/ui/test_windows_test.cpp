#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_direct.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"
#include "platform/scope_exit.h"
#include "service/service_host.h"
#include "service/service_values.h"
#include "service/test_record_link.h"
#include "service/test_records.h"
#include "service/ui/producttestform.h"
#include "service/ui/sticktestform.h"
#include "tests/service/service_test_support.h"
#include "tests/service/test_procedures_fixture.h"
#include "tests/support/menu_clicks.h"
#include "tests/support/modal_dialogs.h"

namespace {

using testing::HasSubstr;

constexpr std::uint16_t kGemmelSBits = 0x0100;  // option bit 8 without bit 9

class TestWindows : public service_test::ProcedureTest {
protected:
    void MakeGemmelS() {
        TEnvoptionfile& record = Channel().Record();
        record.Set(envoption_layout::kInstrumentOptionWord, kGemmelSBits);
        record.DeriveFlags();
    }

    std::vector<std::filesystem::path> ResultFiles() const {
        std::vector<std::filesystem::path> files;
        const std::filesystem::path folder = temp.Path() / "product_test";
        if (!std::filesystem::exists(folder)) return files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path().filename());
        return files;
    }
};

TEST_F(TestWindows, ProductionWindowOnAGemmelS) {
    MakeGemmelS();
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    EXPECT_TRUE(window.GroupButton(7)->isEnabled());
    EXPECT_EQ(window.Pages()->currentIndex(), 2);  // the report page in front
    EXPECT_EQ(window.CurrentGroup(), 1);
    // Group 3 has no busy, digital input 2, analog input 3 to 8, alarm and output 2 rows.
    QTest::mouseClick(window.GroupButton(3), Qt::LeftButton);
    EXPECT_EQ(window.Pages()->currentIndex(), 0);
    EXPECT_EQ(window.Grid()->ParameterRowCount(), 36 - 20);
    // Option bit 0 is set in memory while the window is open.
    EXPECT_EQ(Channel().Record().Get(envoption_layout::kInstrumentOptionWord) & 1, 1);
}

TEST_F(TestWindows, OneExecuteThenCloseWritesTheFirstResultFile) {
    {
        Ttestdata record;
        TestRecordLink link(record, Channel(), clock, temp.Path());
        Tproducttestform window(*host, link, {});
        QTest::mouseClick(window.GroupButton(4), Qt::LeftButton);
        QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
        EXPECT_FALSE(window.Busy());
        EXPECT_TRUE(window.ExecuteButton()->isEnabled());
    }
    const std::string serial = FileNameSerial(Channel().Record().GetSerialNumber());
    EXPECT_THAT(ResultFiles(), testing::ElementsAre(serial + "_1.ktf"));
    {
        Ttestdata record;
        TestRecordLink link(record, Channel(), clock, temp.Path());
        Tproducttestform window(*host, link, {});
    }
    EXPECT_EQ(ResultFiles().size(), 1u);  // no run, nothing written
}

// File > Save says which file it wrote; saving unchanged results again, and closing after,
// leaves that one file instead of identical copies.
TEST_F(TestWindows, SaveNamesItsFileAndWritesUnchangedResultsOnce) {
    const std::string serial = FileNameSerial(Channel().Record().GetSerialNumber());
    {
        Ttestdata record;
        TestRecordLink link(record, Channel(), clock, temp.Path());
        Tproducttestform window(*host, link, {});
        window.show();
        QTest::mouseClick(window.GroupButton(4), Qt::LeftButton);
        QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
        for (int save = 1; save <= 2; ++save) {
            SCOPED_TRACE(save);
            ASSERT_TRUE(
                menu_clicks::ChooseMenuBarItem(*window.findChild<QMenuBar*>(), "File", "Save"));
            const std::string shown = window.StatusBar()->currentMessage().toStdString();
            EXPECT_THAT(shown, HasSubstr("Saved as"));
            EXPECT_THAT(shown, HasSubstr(serial + "_1.ktf"));
            EXPECT_THAT(ResultFiles(), testing::ElementsAre(serial + "_1.ktf"));
        }
        QTest::mouseClick(window.CloseButton(), Qt::LeftButton);
    }
    EXPECT_THAT(ResultFiles(), testing::ElementsAre(serial + "_1.ktf"));
    EXPECT_THAT(host->messages.Messages(), testing::IsEmpty());
}

TEST_F(TestWindows, LoadShowsTheLoadedValuesAndRefusesAMalformedFile) {
    {
        Ttestdata record;
        TestRecordLink link(record, Channel(), clock, temp.Path());
        Tproducttestform window(*host, link, {});
        QTest::mouseClick(window.GroupButton(4), Qt::LeftButton);
        QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
        window.SetItemValue(TestGroupSet(link.TestSet(), 2), "mDAC", 0.4912);
    }
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    const std::filesystem::path bad = temp.Path() / "bad.ktf";
    std::ofstream(bad, std::ios::binary) << "not a result file";
    window.ChooseLoadFile = [&bad] { return bad; };
    window.LoadAction()->trigger();
    ASSERT_EQ(host->messages.Messages().size(), 1u);
    EXPECT_THAT(host->messages.Messages()[0].text, HasSubstr("is not a test result file"));
    EXPECT_EQ(FindTestItem(TestGroupSet(link.TestSet(), 2), "mDAC")->Working.Value, 0);

    const std::filesystem::path saved =
        temp.Path() / "product_test" /
        (FileNameSerial(Channel().Record().GetSerialNumber()) + "_1.ktf");
    window.ChooseLoadFile = [&saved] { return saved; };
    window.LoadAction()->trigger();
    QTest::mouseClick(window.GroupButton(2), Qt::LeftButton);
    const std::int32_t row = GridRowOf(TestGroupSet(link.TestSet(), 2),
                                       *FindTestItem(TestGroupSet(link.TestSet(), 2), "mDAC"));
    Tmethodparameter& mdac = *FindTestItem(TestGroupSet(link.TestSet(), 2), "mDAC");
    EXPECT_EQ(mdac.Working.Value, 0.4912);
    EXPECT_EQ(window.Grid()->item(row - 1, 1)->text().toStdString(), mdac.GetDisplayText());
    EXPECT_EQ(mdac.GetDisplayText(), "0.491");

    // A malformed file after a loaded one keeps the loaded values and the saved file's bytes.
    const auto bytes = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string savedBytes = bytes(saved);
    window.ChooseLoadFile = [&bad] { return bad; };
    window.LoadAction()->trigger();
    ASSERT_EQ(host->messages.Messages().size(), 2u);
    EXPECT_THAT(host->messages.Messages()[1].text, HasSubstr("is not a test result file"));
    EXPECT_EQ(mdac.Working.Value, 0.4912);
    EXPECT_EQ(window.Grid()->item(row - 1, 1)->text().toStdString(), "0.491");
    EXPECT_EQ(bytes(saved), savedBytes);
}

// A result file loaded while its group is shown shows its values at once, in the colour of
// their limits, without another group being chosen first.
TEST_F(TestWindows, LoadShowsTheShownGroupsValuesAtOnce) {
    std::filesystem::path saved;
    {
        Ttestdata record;
        TestRecordLink link(record, Channel(), clock, temp.Path());
        Tproducttestform window(*host, link, {});
        Tmethodparameters& pga = TestGroupSet(link.TestSet(), 1);
        FindTestItem(pga, "biasdac X")->Working.Value = 32769;  // limits 32653 to 32883
        FindTestItem(pga, "biasdac Y")->Working.Value = 40000;
        window.SaveAction()->trigger();
        saved = link.LastSaved();
    }
    ASSERT_TRUE(std::filesystem::exists(saved));
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    QTest::mouseClick(window.GroupButton(1), Qt::LeftButton);
    Tmethodparameters& pga = TestGroupSet(link.TestSet(), 1);
    const std::int32_t rowX = GridRowOf(pga, *FindTestItem(pga, "biasdac X"));
    const std::int32_t rowY = GridRowOf(pga, *FindTestItem(pga, "biasdac Y"));
    ASSERT_GT(rowX, 0);
    EXPECT_EQ(window.Grid()->item(rowX - 1, 1)->text(), QStringLiteral("0"));
    EXPECT_TRUE(window.RowFails(rowX));

    window.ChooseLoadFile = [&saved] { return saved; };
    window.LoadAction()->trigger();
    EXPECT_EQ(window.CurrentGroup(), 1);
    EXPECT_EQ(window.Grid()->item(rowX - 1, 1)->text(), QStringLiteral("32769"));
    EXPECT_FALSE(window.RowFails(rowX));
    EXPECT_EQ(window.Grid()->item(rowY - 1, 1)->text(), QStringLiteral("40000"));
    EXPECT_TRUE(window.RowFails(rowY));
}

// Abort pressed while a group runs ends Execute all after that group; the record's end time
// is set and the window is idle again.
TEST_F(TestWindows, AbortEndsExecuteAllAfterTheRunningGroup) {
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    std::vector<std::int32_t> shown;
    bool pressed = false;
    const std::size_t actor = clock.AddActor([&] {
        if (shown.empty() || shown.back() != window.CurrentGroup())
            shown.push_back(window.CurrentGroup());
        if (window.CurrentGroup() == 2 && !pressed) {
            pressed = true;
            QTest::mouseClick(window.AbortButton(), Qt::LeftButton);
        }
    });
    QTest::mouseClick(window.ExecuteAllButton(), Qt::LeftButton);
    clock.RemoveActor(actor);
    EXPECT_THAT(shown, testing::ElementsAre(1, 2));
    EXPECT_FALSE(window.Busy());
    EXPECT_TRUE(window.GroupButton(1)->isEnabled());
    record.Operational.RebuildIndex();
    EXPECT_FALSE(record.Operational.ParamByName("endtime").Working.Text.empty());
}

// Abort pressed while "DAC fine" is measured during Execute all keeps that value and measures
// none of the signal items after it, nor any later group.
TEST_F(TestWindows, AbortStopsTheRunningGroupAtItsNextItem) {
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    constexpr double kUnmeasured = -12345;
    Tmethodparameters& signals = TestGroupSet(link.TestSet(), 2);
    for (std::int32_t i = 1; i <= signals.Count(); ++i)
        signals.Param(i).Working.Value = kUnmeasured;
    const auto value = [&signals](const char* name) {
        return FindTestItem(signals, name)->Working.Value;
    };
    // Pressed in the settling wait before the "DAC fine" reading: the first moment the clock
    // moves after "AcDAC HI" was stored.
    bool pressed = false;
    std::optional<std::uint32_t> storedAt;
    const std::size_t actor = clock.AddActor([&] {
        if (!storedAt && value("AcDAC HI") != kUnmeasured) storedAt = clock.TickCount();
        if (!pressed && storedAt && clock.TickCount() > *storedAt) {
            pressed = true;
            QTest::mouseClick(window.AbortButton(), Qt::LeftButton);
        }
    });
    QTest::mouseClick(window.ExecuteAllButton(), Qt::LeftButton);
    clock.RemoveActor(actor);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(window.CurrentGroup(), 2);
    EXPECT_NE(value("DAC fine"), kUnmeasured);
    for (const char* name : {"mDAC", "AC DIV 32", "AC DIV 500", "AC DIV gnd", "AC in"})
        EXPECT_EQ(value(name), kUnmeasured) << name;
    EXPECT_FALSE(window.Busy());
}

TEST_F(TestWindows, GridClickShowsLimitsAndTheStoredScan) {
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    QTest::mouseClick(window.GroupButton(9), Qt::LeftButton);
    window.ClickRow(1);
    EXPECT_EQ(window.StatusBar()->currentMessage(),
              QStringLiteral("Limits Vce max : min=10.200  V  max=12.000  V"));
    EXPECT_EQ(host->resultGraphPrepared, 0);
    window.StoreScan("Vce max");
    ASSERT_EQ(window.ScanList()->count(), 1);
    window.ClickRow(1);
    EXPECT_EQ(host->resultGraphPrepared, 1);
    window.ClickRow(99);
    EXPECT_TRUE(window.StatusBar()->currentMessage().isEmpty());
    // A mouse click on the name of row 3.
    window.show();
    const QRect name = window.Grid()->visualItemRect(window.Grid()->item(2, 0));
    QTest::mouseClick(window.Grid()->viewport(), Qt::LeftButton, {}, name.center());
    EXPECT_EQ(window.StatusBar()->currentMessage(),
              QStringLiteral("Limits Vce min : min=-12.000  V  max=-10.200  V"));
}

// A procedure that raises leaves the window usable: idle, its buttons and tool bar enabled,
// the message shown, the values stored before the error kept.
TEST_F(TestWindows, ARaisingProcedureRestoresTheWindow) {
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    host->failConnectionList = true;
    QTest::mouseClick(window.GroupButton(9), Qt::LeftButton);
    QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
    EXPECT_FALSE(window.Busy());
    EXPECT_TRUE(window.ExecuteButton()->isEnabled());
    EXPECT_TRUE(window.ExecuteAllButton()->isEnabled());
    ASSERT_EQ(host->messages.Messages().size(), 1u);
    EXPECT_EQ(host->messages.Messages()[0].text, "the connection list is gone");
    EXPECT_NE(FindTestItem(TestGroupSet(link.TestSet(), 9), "Vce max")->Working.Value, 0);
    QTest::mouseClick(window.ExecuteAllButton(), Qt::LeftButton);
    EXPECT_TRUE(window.GroupButton(1)->isEnabled());
    EXPECT_FALSE(window.Busy());
}

// Close pressed while a group runs: the window stays until the run has stopped, so the message
// the run ends with comes while it is there, never after it has gone; the run stops at its next
// item and its results are saved as the window closes.
TEST_F(TestWindows, CloseDuringARunLeavesNoMessageAfterTheWindow) {
    const std::string serial = FileNameSerial(Channel().Record().GetSerialNumber());
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    window.show();
    host->failConnectionList = true;
    std::optional<std::size_t> messagesWhenClosed;
    QObject::connect(&window, &QDialog::finished,
                     [&] { messagesWhenClosed = host->messages.Messages().size(); });
    bool pressed = false;
    bool shownAfterPress = false;
    const std::size_t actor = clock.AddActor([&] {
        if (!pressed) {
            pressed = true;
            QTest::mouseClick(window.CloseButton(), Qt::LeftButton);
        } else {
            shownAfterPress = window.isVisible();
        }
    });
    QTest::mouseClick(window.GroupButton(9), Qt::LeftButton);
    QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
    clock.RemoveActor(actor);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(shownAfterPress);
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(messagesWhenClosed.has_value());
    EXPECT_EQ(host->messages.Messages().size(), *messagesWhenClosed);
    EXPECT_THAT(ResultFiles(), testing::ElementsAre(serial + "_1.ktf"));
}

// Results that cannot be saved are told while the window is there: "No" keeps it open, "Yes"
// closes it without a second message after it has gone.
TEST_F(TestWindows, AFailedSaveOnClosingAsksWhileTheWindowIsThere) {
    std::ofstream(temp.Path() / "product_test") << "a file where the folder should be";
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    std::size_t messagesWhenClosed = 0;
    {
        Tproducttestform window(*host, link, {});
        window.show();
        QObject::connect(&window, &QDialog::finished,
                         [&] { messagesWhenClosed = host->messages.Messages().size(); });
        QTest::mouseClick(window.GroupButton(4), Qt::LeftButton);
        QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
        host->messages.QueueAnswer(false);
        QTest::mouseClick(window.CloseButton(), Qt::LeftButton);
        EXPECT_TRUE(window.isVisible());
        ASSERT_EQ(host->messages.Messages().size(), 1u);
        EXPECT_THAT(host->messages.Messages()[0].text,
                    HasSubstr("The test results were not saved: "));
        host->messages.QueueAnswer(true);
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(host->messages.Messages().size(), 2u);
    }
    EXPECT_EQ(messagesWhenClosed, 2u);
    EXPECT_EQ(host->messages.Messages().size(), 2u);
}

// Clicking a scan with another one selected shows the clicked scan and lays the other over it.
TEST_F(TestWindows, SelectedScansAreLaidOverTheClickedOne) {
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    TkxResultlist& results = Channel().ResultList();
    results.GetCurrentResult().Append(0, 1, 2);
    window.StoreScan("first");
    results.GetCurrentResult().Append(1, 2, 3);
    window.StoreScan("second");
    ASSERT_EQ(window.ScanList()->count(), 2);
    window.ScanList()->item(1)->setSelected(true);
    const QRect first = window.ScanList()->visualItemRect(window.ScanList()->item(0));
    window.Pages()->setCurrentIndex(1);
    QTest::mouseClick(window.ScanList()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      first.center());
    EXPECT_EQ(host->resultGraphPrepared, 1);
    ASSERT_EQ(host->overlayData.LineCount(), 1);
    EXPECT_EQ(host->overlayData.GetLine(1)->Count(), 2);
    EXPECT_EQ(results.GetCurrentResult().Count(), 1);
}

// A whole Execute all on a Brisane runs every group in virtual time: the groups built on
// stored methods find none in this build and go on, and the window ends idle on group 12.
TEST_F(TestWindows, WholeExecuteAllRunsInVirtualTime) {
    TEnvoptionfile& instrument = Channel().Record();
    instrument.Flags().IsBrisane = true;
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    const std::uint32_t start = clock.TickCount();
    QTest::mouseClick(window.ExecuteAllButton(), Qt::LeftButton);
    EXPECT_EQ(window.CurrentGroup(), 12);
    EXPECT_FALSE(window.Busy());
    // The AC ranges' calibration sequence names the first method the build lacks.
    ASSERT_EQ(host->messages.Messages().size(), 1u);
    EXPECT_EQ(host->messages.Messages()[0].text, "this build carries no stored entry 133");
    EXPECT_GT(clock.TickCount() - start, 10'000u);  // many seconds of instrument time
}

// "Set stab time" takes the rounded milliseconds; a negative value says so and changes nothing.
// After the Signals group the status bar says the cell is left on.
TEST_F(TestWindows, VerificationStabTimeAndSignalsEnd) {
    Tsticktestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tsticktestform window(*host, link);
    EXPECT_EQ(window.StabTimeEdit()->text(), QStringLiteral("20"));
    window.StabTimeEdit()->Setvalue(35.6L);
    QTest::mouseClick(window.StabTimeButton(), Qt::LeftButton);
    EXPECT_EQ(ProgramServiceValues().StabilisationTime, 36);
    window.StabTimeEdit()->Setvalue(-2);
    QTest::mouseClick(window.StabTimeButton(), Qt::LeftButton);
    EXPECT_EQ(ProgramServiceValues().StabilisationTime, 36);
    ASSERT_EQ(host->messages.Messages().size(), 1u);
    EXPECT_THAT(host->messages.Messages()[0].text, HasSubstr("-2"));

    QTest::mouseClick(window.GroupButton(5), Qt::LeftButton);
    QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
    EXPECT_THAT(window.StatusBar()->currentMessage().toStdString(),
                HasSubstr("the cell is left on at -3.2 V"));
}

// The stabilisation-time field has one rule, its own limits: a typed value outside them is
// refused with the field's message, once, and the wait stays as it was.
TEST_F(TestWindows, StabTimeFieldRefusesWithOneRule) {
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    window.show();
    const platform::ScopeExit reset([]() noexcept { DirectControlTimings().Reset(); });
    window.StabTimeEdit()->selectAll();
    QTest::keyClicks(window.StabTimeEdit(), "750");
    QTest::mouseClick(window.StabTimeButton(), Qt::LeftButton);
    ASSERT_EQ(DirectControlTimings().AdcSettleTime, 750);
    for (const char* typed : {"abc", "60000", "-1"}) {
        SCOPED_TRACE(typed);
        MessageBoxCloser boxes;
        window.StabTimeEdit()->setFocus();
        window.StabTimeEdit()->selectAll();
        QTest::keyClicks(window.StabTimeEdit(), typed);
        QTest::mouseClick(window.StabTimeButton(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(DirectControlTimings().AdcSettleTime, 750);
        EXPECT_THAT(boxes.texts,
                    testing::ElementsAre("must be a numerical value between 0 and 50000"));
        EXPECT_THAT(host->messages.Messages(), testing::IsEmpty());
    }
}

// A refused "Settings to default" leaves the instrument record as it was; an accepted one
// keeps a backup first.
TEST_F(TestWindows, SettingsToDefaultAsksAndKeepsABackup) {
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    TEnvoptionfile& instrument = Channel().Record();
    const std::vector<std::uint8_t> before(instrument.StoredBytes().begin(),
                                           instrument.StoredBytes().end());
    host->messages.QueueAnswer(false);
    window.SettingsToDefaultAction()->trigger();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), instrument.StoredBytes().begin()));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "calibration_backup"));
    host->messages.QueueAnswer(true);
    window.SettingsToDefaultAction()->trigger();
    ASSERT_TRUE(std::filesystem::exists(temp.Path() / "calibration_backup"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path() / "calibration_backup"),
                            std::filesystem::directory_iterator{}),
              1);
    // The status bar says where the backup is.
    EXPECT_THAT(window.StatusBar()->currentMessage().toStdString(),
                testing::EndsWith("' in '" + (temp.Path() / "calibration_backup").string() + "'"));
}

// The groups whose procedures replace calibration constants (the instrument's routines, a
// read-back of its calibration block) keep the record as it stood first, once a run, and the
// status bar names the file when the run ends; the others keep nothing.
TEST_F(TestWindows, GroupsThatCalibrateKeepTheRecordFirst) {
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    const std::filesystem::path folder = temp.Path() / "calibration_backup";
    const auto backups = [&folder] {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    };
    struct Case {
        std::int32_t group;
        bool keeps;
    };
    const Case cases[] = {{1, true}, {2, false}, {3, false}, {4, true},
                          {6, true}, {7, true},  {9, false}, {12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const std::vector<std::filesystem::path> before = backups();
        TEnvoptionfile& instrument = Channel().Record();
        const std::vector<std::uint8_t> block(instrument.CalibrationBlock().begin(),
                                              instrument.CalibrationBlock().end());
        // The instrument's routines find another biasdac X, which the read-back brings in.
        model->Record().CalibrationBlock()[10] ^= 0x01;
        model->ServeRecord();
        QTest::mouseClick(window.GroupButton(c.group), Qt::LeftButton);
        QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
        std::vector<std::filesystem::path> added;
        std::ranges::set_difference(backups(), before, std::back_inserter(added));
        if (!c.keeps) {
            EXPECT_THAT(added, testing::IsEmpty());
            continue;
        }
        ASSERT_EQ(added.size(), 1u);
        EXPECT_FALSE(std::ranges::equal(block, instrument.CalibrationBlock()));
        TEnvoptionfile kept;
        ASSERT_TRUE(kept.LoadFromFile(added[0]).IsUsable());
        EXPECT_TRUE(std::ranges::equal(block, kept.CalibrationBlock()));
        EXPECT_EQ(window.StatusBar()->currentMessage().toStdString(),
                  "Record backed up as '" + added[0].filename().string() + "' in '" +
                      (temp.Path() / "calibration_backup").string() + "'");
    }
    // Execute all keeps one backup for the whole run.
    const std::size_t count = backups().size();
    QTest::mouseClick(window.ExecuteAllButton(), Qt::LeftButton);
    EXPECT_EQ(backups().size(), count + 1);
}

// A backup that cannot be written stops the group before it calibrates: the PGA routines do not
// run and the message says why.
TEST_F(TestWindows, ABackupThatFailsStopsTheCalibration) {
    std::ofstream(temp.Path() / "calibration_backup") << "a file in the way";
    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    instruments[0]->ClearFrames();
    QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
    ASSERT_EQ(host->messages.Messages().size(), 1u);
    EXPECT_THAT(host->messages.Messages()[0].text,
                testing::StartsWith("cannot create '" +
                                    (temp.Path() / "calibration_backup").string() + "'"));
    EXPECT_THAT(CommandWords(1), testing::IsEmpty());  // no calibration routine
    EXPECT_FALSE(window.Busy());
}

// Verification: Execute all runs every group's own procedure, Eapplied and Signals too, so
// every item of groups 1 to 5 that applies to the instrument is measured (each starts from a
// value no measurement gives), and ends on group 12; the report marks failing rows and leaves
// out Signals.
TEST_F(TestWindows, VerificationExecuteAllAndReport) {
    Tsticktestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tsticktestform window(*host, link);
    EXPECT_TRUE(window.GroupButton(4)->isHidden());
    constexpr double kUnmeasured = -12345;
    const auto verificationItems = [&link](const std::function<void(Tmethodparameter&)>& visit) {
        for (std::int32_t group = 1; group <= 5; ++group) {
            Tmethodparameters& set = TestGroupSet(link.TestSet(), group);
            for (std::int32_t i = 1; i <= set.Count(); ++i)
                if (set.Param(i).Working.InUse) visit(set.Param(i));
        }
    };
    verificationItems([](Tmethodparameter& item) { item.Working.Value = kUnmeasured; });
    QTest::mouseClick(window.ExecuteAllButton(), Qt::LeftButton);
    EXPECT_EQ(window.CurrentGroup(), 12);
    std::vector<std::string> unmeasured;
    verificationItems([&unmeasured](Tmethodparameter& item) {
        if (item.Working.Value == kUnmeasured) unmeasured.push_back(item.Working.Name);
    });
    EXPECT_THAT(unmeasured, testing::IsEmpty());
    EXPECT_NE(FindTestItem(TestGroupSet(link.TestSet(), 1), "+1V")->Working.Value, kUnmeasured);
    EXPECT_NE(FindTestItem(TestGroupSet(link.TestSet(), 5), "Ece+")->Working.Value, kUnmeasured);
    QTest::mouseClick(window.CreateReportButton(), Qt::LeftButton);
    const QString report = window.ReportMemo()->toPlainText();
    EXPECT_TRUE(report.contains(QStringLiteral("Device     : Torvane")));
    EXPECT_TRUE(report.contains(QStringLiteral("|   +1mA   |")));
    EXPECT_FALSE(report.contains(QStringLiteral("Ece0")));
}

}  // namespace

namespace {

// Abort pressed during the AC calibration's first run, which has already changed a constant as
// a half-done fit would: the status bar says that the constants are as they were, and the
// record, its calibration block and the saved files are untouched.
TEST_F(TestWindows, AnAbortedAcCalibrationSaysSoAndLeavesTheRecord) {
    std::string method;
    Channel().GetMethodParameters().SaveToStream(method);
    host->SetStoredEntries(service_test::ContainerImage({{101, method}}));
    std::ofstream(temp.Path() / "kept.ktf", std::ios::binary) << "an earlier result";
    const auto files = [this] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path()))
            found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::filesystem::path> filesBefore = files();

    Ttestdata record;
    TestRecordLink link(record, Channel(), clock, temp.Path());
    Tproducttestform window(*host, link, {});
    TEnvoptionfile& instrument = Channel().Record();
    const std::vector<std::uint8_t> block(instrument.CalibrationBlock().begin(),
                                          instrument.CalibrationBlock().end());
    const std::vector<std::uint8_t> stored(instrument.StoredBytes().begin(),
                                           instrument.StoredBytes().end());
    int starts = 0;
    host->OnPressStart = [&] {
        ++starts;
        std::fill_n(instrument.CalibrationBlock().begin() + 168, 6, 0xAA);
        QTest::mouseClick(window.AbortButton(), Qt::LeftButton);
    };
    QTest::mouseClick(window.GroupButton(8), Qt::LeftButton);
    QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);

    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(window.Busy());
    EXPECT_EQ(window.StatusBar()->currentMessage(),
              "AC calibration aborted: the calibration constants are as they were before the "
              "test");
    EXPECT_TRUE(std::equal(block.begin(), block.end(), instrument.CalibrationBlock().begin(),
                           instrument.CalibrationBlock().end()));
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), instrument.StoredBytes().begin(),
                           instrument.StoredBytes().end()));
    EXPECT_EQ(files(), filesBefore);
}

}  // namespace
