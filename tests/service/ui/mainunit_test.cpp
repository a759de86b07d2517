// The service window on channels of the simulated instrument, driven through its widgets.

#include "service/ui/mainunit.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "instrument/comdespatcher.h"
#include "instrument/qvb_direct.h"
#include "platform/message_sink.h"
#include "platform/scope_exit.h"
#include "service/ui/backplane_group.h"
#include "service/ui/fastscan_tab.h"
#include "service/ui/identity_tab.h"
#include "service/ui/serial_outputs_tab.h"
#include "tests/channel/channel_test_support.h"
#include "tests/support/file_bytes.h"

namespace {

using simulator::HostFrame;
using testing::ElementsAre;
using testing::IsEmpty;

// Two connected channels share one window, and each channel n has its own simulated instrument at
// instruments[n - 1]. A test acts on the widgets, then looks at three places: the frames each
// instrument got, the messages shown to the user, and the state of the widgets themselves.
class ServiceWindowTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(2);
        Connect(1);
        Connect(2);
        window = std::make_unique<TForm1>(*channels, clock, messages);
        // Connecting leaves traffic behind, and building the window may add to it. Both logs are
        // emptied last, so a test finds just what its own actions caused and can compare whole
        // frame lists.
        for (auto& instrument : instruments) instrument->ClearFrames();
        host.lines.clear();
    }
    void TearDown() override {
        // The window is built on the channels and the clock, so it has to go before the base
        // fixture takes its own parts down.
        window.reset();
        ChannelTest::TearDown();
    }

    // The command frames ('B', 'C', 'Q') instrument n (1-based) received.
    std::vector<HostFrame> CommandFrames(std::size_t n = 1) const {
        // Other traffic is left out, so a test can state the exact list of commands. Because n
        // counts from 1 like the channel numbers, 0 is no valid argument.
        std::vector<HostFrame> found;
        for (const HostFrame& f : instruments[n - 1]->Frames())
            if (f.lead == 'B' || f.lead == 'C' || f.lead == 'Q') found.push_back(f);
        return found;
    }

    void Click(QWidget* widget) {
        // A failed ASSERT in a helper returns from the helper, not from the test. A null widget is
        // therefore reported and not clicked, and the test goes on with its next line.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    // Finds one choice of a radio group by its caption. The result is null when the group or the
    // caption is not found; Click reports that, but a direct isChecked() on it would crash.
    QRadioButton* Item(ServiceTab tab, const std::string& group, const std::string& control,
                       const QString& text) {
        QWidget* box = window->ControlWidget(tab, group, control);
        if (box == nullptr) return nullptr;
        for (QRadioButton* button : box->findChildren<QRadioButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }

    // Searches the whole window by the exact caption and gives null when no action has it.
    QAction* ToolAction(const QString& text) {
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == text) return action;
        return nullptr;
    }

    // Declared before the window, which is handed this sink, so that the sink outlives it when the
    // members are destroyed in reverse order.
    platform::RecordingMessageSink messages;
    std::unique_ptr<TForm1> window;
};

TEST_F(ServiceWindowTest, ShowsItsTabsWithTheConfigTabHiddenUntilAltF2) {
    EXPECT_EQ(window->windowTitle(), "Test programma Torvane vs 11");
    QTabWidget* pages = window->Pages();
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i) titles << pages->tabText(i);
    // A hidden tab still counts and keeps its index, so "config" is in the list at 7 although it
    // is not to be seen yet.
    EXPECT_EQ(titles,
              QStringList({"Interface", "Files/ Commands", "micropc", "PGA", "signals", "IBS",
                           "alarms", "config", "Serial outputs", "Gemmel", "Trimmers"}));
    const int config = pages->indexOf(window->ConfigPage());
    EXPECT_FALSE(pages->isTabVisible(config));
    window->show();
    // Qt gives window shortcuts to the active window, so the window is shown and activated before
    // the key is sent. This test holds Shift as well as Alt; the next one shows that Alt is
    // enough.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F2, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(pages->isTabVisible(config));
    EXPECT_EQ(pages->currentIndex(), config);
}

TEST_F(ServiceWindowTest, AltF2AloneShowsTheConfigTab) {
    window->show();
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F2, Qt::AltModifier);
    EXPECT_TRUE(window->Pages()->isTabVisible(window->Pages()->indexOf(window->ConfigPage())));
}

