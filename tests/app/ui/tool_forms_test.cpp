#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/calibration_page_widget.h"
#include "app/ui/pulse_form.h"
#include "app/ui/restore_form.h"
#include "app/ui/tessel32_form.h"
#include "channel/torvane0.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"
#include "tests/app/app_test_support.h"
#include "tests/app/options_fakes.h"
#include "tests/channel/channel_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/return_in_fields.h"

namespace {

class RecordingPulseOutput : public IPulseOutput {
public:
    void SetAbortLine(bool raised) override { sent.push_back(raised ? "abort" : "release"); }
    void SetPulseLevels(std::uint16_t high, std::uint16_t low) override {
        levels = {high, low};
        sent.push_back("levels");
    }
    void SetPulsePeriods(bool istat, std::uint16_t high, std::uint16_t low) override {
        periods = {high, low};
        sent.push_back(istat ? "periods Istat" : "periods Estat");
    }
    std::vector<std::string> sent;
    std::pair<std::uint16_t, std::uint16_t> levels;
    std::pair<std::uint16_t, std::uint16_t> periods;
};

class PulseFormTest : public app_test::ChannelFixture {
protected:
    RecordingPulseOutput output_;
    TpulseForm form_{conf_, record_, output_, 3};  // the 10 mA range
};

TEST_F(PulseFormTest, CurrentPulseOnTheTenMilliampereRange) {
    form_.ModeBox()->setCurrentIndex(1);
    EXPECT_EQ(form_.HighCaption()->text(), "Hi_Current");
    EXPECT_EQ(form_.HighUnitLabel()->text(), "mA");
    EXPECT_TRUE(form_.HighValueEdit()->CheckText("20"));
    EXPECT_FALSE(form_.HighValueEdit()->CheckText("20.1"));
    EXPECT_TRUE(form_.LowValueEdit()->CheckText("-40"));

    form_.HighValueEdit()->setText("20");
    form_.HighPeriodEdit()->setText("650");
    form_.ApplyButton()->click();
    EXPECT_EQ(output_.sent, (std::vector<std::string>{"release", "levels", "periods Istat"}));
    EXPECT_EQ(output_.levels.first, conf_.CurrentToDac(3, 0.02L));
    EXPECT_EQ(output_.periods, (std::pair<std::uint16_t, std::uint16_t>{65000, 100}));
    EXPECT_FALSE(form_.ApplyButton()->isEnabled());
    EXPECT_TRUE(form_.StopButton()->isEnabled());
}

// A desktop centres the title, bold, between up to three buttons of about two and a half
// lines of text on one side and as much room on the other; the window used to be too narrow
// for "Pulse generator".
// A level within the edit's bounds whose code is beyond the converter (the finer coding after a
// true-linear sweep) is told and sends nothing; "Apply" stays for a smaller level.
TEST_F(PulseFormTest, ALevelBeyondTheConverterIsToldAndSendsNothing) {
    platform::RecordingMessageSink messages;
    form_.Messages = &messages;
    conf_.SetLinearScan(true);
    form_.HighValueEdit()->setText("5");
    form_.ApplyButton()->click();
    EXPECT_TRUE(output_.sent.empty());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages()[0].text, testing::HasSubstr("nothing was sent"));
    EXPECT_TRUE(form_.ApplyButton()->isEnabled());
    EXPECT_FALSE(form_.StopButton()->isEnabled());
}

TEST_F(PulseFormTest, IsWideEnoughForItsTitleBar) {
    form_.show();
    QFont bold = form_.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    EXPECT_GE(form_.width(), metrics.horizontalAdvance("Pulse generator") + 15 * metrics.height());
    form_.close();
}

TEST_F(PulseFormTest, ClosingInAnyWayStopsThePulse) {
    form_.ApplyButton()->click();
    EXPECT_EQ(output_.sent.back(), "periods Estat");
    form_.reject();  // Escape or the close box
    EXPECT_EQ(output_.sent.back(), "abort");
    EXPECT_FALSE(form_.StopButton()->isEnabled());
}

