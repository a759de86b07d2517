#include "app/ui/slot_assign_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/slot_assignment.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "instrument/comdespatcher.h"
#include "instrument/link_host.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"
#include "tests/support/channel_program_state.h"
#include "tests/support/return_in_fields.h"
#include "tests/support/temp_dir.h"

namespace {

// Two attached bridges whose instruments do not answer: the dialog's wiring to its rules is
// under test here; the exchanges are tested with the rules on the simulated instrument.
class SlotAssignDialogTest : public ::testing::Test {
protected:
    SlotAssignDialogTest() {
        UsbPorts().Reset();
        InstallParameterSetFactories(ProgramParameterFramework());
        ProgramDataHandlingOptions().Load(temp.Path());
        for (const char* serial : {"KXA04001", "KXA04002"}) {
            platform::SimulatedFtdiInfo info;
            info.serialNumber = serial;
            devices.push_back(&d2xx.AddDevice(info));
        }
        channels = std::make_unique<Tchannels>(ChannelServices{clock, PortLibraries{d2xx}, host,
                                                               ProgramParameterFramework(),
                                                               ProgramChoiceLists(), temp.Path()});
        std::vector<SlotListEntry> names;
        Port().EnumerateDevices(names);
        rules = std::make_unique<SlotAssignment>(channels->GetChannel(1), clock, messages,
                                                 temp.Path() / kSlotSettingsFileName, true);
    }
    ~SlotAssignDialogTest() override {
        rules.reset();
        channels.reset();
        ResetChannelProgramState();
    }

    Tkxs_usbport& Port() { return channels->GetChannel(1).Despatcher().Port(); }
    // Whether the bytes the host wrote to device d contain the 'B' frame of the five bytes.
    bool SentCommand(std::size_t d, std::vector<std::uint8_t> command) {
        const std::vector<std::uint8_t>& bytes = devices[d]->Received();
        std::vector<std::uint8_t> frame{'B'};
        frame.insert(frame.end(), command.begin(), command.end());
        return std::search(bytes.begin(), bytes.end(), frame.begin(), frame.end()) != bytes.end();
    }

    TempDir temp;
    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    std::vector<platform::SimulatedFtdiDevice*> devices;
    NullLinkHost host;
    std::unique_ptr<Tchannels> channels;
    platform::RecordingMessageSink messages;
    std::unique_ptr<SlotAssignment> rules;
};

TEST_F(SlotAssignDialogTest, ShowsOneRowPerInstrumentAndReadsAtOnce) {
    TslotassignForm dialog(*rules, messages);
    ASSERT_EQ(dialog.Rows().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Tslotpanel* row = dialog.Rows()[static_cast<std::size_t>(i)];
        EXPECT_EQ(row->height(), Tslotpanel::kHeight);
        EXPECT_EQ(row->IdentifyButton()->text(), "Identify");
        EXPECT_EQ(row->SerialLabel()->text(), i == 0 ? "A04001" : "A04002");
        // Nobody answered the read: the row keeps its first values.
        EXPECT_EQ(row->FirmwareLabel()->text(), "000");
        EXPECT_EQ(row->ChannelNumber()->value(), i + 1);
    }
    // The read saved the table; the rows' first numbers are not what the instruments store,
    // so it gives them no position.
    const SlotPositions saved =
        ReadSlotPositions(platform::IniFile(temp.Path() / kSlotSettingsFileName));
    EXPECT_EQ(saved[0], kNoSlotSerial);
    EXPECT_EQ(saved[1], kNoSlotSerial);

    dialog.resize(420, 200);
    const QPixmap shot = dialog.grab();
    EXPECT_FALSE(shot.isNull());
    // For looking at the dialog by hand: KELVO_SCREENSHOT_SLOTS names the PNG to write.
    if (const char* path = std::getenv("KELVO_SCREENSHOT_SLOTS"))
        shot.save(QString::fromUtf8(path));
}

TEST_F(SlotAssignDialogTest, WriteTakesTheUpDownsAndRefusesANumberAboveOneByte) {
    TslotassignForm dialog(*rules, messages);
    dialog.Rows()[0]->ChannelNumber()->setValue(9);
    dialog.WriteButton()->click();
    EXPECT_TRUE(SentCommand(0, {5, 9, 0, 0, 0}));
    EXPECT_TRUE(SentCommand(1, {5, 2, 0, 0, 0}));
    EXPECT_EQ(Port().SlotList().Slot(9), "A04001");

    devices[0]->ClearReceived();
    dialog.Rows()[1]->ChannelNumber()->setValue(300);
    dialog.WriteButton()->click();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Range check error");
    EXPECT_FALSE(SentCommand(0, {5, 9, 0, 0, 0}));
    // The number stays as the user set it.
    EXPECT_EQ(dialog.Rows()[1]->ChannelNumber()->value(), 300);
}

TEST_F(SlotAssignDialogTest, IdentifyOfARowReachesOnlyItsInstrument) {
    TslotassignForm dialog(*rules, messages);
    devices[0]->ClearReceived();
    devices[1]->ClearReceived();
    dialog.Rows()[1]->IdentifyButton()->click();
    EXPECT_TRUE(devices[0]->Received().empty());
    EXPECT_TRUE(SentCommand(1, {155, 10, 0, 30, 0}));
    dialog.show();
    dialog.CloseButton()->click();
    EXPECT_FALSE(dialog.isVisible());
}

// Return in a row's channel number drives no instrument: "Identify" of the first row used to be
// the dialog's default button, so Return made that instrument blink.
TEST_F(SlotAssignDialogTest, ReturnInEveryFieldSendsNothing) {
    TslotassignForm dialog(*rules, messages);
    devices[0]->ClearReceived();
    devices[1]->ClearReceived();
    const std::vector<std::string> pressed = return_in_fields::PressReturnInEveryField(dialog);
    EXPECT_EQ(pressed.size(), 2u);  // one channel number per row
    EXPECT_TRUE(devices[0]->Received().empty());
    EXPECT_TRUE(devices[1]->Received().empty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