TEST_F(ServiceWindowTest, AddTabPutsAPageAtItsPosition) {
    // Positions count the hidden "config" tab. It holds 7, so 8 puts the new page right after it
    // and moves "Serial outputs" from 8 to 9.
    window->AddTab(new QWidget, "extra", 8);
    EXPECT_EQ(window->Pages()->tabText(7), "config");
    EXPECT_EQ(window->Pages()->tabText(8), "extra");
    EXPECT_EQ(window->Pages()->tabText(9), "Serial outputs");
}

// The pages built apart sit where the window shows them and act on the channel that is active
// when they are used: channel 2 here, whose instrument alone gets the frames.
TEST_F(ServiceWindowTest, PagesBuiltApartActOnTheActiveChannel) {
    channels->SetActive(2);
    window->show();
    QTabWidget* pages = window->Pages();
    // Climbs from the widget through its parents until one of them is a page of the tab widget. An
    // empty string means that the widget sits on no tab.
    const auto tabOf = [&](QWidget* page) {
        for (QWidget* w = page; w != nullptr; w = w->parentWidget()) {
            const int index = pages->indexOf(w);
            if (index >= 0) return pages->tabText(index);
        }
        return QString();
    };
    // Brings the tab that holds the page to the front and then clicks the button whose caption or
    // object name matches. The loop does not stop at the first match, so the last one wins if
    // several buttons fit; pass a narrow parent where a caption may repeat.
    const auto click = [&](QWidget* page, const QString& caption) {
        ASSERT_NE(page, nullptr);
        pages->setCurrentIndex(pages->indexOf(pages->widget(0)));
        for (QWidget* w = page; w != nullptr; w = w->parentWidget())
            if (pages->indexOf(w) >= 0) pages->setCurrentWidget(w);
        QPushButton* button = nullptr;
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == caption || b->objectName() == caption) button = b;
        ASSERT_NE(button, nullptr) << caption.toStdString();
        Click(button);
    };

    auto* identity = window->findChild<IdentityTab*>();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->parentWidget(), window->ConfigPage());
    // The identity page sits on the "config" tab, which starts hidden and has to be shown before
    // its button is clicked.
    window->ShowConfigTab();
    // Typed keys add to what the edit holds, so it is emptied first. 258 is 0x0102: the low byte 2
    // goes out with index 10, then the high byte 1 with index 11.
    identity->HardwareEdit()->clear();
    QTest::keyClicks(identity->HardwareEdit(), "258");
    click(identity, "update HW");
    EXPECT_THAT(CommandFrames(2), ElementsAre(HostFrame{'C', {145, 10, 2, 0, 0}},
                                              HostFrame{'C', {145, 11, 1, 0, 0}}));

    auto* serial = window->findChild<SerialOutputsTab*>();
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(tabOf(serial), "Serial outputs");
    instruments[1]->ClearFrames();
    // The search starts at the parent of the "set Default" control, which keeps it to the buttons
    // of that group and off the rest of the page.
    click(serial->Control("femtobooster", "set Default")->parentWidget(), "set Default");
    EXPECT_THAT(CommandFrames(2), testing::SizeIs(3));

    auto* fastScan = window->findChild<FastScanTab*>();
    ASSERT_NE(fastScan, nullptr);
    EXPECT_EQ(tabOf(fastScan), "PGA");
    instruments[1]->ClearFrames();
    click(fastScan, "readHires");
    EXPECT_THAT(CommandFrames(2), testing::SizeIs(6));

    auto* backplane = window->findChild<BackplaneGroup*>();
    ASSERT_NE(backplane, nullptr);
    EXPECT_EQ(tabOf(backplane), "Gemmel");
    instruments[1]->ClearFrames();
    click(backplane, "Read");
    // ASSERT, because front() on an empty list in the next line would be undefined.
    ASSERT_THAT(CommandFrames(2), testing::Not(IsEmpty()));
    EXPECT_EQ(CommandFrames(2).front().body.front(), 219);

    // The frames of instrument 1 were last cleared in SetUp, so this covers all the clicks above
    // at once.
    EXPECT_THAT(CommandFrames(1), IsEmpty());
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