class RecordingModule : public ITessel32Module {
public:
    void SetCurrentRange(std::uint8_t item) override { Log("range", item); }
    void SetOffsetMode(std::uint8_t mode) override { Log("mode", mode); }
    void SetOffset(int channel, std::uint16_t code) override {
        Log("offset " + std::to_string(channel), code);
    }
    std::optional<std::pair<int, long double>> ReadElectrode(int electrode) override {
        return std::pair<int, long double>{electrode, 1.5e-6L};
    }
    std::vector<Tessel32Current> ReadAllElectrodes() override { return allCurrents; }
    void SetMuxChannel(int channel) override { muxChannels.push_back(channel); }
    long double ReadDirectCurrent() override { return muxChannels.back() * 1e-7L; }
    void SetReferenceMode(bool on) override { Log("reference", on); }
    void SelectUnit(std::uint8_t unit) override { Log("unit", unit); }
    void Initialize() override { Log("initialize", 0); }

    void Log(const std::string& what, int value) {
        sent.push_back(what + " " + std::to_string(value));
    }
    std::vector<std::string> sent;
    std::vector<int> muxChannels;
    std::vector<Tessel32Current> allCurrents;
};

class Tessel32FormTest : public testing::Test {
protected:
    platform::VirtualClock clock_;
    RecordingModule module_;
    TMultiTessel32form form_{module_, clock_};

    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = form_.Grid()->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
};

TEST_F(Tessel32FormTest, ElectrodeNineLandsInItsColumn) {
    form_.ReadChannel()->setValue(9);
    form_.ReadOneClick();
    EXPECT_EQ(Cell(0, 1), "9-16");
    // 1.5 uA read on the 1 mA range, shown for the "1nA" range (10^6 smaller).
    EXPECT_EQ(Cell(1, 1), "1.500 pA");
}

// "All channels" "Read" shows each electrode's current, a saturated one with the overload mark
// (a block of zeros reads as the same negative current on every electrode).
TEST_F(Tessel32FormTest, AllChannelsReadMarksOverloads) {
    module_.allCurrents.assign(32, Tessel32Current{});
    module_.allCurrents[0] = {2.5e-6L, false};    // 2.500 pA on the "1nA" range
    module_.allCurrents[8] = {-4.134e-3L, true};  // the bottom of the span
    module_.allCurrents[31] = {4.134e-3L, true};  // the top
    form_.show();
    QList<QPushButton*> reads;
    for (QGroupBox* group : form_.findChildren<QGroupBox*>())
        if (group->title() == "Read current")
            for (QPushButton* button : group->findChildren<QPushButton*>())
                if (button->text() == "Read") reads.push_back(button);
    ASSERT_EQ(reads.size(), 2);
    QTest::mouseClick(reads[1], Qt::LeftButton);
    EXPECT_EQ(Cell(1, 0), "2.500 pA");
    EXPECT_EQ(Cell(1, 1), "-4.134 nA Iovl");
    EXPECT_EQ(Cell(8, 3), "4.134 nA Iovl");
    EXPECT_THAT(Cell(2, 0).toStdString(), testing::Not(testing::HasSubstr("Iovl")));
}

TEST_F(Tessel32FormTest, OffsetsAndAverages) {
    form_.OffsetChannel()->setValue(5);
    form_.OffsetEdit()->setText("0");
    form_.ApplyOffsetClick();
    form_.AllOffsetEdit()->setText("-2");
    form_.ApplyAllOffsetsClick();
    EXPECT_EQ(module_.sent, (std::vector<std::string>{"offset 5 32768", "offset 0 768"}));

    const std::uint32_t start = clock_.TickCount();
    form_.ReadAveragesClick();
    EXPECT_EQ(module_.muxChannels.size(), 64u);
    EXPECT_EQ(platform::TicksSince(start, clock_.TickCount()), 64u * 20u);
    EXPECT_EQ(Cell(1, 0), "1.00 mV");
    EXPECT_EQ(Cell(8, 3), "32.00 mV");
}

