// The service window's identity, serial-output, FastScan and backplane pages driven by clicks
// and keys on a channel of the simulated instrument.

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "channel/torvane0.h"
#include "platform/date_time.h"
#include "platform/message_sink.h"
#include "service/ui/backplane_group.h"
#include "service/ui/fastscan_tab.h"
#include "service/ui/identity_tab.h"
#include "service/ui/serial_outputs_tab.h"
#include "tests/service/service_test_support.h"
#include "tests/service/ui/screenshot.h"

namespace {

using simulator::HostFrame;
using testing::ElementsAre;
using testing::IsEmpty;
using Frames = std::vector<HostFrame>;

// Builds the complete frame expected for one cell-bus command. Only the address and the command
// vary, and comparing against it also pins the constant bytes around them, so a page that changes
// any trailing byte fails the test.
HostFrame CellBus(std::uint8_t address, std::uint8_t command) {
    return {'Q', {22, address, command, 0, 0, 255, 255, 0, 0}};
}

// Each test builds its page on the channel and drives it through widgets, then looks at two
// records: the frames sent and the messages given. Both are emptied when read, so an expectation
// covers only what happened since the previous Sent() or Errors() call, and moving such a call
// changes what later ones see.
class ServiceTabsTest : public service_test::ConnectedServiceTest {
protected:
    // Returns the message texts in order and clears the sink, so a second call without a new
    // message gives an empty list.
    std::vector<std::string> Errors() {
        std::vector<std::string> texts;
        for (const platform::Message& m : messages.Messages()) texts.push_back(m.text);
        messages.Clear();
        return texts;
    }
    // The instrument keeps the block the backplane group wrote in its two frames.
    void KeepWrittenBlock(const Frames& sent) {
        // The first body byte of each frame is left out and the rest is joined in sending order;
        // the second frame {42, '3', '4', '5', 5, 3, 24, 0, 0} thus adds its eight bytes from '3'
        // on. Callers must first assert that there are two frames, as both are indexed unchecked.
        std::vector<std::uint8_t> block(sent[0].body.begin() + 1, sent[0].body.end());
        block.insert(block.end(), sent[1].body.begin() + 1, sent[1].body.end());
        Instrument().SetExtendedBlock(219, block);
    }
    // Enters the text as key presses, since setText() would bypass the key handling and validation
    // that a user's typing meets. Clearing first makes the text replace the old content.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    platform::RecordingMessageSink messages;
};

TEST_F(ServiceTabsTest, IdentityTabWritesTypedValuesAndRefusesWhatDoesNotFit) {
    IdentityTab tab(*channels, messages);
    // A fixed day makes the ship date bytes predictable whatever day the test runs.
    tab.Today = [] { return platform::EncodeDate(2024, 1, 1); };
    Type(tab.HardwareEdit(), "258");
    QTest::mouseClick(tab.Button("update HW"), Qt::LeftButton);
    QTest::mouseClick(tab.Button("update shipdate"), Qt::LeftButton);
    // Both values go out as two writes, low byte first. 258 is 2 + 1 * 256, at 10 and 11. The date
    // is 236 + 176 * 256 = 45292, the number of days from 30 December 1899 to 1 January 2024, at 8
    // and 9.
    EXPECT_EQ(Sent(), (Frames{{'C', {145, 10, 2, 0, 0}},
                              {'C', {145, 11, 1, 0, 0}},
                              {'C', {145, 8, 236, 0, 0}},
                              {'C', {145, 9, 176, 0, 0}}}));

    // Three refusals follow: text that is no number, a number one above the 16-bit maximum, and a
    // serial that is too short. The last is set in the channel's record rather than typed, and the
    // button still has to refuse it.
    Type(tab.HardwareEdit(), "2x");
    QTest::mouseClick(tab.Button("update HW"), Qt::LeftButton);
    Type(tab.HardwareEdit(), "65536");
    QTest::mouseClick(tab.Button("update HW"), Qt::LeftButton);
    Channel().Record().SetIdentity("KXA04");
    QTest::mouseClick(tab.Button("update SN"), Qt::LeftButton);
    const std::vector<std::string> errors = Errors();
    // Stops here on a wrong count, because the next check indexes the list.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0], testing::HasSubstr("the hardware revision '2x' is not a whole number "
                                              "(type a revision from 0 to 65535)"));
    EXPECT_THAT(Sent(), IsEmpty());

    // The ship date read back shows in the locale's short date.
    Instrument().OnQuery = [](std::uint8_t code, std::span<const std::uint8_t> p,
                              std::span<std::uint8_t, 8> result) {
        // Addresses 8 and 9 return the date bytes that the update wrote above. Any other address n
        // returns the character '0' + n, so the digits 2 to 7 in the serial expected below show
        // that addresses 2 to 7 were read in that order.
        if (code == 126) result[0] = p[0] == 8 ? 236 : p[0] == 9 ? 176 : '0' + p[0];
        return std::uint8_t{0};
    };
    // The two button texts differ only in case: "Read" fetches the ship date, "read" the serial.
    QTest::mouseClick(tab.Button("Read"), Qt::LeftButton);
    EXPECT_EQ(tab.ShipDateEdit()->text(),
              QLocale().toString(QDate(2024, 1, 1), QLocale::ShortFormat));
    QTest::mouseClick(tab.Button("read"), Qt::LeftButton);
    EXPECT_EQ(tab.SerialEdit()->text(), "KX234567");
    SaveShot(tab, "identity_tab");
}