TEST_F(ServiceWindowTest, StabTimeApplySetsTheSettleTimeOrSaysWhyNot) {
    // The timings are shared by the whole program. The guard resets them on every way out, a
    // failed ASSERT included, so that the settle time set here does not leak into other tests.
    const platform::ScopeExit reset([]() noexcept { DirectControlTimings().Reset(); });
    const std::string group = "stab time in productiontest items";
    QLineEdit* edit = window->ControlEdit(ServiceTab::FilesCommands, group, "Apply", 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "200.0");
    edit->clear();
    QTest::keyClicks(edit, "1500.5");
    Click(window->ControlWidget(ServiceTab::FilesCommands, group, "Apply"));
    // The setting holds whole milliseconds, so 1500.5 is kept as 1500.
    EXPECT_EQ(DirectControlTimings().AdcSettleTime, 1500);

    edit->clear();
    // 70000 is above 65535, the largest value the setting takes. It must be refused whole: the
    // earlier 1500 stays, one message says why, and the instrument hears nothing in either case.
    QTest::keyClicks(edit, "70000");
    Click(window->ControlWidget(ServiceTab::FilesCommands, group, "Apply"));
    EXPECT_EQ(DirectControlTimings().AdcSettleTime, 1500);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
              "\"stab time (ms)\" 70000 is outside 0 to 65535 (type a value that fits)");
    EXPECT_THAT(CommandFrames(1), IsEmpty());
}

// A comma typed into a row's number edit is its decimal point; sent as a character it stays.
TEST_F(ServiceWindowTest, TypedCommaIsTheDecimalPointOfNumberEditsOnly) {
    const platform::ScopeExit reset([]() noexcept { DirectControlTimings().Reset(); });
    const std::string group = "stab time in productiontest items";
    QLineEdit* stabTime = window->ControlEdit(ServiceTab::FilesCommands, group, "Apply", 0);
    QLineEdit* com2 = window->ControlEdit(ServiceTab::Interface, "Com2", "Send char", 0);
    ASSERT_NE(stabTime, nullptr);
    ASSERT_NE(com2, nullptr);
    stabTime->clear();
    // The text is read as 1.25 times 1000, so 1250 is set. A comma that was dropped would have
    // given 125E3, which is out of range and would have raised a message.
    QTest::keyClicks(stabTime, "1,25E3");
    EXPECT_EQ(stabTime->text(), "1.25E3");
    Click(window->ControlWidget(ServiceTab::FilesCommands, group, "Apply"));
    EXPECT_THAT(messages.Messages(), IsEmpty());
    EXPECT_EQ(DirectControlTimings().AdcSettleTime, 1250);

    QTest::keyClicks(com2, ",");
    EXPECT_EQ(com2->text(), ",");
}

// An up-down row takes whole numbers: a typed decimal is refused and the row keeps its value,
// where the dropped comma used to set timer mode 5 for "0,5".
TEST_F(ServiceWindowTest, UpDownRowRefusesATypedDecimal) {
    auto* mode =
        qobject_cast<QSpinBox*>(window->ControlWidget(ServiceTab::Micropc, "timer 1", "mode"));
    ASSERT_NE(mode, nullptr);
    // 2 is neither the 0 that cutting off the decimals would give nor the 5 that dropping the
    // separator would give, so either mistake shows in the value.
    mode->setValue(2);
    for (const char* typed : {"0,5", "0.5"}) {
        SCOPED_TRACE(typed);
        // With the old text selected, the typed keys replace it instead of being added to it.
        mode->selectAll();
        QTest::keyClicks(mode, typed);
        QTest::keyClick(mode, Qt::Key_Return);
        EXPECT_EQ(mode->value(), 2);
        EXPECT_EQ(QToolTip::text(), "mode takes whole numbers: type 0 to 5");
    }
}

TEST_F(ServiceWindowTest, AddGroupPutsABoxOnItsTab) {
    auto* box = new QWidget;
    window->AddGroup(ServiceTab::Gemmel, box);
    ASSERT_EQ(window->Pages()->tabText(9), "Gemmel");
    EXPECT_TRUE(window->Pages()->widget(9)->isAncestorOf(box));

    // A wide page takes a row of its own, so it widens no column of the groups above it, and
    // the next group starts the row after it.
    auto* wide = new QWidget;
    auto* next = new QWidget;
    window->AddGroup(ServiceTab::Gemmel, wide, true);
    window->AddGroup(ServiceTab::Gemmel, next);
    // The grid is reached through the parent that AddGroup gave the box, so the test needs no
    // access to the layout of the tab.
    auto* grid = qobject_cast<QGridLayout*>(box->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    // Gives row, column and the number of columns spanned; the row span is read but left out. If
    // the box is in row 2, the wide page must be {3, 0, 4} and the next group {4, 0, 1}.
    const auto place = [&](QWidget* w) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rows, &columns);
        return std::array<int, 3>{row, column, columns};
    };
    const std::array<int, 3> boxAt = place(box);
    EXPECT_EQ(place(wide), (std::array<int, 3>{boxAt[0] + 1, 0, 4}));
    EXPECT_EQ(place(next), (std::array<int, 3>{boxAt[0] + 2, 0, 1}));
}