// Return in any field takes what was typed there and drives nothing; a command runs only from
// its own button. The first button used to be the window's default, so Return started the pulse
// train or initialised the module.
class InstrumentWindowReturnTest : public app_test::ChannelFixture {
protected:
    platform::VirtualClock clock_;
    RecordingPulseOutput pulses_;
    RecordingModule module_;
};

TEST_F(InstrumentWindowReturnTest, ReturnInEveryFieldSendsNothing) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> open;
        std::vector<std::string> fields;  // some of the fields pressed
    };
    const Case cases[] = {
        {"Pulse generator",
         [this] { return std::make_unique<TpulseForm>(conf_, record_, pulses_, 3); },
         {"Kedit1", "Kedit2", "Hivalue", "Lovalue"}},
        {"MultiTessel32 control",
         [this] { return std::make_unique<TMultiTessel32form>(module_, clock_); },
         {"UpDown1", "UpDown2", "UpDown3", "TKedit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> window = c.open();
        MessageBoxCloser boxes;
        const std::vector<std::string> pressed = return_in_fields::PressReturnInEveryField(*window);
        EXPECT_THAT(pressed, testing::IsSupersetOf(c.fields));
        EXPECT_TRUE(pulses_.sent.empty());
        EXPECT_TRUE(module_.sent.empty()) << testing::PrintToString(module_.sent);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(boxes.texts.empty());
        window->close();
    }
}

// Return in a level takes the typed value over; "Apply" then sends it.
TEST_F(PulseFormTest, ReturnTakesTheTypedLevelAndApplySendsIt) {
    form_.show();
    form_.HighValueEdit()->setFocus(Qt::TabFocusReason);
    form_.HighValueEdit()->selectAll();
    QTest::keyClicks(form_.HighValueEdit(), "0,5");
    QTest::keyClick(form_.HighValueEdit(), Qt::Key_Return);
    EXPECT_EQ(form_.HighValueEdit()->text(), "0.5");
    EXPECT_EQ(form_.HighValueEdit()->value(), 0.5L);
    EXPECT_TRUE(output_.sent.empty());
    QTest::mouseClick(form_.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(output_.sent, (std::vector<std::string>{"release", "levels", "periods Estat"}));
    EXPECT_EQ(output_.levels.first, conf_.PotentialToDac(0.5L));
    form_.close();
}

// A step of the "Unit" up-down selects the unit; Return in it selects nothing again, and its
// number cannot be typed, so no keystroke selects a unit on the way to another.
TEST_F(Tessel32FormTest, UnitIsSelectedByItsStepsOnly) {
    auto* unit = form_.findChild<QSpinBox*>("UpDown3");
    ASSERT_NE(unit, nullptr);
    form_.show();
    unit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(unit, Qt::Key_Up);
    QTest::keyClick(unit, Qt::Key_Return);
    QTest::keyClicks(unit, "5");
    QTest::keyClick(unit, Qt::Key_Return);
    EXPECT_EQ(module_.sent, (std::vector<std::string>{"unit 1"}));
    EXPECT_EQ(unit->value(), 1);
    form_.close();
}

class RestoreFormTest : public channel_test::ChannelTest {
protected:
    // The window over an attached instrument, its port chosen.
    std::unique_ptr<TRestoreForm> Open(bool serviceLevel) {
        Build(1);
        Ttorvane0& channel = channels->GetChannel(1);
        std::vector<SlotListEntry> names;
        channel.Despatcher().Port().EnumerateDevices(names);
        channel.Despatcher().Port().SetSelectedEntry(0);
        return std::make_unique<TRestoreForm>(channel.Despatcher(), channel.DirectControl(), clock,
                                              messages, serviceLevel);
    }

    platform::RecordingMessageSink messages;
};

TEST_F(RestoreFormTest, WithoutADeviceTheSheetsStayDisabled) {
    Build(0);
    Ttorvane0& channel = channels->GetChannel(1);
    TRestoreForm form(channel.Despatcher(), channel.DirectControl(), clock, messages, true);
    EXPECT_FALSE(form.Pages()->isEnabled());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
              "No device available, attach device, power on,  and retry");
}

TEST_F(RestoreFormTest, ButtonsTypeTheirLinesIntoTheBootShell) {
    const std::unique_ptr<TRestoreForm> opened = Open(false);
    TRestoreForm& form = *opened;
    EXPECT_TRUE(form.Pages()->isEnabled());
    EXPECT_EQ(form.Pages()->count(), 1);  // "Save" only at the Service level
    QPushButton* restore = form.Button("Restore factory settings");
    ASSERT_NE(restore, nullptr);
    restore->click();
    EXPECT_EQ(
        instruments[0]->ConsoleLines(),
        (std::vector<std::string>{"", "del torvane.kos", "", "copy torvane.org torvane.kos"}));
    form.accept();
    EXPECT_TRUE(messages.Messages().empty());
}

// Before, the first command button was the window's default, so Return right after opening
// it restored the factory settings over the instrument's own.
TEST_F(RestoreFormTest, ReturnClosesTheWindowAndTypesNothing) {
    const std::unique_ptr<TRestoreForm> opened = Open(true);
    TRestoreForm& form = *opened;
    form.show();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &form, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(instruments[0]->ConsoleLines().empty());
}

}  // namespace