// A silent instrument leaves every read of the page saying so, with no date or number it did
// not give; the next answered read shows its value again.
TEST_F(ServiceTabsTest, IdentityReadsOfASilentInstrumentSayNoAnswer) {
    IdentityTab tab(*channels, messages);
    // This button is found by its object name rather than by its text, and findChild() gives null
    // if no child has that name.
    QPushButton* readHardware = tab.findChild<QPushButton*>("readHardware");
    ASSERT_NE(readHardware, nullptr);
    Instrument().SetSilent(true);
    QTest::mouseClick(tab.Button("read"), Qt::LeftButton);
    QTest::mouseClick(tab.Button("Read"), Qt::LeftButton);
    QTest::mouseClick(readHardware, Qt::LeftButton);
    EXPECT_EQ(tab.SerialEdit()->text(), "no answer");
    EXPECT_EQ(tab.ShipDateEdit()->text(), "no answer");
    EXPECT_EQ(tab.HardwareEdit()->text(), "no answer");
    SaveShot(tab, "identity_tab_silent");

    Instrument().SetSilent(false);
    Instrument().OnQuery = [](std::uint8_t code, std::span<const std::uint8_t> p,
                              std::span<std::uint8_t, 8> result) {
        // The answer is 2 at address 10 and 1 at address 11, which the page must join as 2 + 1 *
        // 256 = 258.
        if (code == 126) result[0] = p[0] == 10 ? 2 : p[0] == 11 ? 1 : 0;
        return std::uint8_t{0};
    };
    QTest::mouseClick(readHardware, Qt::LeftButton);
    EXPECT_EQ(tab.HardwareEdit()->text(), "258");
    // No earlier call emptied the sink, so this covers the silent reads too: they report in their
    // fields and give no message.
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(ServiceTabsTest, SerialOutputsTabSendsWhatItsControlsShow) {
    SerialOutputsTab tab(*channels, messages);
    // The casts are not checked at run time, so the group and control names must lead to widgets
    // of just these types.
    auto* board = static_cast<QSpinBox*>(tab.Control("ITEST", "sequencenr"));
    auto* inputs = static_cast<QComboBox*>(tab.Control("ITEST", "input MUX"));
    board->setValue(3);
    inputs->setCurrentText("Temp intern");
    QTest::mouseClick(tab.Control("ITEST", "set input MUX"), Qt::LeftButton);
    EXPECT_THAT(Sent(), ElementsAre(CellBus(98, 134)));

    // "set Default": only "1000 ppm" changes, then the DAC midpoint.
    QTest::mouseClick(tab.Control("femtobooster", "set Default"), Qt::LeftButton);
    // The order and the number of frames are both checked; the input MUX frame is already gone,
    // taken by the previous Sent().
    EXPECT_THAT(Sent(), ElementsAre(CellBus(9, 194), CellBus(9, 197), CellBus(9, 133)));

    auto* typeII = static_cast<QCheckBox*>(tab.Control("BrisanePlus", "TYPE II"));
    QTest::mouseClick(typeII, Qt::LeftButton);
    QTest::mouseClick(tab.Control("BrisanePlus", "Power"), Qt::LeftButton);
    // One frame for two clicks: ticking the box and pressing "Power" together send a single
    // command.
    EXPECT_THAT(Sent(), ElementsAre(CellBus(12, 137)));

    // A module that does not answer, and an address that does not fit a byte.
    Instrument().OnQuery = [](std::uint8_t, std::span<const std::uint8_t>,
                              std::span<std::uint8_t, 8> result) {
        // The query itself succeeds with code 0; it is the eight bytes of 255 that the page must
        // take as no module present.
        std::fill(result.begin(), result.end(), 255);
        return std::uint8_t{0};
    };
    QTest::mouseClick(tab.Control("Minibooster", "Read type"), Qt::LeftButton);
    EXPECT_EQ(tab.Label("Minibooster", "type")->text(), "none detected");
    // Drops the frames of "Read type", so that the empty list expected below speaks for "Send"
    // alone.
    Sent();
    auto* address = static_cast<QLineEdit*>(tab.Control("command", "address"));
    Type(address, "300");
    QTest::mouseClick(tab.Control("command", "Send"), Qt::LeftButton);
    EXPECT_THAT(Errors(),
                ElementsAre("\"address\" 300 is outside 0 to 255 (type a value that fits)"));
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(tab.Label("command", "Response")->text(), "-  -");
    SaveShot(tab, "serial_outputs_tab");
}

TEST_F(ServiceTabsTest, FastScanTabWithoutABoardSendsNothingAndReadsTheHiresBytes) {
    FastScanTab tab(*channels, messages, clock);
    // The buttons are picked by their text, so every button with one of these two captions is
    // clicked.
    for (QPushButton* button : tab.findChildren<QPushButton*>())
        if (button->text() == "DAC_calib" || button->text() == "ADC_calib")
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(tab.ResultLabel("dacGainCode")->text(), "0");

    // Three bytes for X, then three for Y, low byte first: 0x800000 and 0x7FFFFF. The labels must
    // show 000000 and FFFFFF, which is each value with its top bit flipped, so the lowest signed
    // 24-bit number shows as 0 and the highest as 16777215.
    std::deque<std::uint8_t> bytes{0, 0, 128, 255, 255, 127};
    Instrument().OnQuery = [&bytes](std::uint8_t code, std::span<const std::uint8_t>,
                                    std::span<std::uint8_t, 8> result) {
        // Each query with code 200 takes the next byte. Once the queue is empty the result is left
        // untouched and the query still returns 0.
        if (code == 200 && !bytes.empty()) {
            result[0] = bytes.front();
            bytes.pop_front();
        }
        return std::uint8_t{0};
    };
    QTest::mouseClick(tab.findChild<QPushButton*>("readHires"), Qt::LeftButton);
    EXPECT_EQ(tab.ResultLabel("hexX")->text(), "000000");
    EXPECT_EQ(tab.ResultLabel("hexY")->text(), "FFFFFF");
    EXPECT_EQ(tab.findChild<QLineEdit*>("Ch Y")->text(), "16777215");
    SaveShot(tab, "fastscan_tab");
}

TEST_F(ServiceTabsTest, BackplaneGroupRefusesAShortSerialAndWritesAWholeBlock) {
    BackplaneGroup group(*channels, messages);
    group.Today = [] { return platform::EncodeDate(2024, 3, 5); };
    Type(group.Field("SNnr"), "A1234");
    // The loop below puts the button captioned "Write" in one pointer and any other button in the
    // other, so it relies on the group having just one more button, the one that reads.
    QPushButton* write = nullptr;
    QPushButton* read = nullptr;
    for (QPushButton* b : group.findChildren<QPushButton*>())
        (b->text() == "Write" ? write : read) = b;
    QTest::mouseClick(write, Qt::LeftButton);
    // Five characters are one too few. Reading the messages here also empties the sink for the
    // check after the valid write.
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Sent(), IsEmpty());

    Type(group.Field("SNnr"), "A12345");
    Type(group.Field("RevID"), "258");
    QTest::mouseClick(write, Qt::LeftButton);
    const Frames sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // The second frame starts with the last three characters of "A12345" and goes on with day,
    // month and two-digit year of 5 March 2024.
    EXPECT_EQ(sent[1], (HostFrame{'Q', {42, '3', '4', '5', 5, 3, 24, 0, 0}}));
    EXPECT_THAT(Errors(), IsEmpty());

    KeepWrittenBlock(sent);
    // Overwrites the typed value, so that the 258 expected next can come only from the block read
    // back.
    Type(group.Field("RevID"), "0");
    QTest::mouseClick(read, Qt::LeftButton);
    EXPECT_EQ(group.Field("RevID")->text(), "258");
    EXPECT_EQ(group.DateLabel()->text(), "D:M:Y = 5:3:24");
    SaveShot(group, "backplane_group");
}