TEST_F(ServiceWindowTest, ControlsActOnTheActiveChannel) {
    Click(window->ControlWidget(ServiceTab::Ibs, "cell relais", "REL cell"));
    EXPECT_THAT(CommandFrames(1), ElementsAre(HostFrame{'C', {66, 1, 0, 0, 0}}));
    // The switch comes after the window was built and used, so a control that kept its first
    // channel would send the second command to instrument 1. That list must still hold just the
    // relay command.
    channels->SetActive(2);
    Click(Item(ServiceTab::Ibs, "", "Stability", "8 MHz"));
    EXPECT_THAT(CommandFrames(2), ElementsAre(HostFrame{'C', {68, 7, 0, 0, 0}}));
    EXPECT_THAT(CommandFrames(1), testing::SizeIs(1));
}

TEST_F(ServiceWindowTest, ABadGridRowShowsAMessageAndSendsNothing) {
    // Edits count from 0, so 4 is the fifth row. With the bad text that far down, a handler that
    // sent row by row could already have sent the rows above it; the empty frame list shows that
    // it does not.
    QLineEdit* row5 = window->ControlEdit(ServiceTab::Signals, "sDAC 1", "Set", 4);
    ASSERT_NE(row5, nullptr);
    const auto image = channels->GetChannel(1).Record().Image();
    // The bytes are copied into a vector to hold them as they stood before the click, whatever
    // happens to the record afterwards.
    const std::vector<std::uint8_t> record(image.begin(), image.end());
    const auto blocks = instruments[0]->ParameterBlocks();
    row5->setText("five");
    Click(window->ControlWidget(ServiceTab::Signals, "sDAC 1", "Set"));
    EXPECT_THAT(CommandFrames(), IsEmpty());
    // The record and what the instrument keeps stay as they were.
    const auto after = channels->GetChannel(1).Record().Image();
    EXPECT_TRUE(std::equal(after.begin(), after.end(), record.begin(), record.end()));
    EXPECT_EQ(instruments[0]->ParameterBlocks(), blocks);
    ASSERT_THAT(messages.Messages(), testing::SizeIs(1));
    EXPECT_EQ(messages.Messages()[0].kind, platform::MessageKind::Error);
    EXPECT_THAT(messages.Messages()[0].text, testing::HasSubstr("'five'"));
    // The typed text stays in its row, so the user can correct it.
    EXPECT_EQ(row5->text(), "five");
}

TEST_F(ServiceWindowTest, DischargeUnchecksTheClosedLowPassBox) {
    auto* close =
        qobject_cast<QCheckBox*>(window->ControlWidget(ServiceTab::Pga, "gain", "close lpf.X"));
    ASSERT_NE(close, nullptr);
    Click(close);
    ASSERT_TRUE(close->isChecked());
    Click(window->ControlWidget(ServiceTab::Pga, "gain", "discharge X"));
    EXPECT_FALSE(close->isChecked());
    // The first frame comes from closing the box. The discharge click then sends 42 and after it
    // 33 with 0, the counterpart of the 33 with 1 before, so the instrument and the box agree.
    EXPECT_THAT(CommandFrames(),
                ElementsAre(HostFrame{'C', {33, 1, 0, 0, 0}}, HostFrame{'C', {42, 0, 0, 0, 0}},
                            HostFrame{'C', {33, 0, 0, 0, 0}}));
}