namespace {

class CalibrationPageFileTest : public channel_test::ChannelTest {};

TEST_F(CalibrationPageFileTest, AShortSettingsFileIsRefusedWhole) {
    Build(0);
    Ttorvane0& channel = channels->GetChannel(1);
    platform::RecordingMessageSink messages;
    CalibrationPageWidget page([&]() -> Ttorvane0& { return channel; }, clock, messages);
    const std::filesystem::path file = temp.Path() / "short.kos";
    WriteBytes(file, std::string(100, '\x5A'));
    page.AskSettingsFile = [&](bool) { return std::optional<std::filesystem::path>(file); };
    const auto stored = channel.Record().StoredBytes();
    const std::vector<std::uint8_t> before(stored.begin(), stored.end());

    page.LoadFileClick();
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), before);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.ends_with("(the record was left as it was)"))
        << messages.Messages()[0].text;
}

// The service sequences stay disabled until the service subsystem gives them; each then runs
// on its button, "accal" after the factory options were set and sent, and the grids show the
// record afterwards.
TEST_F(CalibrationPageFileTest, ServiceSequencesRunOnlyWhenGiven) {
    Build(0);
    Ttorvane0& channel = channels->GetChannel(1);
    platform::RecordingMessageSink messages;
    CalibrationPageWidget page([&]() -> Ttorvane0& { return channel; }, clock, messages);
    page.ProgramFolder = temp.Path();
    const auto action = [&](const char* caption) -> QAction* {
        for (QAction* a : page.RoutineBar()->actions())
            if (a->text() == caption) return a;
        ADD_FAILURE() << caption;
        return nullptr;
    };
    const char* captions[] = {"ACresid", "ACfrontend", "accal"};
    for (const char* caption : captions) EXPECT_FALSE(action(caption)->isEnabled()) << caption;
    app_test::RecordingSequences sequences;
    page.SetSequences(&sequences);
    for (const char* caption : captions) {
        ASSERT_TRUE(action(caption)->isEnabled()) << caption;
        action(caption)->trigger();
    }
    EXPECT_EQ(sequences.run, (std::vector<std::string>{"AC gains", "AC ranges", "FRA"}));
    // Each kept the record first.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "calibration_backup"),
                            std::filesystem::directory_iterator{}),
              3);
    page.SetSequences(nullptr);
    for (const char* caption : captions) EXPECT_FALSE(action(caption)->isEnabled()) << caption;
}

}  // namespace