// A whole-number field of the serial-output page refuses a typed decimal with a tooltip and
// keeps its value: the dropped comma used to address board 5 for "0,5".
TEST_F(ServiceTabsTest, SerialOutputsWholeNumberFieldsRefuseADecimal) {
    SerialOutputsTab tab(*channels, messages);
    struct Case {
        const char* group;
        const char* field;
        const char* typed;
        int held;
        const char* told;
    };
    // The held values differ from 0 and 5, so a field that took "0,5" as 0, or as 05, would show a
    // changed value. Both digits lie within the ranges named, so the range alone would not stop
    // them.
    const Case cases[] = {
        {"ITEST", "sequencenr", "0,5", 3, "sequencenr takes whole numbers: type 0 to 7"},
        {"ICAL", "sequencenr", "0.5", 2, "sequencenr takes whole numbers: type 0 to 7"},
        {"IMUX", "channel", "0,5", 1, "takes whole numbers: type 0 to 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.field + " " + c.typed);
        auto* box = static_cast<QSpinBox*>(tab.Control(c.group, c.field));
        ASSERT_NE(box, nullptr);
        box->setValue(c.held);
        // With the old number selected, the typed text replaces it instead of being added to it.
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        // Tab ends the entry as a user leaving the field would; value and text must both be the
        // held ones afterwards.
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->value(), c.held);
        EXPECT_EQ(box->text(), QString::number(c.held));
        EXPECT_THAT(QToolTip::text().toStdString(), testing::HasSubstr(c.told));
    }
    auto* inputs = static_cast<QComboBox*>(tab.Control("ITEST", "input MUX"));
    inputs->setCurrentText("Temp intern");
    QTest::mouseClick(tab.Control("ITEST", "set input MUX"), Qt::LeftButton);
    // The ITEST board is still 3 from the first case, so the frame is the same one that setting
    // board 3 directly gives.
    EXPECT_THAT(Sent(), ElementsAre(CellBus(98, 134)));
    EXPECT_THAT(Errors(), IsEmpty());
}