TEST_F(ServiceWindowTest, ReadsShowTheirRepliesInTheWindow) {
    instruments[0]->OnQuery = [](std::uint8_t code, std::span<const std::uint8_t>,
                                 std::span<std::uint8_t, 8> result) -> std::uint8_t {
        // 130 is binary 10000010. Each set bit checks the list item of the same number, here 1 and
        // 7.
        if (code == 64) result[0] = 130;
        if (code == 25) result[0] = 77;  // trim DAC 1
        return 0;
    };
    QWidget* read = window->ControlWidget(ServiceTab::Alarms, "momentary alarmstate", "Read");
    Click(read);
    auto* list = read->parentWidget()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    std::vector<int> checked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) checked.push_back(i);
    EXPECT_THAT(checked, ElementsAre(1, 7));  // "E>Emax" and "EMO "
    // One reply feeds several fields: the 77 of trim DAC 1 must show on the "Trimmers" tab and
    // also in the offset edit on the "signals" tab.
    Click(window->ControlWidget(ServiceTab::Trimmers, "", "Readtrimvalues"));
    EXPECT_EQ(window->TrimmerField("qvb4x trimmers", "Bipot")->text(), "77");
    // Without the option bit 11 the "ics50 trimmers" fields keep what they showed.
    EXPECT_EQ(window->TrimmerField("ics50 trimmers", "Bipot")->text(), "");
    EXPECT_EQ(
        window->ControlEdit(ServiceTab::Signals, "qvb 40 TrimDAC", "BiStat  offset", 0)->text(),
        "77");
}

TEST_F(ServiceWindowTest, ReadBackSendsOnlyTheSettingsQueryAndShowsTheBlock) {
    // 109 bytes is the whole settings block; a shorter one is refused, as a later test shows. Each
    // byte set below drives one control, and the explicit zeros stand for choices that are to be
    // checked below.
    std::vector<std::uint8_t> block(109, 0);
    block[52] = 2;    // input mux X: "Ext"
    block[68] = 0;    // "extern"
    block[90] = 0;    // four electrodes (stored inverted)
    block[85] = 1;    // cell relay
    // Words are stored low byte first: 0x34 and 0x12 make 0x1234, which the edits show in decimal
    // as 4660.
    block[2] = 0x34;  // sDAC 1 channel 1 = 0x1234
    block[3] = 0x12;
    block[66] = 0x5A;  // gain X index 5, the byte 90
    instruments[0]->SetExtendedBlock(211, block);
    window->ReadBackSettings();

    const std::vector<HostFrame> frames = CommandFrames();
    ASSERT_THAT(frames, testing::SizeIs(1));
    EXPECT_EQ(frames[0].body.at(0), 211);
    EXPECT_EQ(channels->GetChannel(1).Despatcher().Mode(), LinkMode::Ready);
    // The host must be paused at some point during the query and released at the end, so the last
    // entry counts: a final "paused 1" would leave it stopped.
    EXPECT_THAT(host.With("paused"), testing::Contains("paused 1"));
    EXPECT_EQ(host.With("paused").back(), "paused 0");

    EXPECT_TRUE(Item(ServiceTab::Pga, "", "input mux X", "Ext")->isChecked());
    EXPECT_TRUE(Item(ServiceTab::Pga, "", "ADC source", "extern")->isChecked());
    EXPECT_TRUE(
        qobject_cast<QCheckBox*>(window->ControlWidget(ServiceTab::Ibs, "mode", "4 electrodes"))
            ->isChecked());
    EXPECT_TRUE(
        qobject_cast<QCheckBox*>(window->ControlWidget(ServiceTab::Ibs, "cell relais", "REL cell"))
            ->isChecked());
    EXPECT_EQ(window->ControlEdit(ServiceTab::Signals, "sDAC 1", "Set", 0)->text(), "4660");
    EXPECT_EQ(window->ControlEdit(ServiceTab::Signals, "Manipulate sDAC", "Apply", 0)->text(),
              "4660");
    // The field shows the stored byte itself, 0x5A as 90, and not the gain index 5.
    EXPECT_EQ(window->ControlShown(ServiceTab::Pga, "gain", "Gain factor X", 0)->text(), "90");
}

// Taken out of the scan mode, the link would drop the rest of the run's records, its end
// among them: a measuring channel's settings are not read back.
TEST_F(ServiceWindowTest, ReadBackWaitsForTheEndOfARun) {
    Ttorvane0& channel = channels->GetChannel(1);
    // The link and the channel are put in the state of a running measurement by hand. The read
    // back has to leave the link in Scan and tell the user to wait, without a single command
    // frame.
    channel.Despatcher().StartScan(0, 0);
    channel.SetState(ChannelState::Measuring);
    window->ReadBackSettings();
    EXPECT_THAT(CommandFrames(), IsEmpty());
    EXPECT_EQ(channel.Despatcher().Mode(), LinkMode::Scan);
    ASSERT_THAT(messages.Messages(), testing::SizeIs(1));
    EXPECT_THAT(messages.Messages()[0].text, testing::HasSubstr("when the run has ended"));
    // Back to Idle, so that the teardown does not meet a channel still marked as measuring.
    channel.SetState(ChannelState::Idle);
}