// A comma typed into a number field of the pages is its decimal point; in the serial fields it
// is a character.
TEST_F(ServiceTabsTest, TypedCommaIsTheDecimalPointOfEveryNumberField) {
    IdentityTab identity(*channels, messages);
    SerialOutputsTab serial(*channels, messages);
    FastScanTab fastScan(*channels, messages, clock);
    BackplaneGroup backplane(*channels, messages);
    std::vector<QLineEdit*> numbers{identity.HardwareEdit(),
                                    fastScan.findChild<QLineEdit*>("dac-code")};
    // A spin box contains a line edit of its own, which findChildren() also returns. Those take
    // whole numbers only and refuse a comma, so edits whose parent is a spin box are left out.
    for (QLineEdit* edit : serial.findChildren<QLineEdit*>())
        if (qobject_cast<QSpinBox*>(edit->parent()) == nullptr) numbers.push_back(edit);
    for (const char* name : {"Slotnr", "HwID", "Config", "RevID"})
        numbers.push_back(backplane.Field(name));
    // One identity edit, one FastScan edit and four backplane fields leave ten from the
    // serial-output page. Adding or removing a number field there means changing this count.
    ASSERT_EQ(numbers.size(), 16u);
    for (QLineEdit* edit : numbers) {
        SCOPED_TRACE(edit->objectName().toStdString());
        Type(edit, "0,5");
        EXPECT_EQ(edit->text(), "0.5");
    }
    for (QLineEdit* edit : {identity.SerialEdit(), backplane.Field("SNnr")}) {
        Type(edit, "A,1");
        EXPECT_EQ(edit->text(), "A,1");
    }

    // What the instrument keeps is the value typed.
    QPushButton* write = nullptr;
    QPushButton* read = nullptr;
    for (QPushButton* b : backplane.findChildren<QPushButton*>())
        (b->text() == "Write" ? write : read) = b;
    Type(backplane.Field("SNnr"), "A12345");
    // The comma becomes a point, giving 2.5E2. That is the whole number 250, so the field accepts
    // it although it is typed with a decimal and an exponent.
    Type(backplane.Field("RevID"), "2,5E2");
    QTest::mouseClick(write, Qt::LeftButton);
    EXPECT_THAT(Errors(), IsEmpty());
    const Frames sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    KeepWrittenBlock(sent);
    Type(backplane.Field("RevID"), "0");
    QTest::mouseClick(read, Qt::LeftButton);
    EXPECT_EQ(backplane.Field("RevID")->text(), "250");
}