TEST_F(ServiceWindowTest, ReadBackShowsTheActiveChannelsBlock) {
    std::vector<std::uint8_t> first(109, 0);
    std::vector<std::uint8_t> second(109, 0);
    // The two blocks differ in one byte, the index of the current range, so the checked item tells
    // which instrument was read: "1A" would mean channel 1.
    first[83] = 1;   // current range "1A"
    second[83] = 4;  // "1mA"
    instruments[0]->SetExtendedBlock(211, first);
    instruments[1]->SetExtendedBlock(211, second);
    channels->SetActive(2);
    window->ReadBackSettings();
    EXPECT_THAT(CommandFrames(1), IsEmpty());
    EXPECT_THAT(CommandFrames(2), testing::SizeIs(1));
    EXPECT_TRUE(Item(ServiceTab::Ibs, "", "current range", "1mA")->isChecked());
    EXPECT_EQ(channels->GetChannel(2).Despatcher().Mode(), LinkMode::Ready);
}

// An instrument that answers the settings query with less than the block leaves the
// controls as they were and says so; decoded zeros would read as "cell off, 10A".
TEST_F(ServiceWindowTest, ReadBackWithoutTheWholeBlockShowsNothingAndSaysSo) {
    std::vector<std::uint8_t> block(109, 0);
    block[83] = 3;  // "10mA"
    block[85] = 1;  // cell relay on
    instruments[0]->SetExtendedBlock(211, block);
    window->show();
    QToolBar* bar = window->findChild<QToolBar*>("ToolBar3");
    ASSERT_NE(bar, nullptr);
    QWidget* button = bar->widgetForAction(ToolAction("readback settings"));
    Click(button);
    // A full block is read first, so the controls show something other than zeros. Without that
    // start, controls that were wrongly overwritten could not be told from untouched ones.
    ASSERT_TRUE(Item(ServiceTab::Ibs, "", "current range", "10mA")->isChecked());
    auto* relay =
        qobject_cast<QCheckBox*>(window->ControlWidget(ServiceTab::Ibs, "cell relais", "REL cell"));
    ASSERT_TRUE(relay->isChecked());
    EXPECT_THAT(messages.Messages(), IsEmpty());

    // The lengths are no reply data, a block that ends before the range byte 83, and one that
    // lacks just its last byte. The 108 bytes do contain bytes 83 and 85, both zero, so decoding
    // what is there would switch the display to "10A" with the relay off.
    for (const std::size_t bytes : {0, 60, 108}) {
        SCOPED_TRACE(bytes);
        instruments[0]->SetExtendedBlock(211, std::vector<std::uint8_t>(bytes, 0));
        // Cleared on each pass, so that exactly one message per failed read can be asked for.
        messages.Clear();
        Click(button);
        EXPECT_TRUE(Item(ServiceTab::Ibs, "", "current range", "10mA")->isChecked());
        EXPECT_FALSE(Item(ServiceTab::Ibs, "", "current range", "10A")->isChecked());
        EXPECT_TRUE(relay->isChecked());
        ASSERT_THAT(messages.Messages(), testing::SizeIs(1));
        EXPECT_EQ(messages.Messages()[0].kind, platform::MessageKind::Error);
        EXPECT_THAT(messages.Messages()[0].text, testing::HasSubstr("nothing was read back"));
    }
    // The failed reads must hand the link back too, or later commands would find it in the wrong
    // mode.
    EXPECT_EQ(channels->GetChannel(1).Despatcher().Mode(), LinkMode::Ready);
}

TEST_F(ServiceWindowTest, TerminalShowsReceivedBytesInCodePage437) {
    // The pieces arrive one by one and join without a break between them. The carriage return and
    // line feed give one new line, the escape byte 0x1B is spelled out as ESC, and 0x82 is an e
    // with acute accent in code page 437, the two bytes C3 A9 in UTF-8.
    window->AddReceivedText("boot\r\n");
    window->AddReceivedText("\x1b");
    window->AddReceivedText("A");
    window->AddReceivedText("\x82");
    EXPECT_EQ(window->Terminal()->toPlainText(), QString::fromUtf8("boot\nESCA\xC3\xA9"));
}

TEST_F(ServiceWindowTest, LinkReportsGoToTheMemoAndStatusBar) {
    // These overloads take no channel number. Link messages and instrument errors get a prefix in
    // the memo, while a service line goes in as it is.
    window->AddLinkMessage("Cmd timeout");
    window->AddInstrumentError(17);
    window->AddServiceLine("errchar: 41");
    window->ShowLinkStatus(2, "processing Q1");
    EXPECT_EQ(window->MessageMemo()->toPlainText(),
              "message : Cmd timeout\nremote error : 17\nerrchar: 41");
    EXPECT_EQ(window->StatusPanel(2)->text(), "processing Q1");
}

// Received text and status texts follow the active channel; messages and instrument errors
// stay with channel 1, active when the window was made.
TEST_F(ServiceWindowTest, ChannelReportsFollowTheActiveChannelOrTheFirst) {
    // The expected texts add up from step to step, as the window is not cleared between them. A
    // report that is dropped therefore shows as a text equal to that of the step before.
    struct Step {
        std::int32_t active;
        std::int32_t from;
        QString terminal;
        QString memo;
        QString status;
    };
    const Step steps[] = {
        {1, 1, "a", "message : m1\nremote error : 1", "s1"},
        {1, 2, "a", "message : m1\nremote error : 1", "s1"},
        {2, 2, "ab", "message : m1\nremote error : 1", "s2"},
        {2, 1, "ab", "message : m1\nremote error : 1\nmessage : m1\nremote error : 1", "s2"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "active " << s.active << " from " << s.from);
        channels->SetActive(s.active);
        const std::string n = std::to_string(s.from);
        // The first argument is the reporting channel. In step 2 everything from channel 2 is
        // dropped while channel 1 is active; in step 4 channel 1 is no longer active, so just its
        // message and error still get through.
        window->AddReceivedText(s.from, s.from == 1 ? "a" : "b");
        window->AddLinkMessage(s.from, "m" + n);
        window->AddInstrumentError(s.from, static_cast<std::uint8_t>(s.from));
        window->ShowLinkStatus(s.from, 1, "s" + n);
        EXPECT_EQ(window->Terminal()->toPlainText(), s.terminal);
        EXPECT_EQ(window->MessageMemo()->toPlainText(), s.memo);
        EXPECT_EQ(window->StatusPanel(1)->text(), s.status);
    }
}

TEST_F(ServiceWindowTest, UpgradewareReportsEachPressAndNeverStaysDown) {
    QAction* upgradeware = ToolAction("Upgradeware");
    ASSERT_NE(upgradeware, nullptr);
    // Two presses must give two lines. A button that stayed down would turn the second press into
    // a release.
    upgradeware->trigger();
    upgradeware->trigger();
    EXPECT_FALSE(upgradeware->isChecked());
    EXPECT_EQ(window->MessageMemo()->toPlainText(),
              "message : device connected\nmessage : device connected");
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

TEST_F(ServiceWindowTest, ClosingOnlyHidesTheWindow) {
    window->show();
    // The fixture still owns the window after close(), so it must be hidden and not destroyed;
    // showing it again proves that it is usable.
    window->close();
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_TRUE(window->isVisible());
}

}  // namespace

namespace {

TEST_F(ServiceWindowTest, UploadFileSendsTheChosenFileToTheActiveInstrument) {
    const std::filesystem::path path = temp / "DATA.TXT";
    WriteBytes(path, std::string(10, 'x'));
    int asked = 0;
    // The hook stands in for the file dialog, which would otherwise wait for a user. Counting the
    // calls shows that one click asks once.
    window->ChooseUploadFile = [&] {
        ++asked;
        return QString::fromStdString(path.string());
    };
    auto* upload = window->findChild<QPushButton*>("uploadFile");
    ASSERT_NE(upload, nullptr);
    Click(upload);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(instruments[0]->Uploads().size(), 1u);
    EXPECT_EQ(instruments[0]->Uploads()[0].size, 10u);

    // A chooser that returns no path acts like a cancelled dialog: the count of uploads stays at
    // the 1 from the first click.
    window->ChooseUploadFile = [] { return QString(); };
    Click(upload);
    EXPECT_EQ(instruments[0]->Uploads().size(), 1u);
}

}  // namespace