// A bad value in any edit of the identity page or the backplane group is named in a message,
// and nothing reaches the instrument: the channel's record and what the instrument keeps (its
// identity, its parameter blocks) stay byte for byte as they were.
TEST_F(ServiceTabsTest, ABadValueInAnyEditLeavesRecordAndInstrumentAsTheyWere) {
    IdentityTab identity(*channels, messages);
    BackplaneGroup backplane(*channels, messages);
    QPushButton* write = nullptr;
    for (QPushButton* b : backplane.findChildren<QPushButton*>())
        if (b->text() == "Write") write = b;
    ASSERT_NE(write, nullptr);
    Channel().Record().SetIdentity("KXA04");  // a serial of five characters
    const auto image = Channel().Record().Image();
    // A copy with its own bytes, taken before any case runs, so later changes to the record cannot
    // alter what it is compared with.
    const std::vector<std::uint8_t> record(image.begin(), image.end());
    const auto instrumentIdentity = Instrument().Identity();
    const auto parameterBlocks = Instrument().ParameterBlocks();

    // The cases run in order on the same two pages, and entries stay in the fields from one case
    // to the next. Each expects exactly one message, so a case must first repair what an earlier
    // one left wrong.
    const struct {
        const char* what;
        std::function<void()> enter;
        QPushButton* button;
    } cases[] = {
        {"serial of five characters", [] {}, identity.Button("update SN")},
        {"hardware revision not a number", [&] { Type(identity.HardwareEdit(), "2x"); },
         identity.Button("update HW")},
        {"hardware revision above 16 bits", [&] { Type(identity.HardwareEdit(), "65536"); },
         identity.Button("update HW")},
        {"backplane serial too short", [&] { Type(backplane.Field("SNnr"), "A1234"); }, write},
        {"backplane hardware id above a byte",
         [&] {
             // The case before left a short serial, which would be refused as well; a valid one
             // makes the hardware id, one above 255, the only bad value.
             Type(backplane.Field("SNnr"), "A12345");
             Type(backplane.Field("HwID"), "256");
         },
         write},
        {"backplane slot not a number",
         [&] {
             // Puts the hardware id back within a byte so that only the slot is wrong.
             Type(backplane.Field("HwID"), "1");
             Type(backplane.Field("Slotnr"), "x");
         },
         write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.button, nullptr);
        c.enter();
        QTest::mouseClick(c.button, Qt::LeftButton);
        // Reading the messages clears them, so the count belongs to this case alone.
        EXPECT_EQ(Errors().size(), 1u);
        EXPECT_THAT(Sent(), IsEmpty());
        const auto after = Channel().Record().Image();
        // The form of std::equal with both ends also compares the lengths, so a record that grew
        // or shrank fails too.
        EXPECT_TRUE(std::equal(after.begin(), after.end(), record.begin(), record.end()));
        EXPECT_EQ(Instrument().Identity(), instrumentIdentity);
        EXPECT_EQ(Instrument().ParameterBlocks(), parameterBlocks);
    }
}

}  // namespace
