// The slot dialog's rules on two simulated instruments: the channel numbers they store, and
// the slot table the device box names its entries from.

#include "app/slot_assignment.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"
#include "tests/channel/channel_test_support.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Command codes as they appear in the first byte of a query or of a 'B' frame body.
constexpr std::uint8_t kQueryChannelNumber = 3;
constexpr std::uint8_t kSetChannelNumber = 5;
constexpr std::uint8_t kIdentify = 155;

// Sets just the two fields that the position rule looks at; the others keep their defaults.
SlotRow Row(std::string serial, int channelNumber) {
    SlotRow row;
    row.serial = std::move(serial);
    row.channelNumber = channelNumber;
    return row;
}

// Positions run from 1 to 32 and are stored at index position - 1. Numbers 0 and 33 therefore name
// no position, while 32 fills the last entry. Of two rows with number 5, the later one, A2, takes
// it.
TEST(SlotPositionsTest, TheLastRowWithAPositionWins) {
    struct Case {
        const char* name;
        std::vector<SlotRow> rows;
        std::vector<std::pair<int, std::string>> named;  // positions other than "S00000"
    };
    const Case cases[] = {
        {"no rows", {}, {}},
        {"one each", {Row("A1", 1), Row("A2", 2)}, {{1, "A1"}, {2, "A2"}}},
        {"same number", {Row("A1", 5), Row("A2", 5)}, {{5, "A2"}}},
        {"outside 1..32", {Row("A1", 0), Row("A2", 33), Row("A3", 32)}, {{32, "A3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SlotPositions positions = SlotAssignment::PositionsOf(c.rows);
        SlotPositions expected;
        // Positions that a case doesn't name must hold the placeholder serial, so the whole table
        // is compared and a stray entry fails too.
        expected.fill(kNoSlotSerial);
        for (const auto& [p, serial] : c.named) expected[static_cast<std::size_t>(p - 1)] = serial;
        EXPECT_EQ(positions, expected);
    }
}

// Provides two simulated instruments and a dialog whose rows are already built. The instruments
// store the numbers 10 and 11 at first, which differ from the rows' starting numbers 1 and 2, so a
// test can tell a number that was read from a default.
class SlotAssignmentTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        // The stem is used here and not in a constructor, so a derived fixture can still change it
        // beforehand.
        Build(2, serialStem);
        Tkxs_usbport& port = Port();
        std::vector<SlotListEntry> names;
        // The returned names are dropped; the call matters for what it does to the port before the
        // rows are built.
        port.EnumerateDevices(names);
        // Each instrument answers the channel number it stores and firmware 454.
        for (std::size_t i = 0; i < instruments.size(); ++i) {
            stored.push_back(static_cast<std::uint16_t>(10 + i));
            // The handler looks up the stored number at the moment of the query, so a test may
            // assign new numbers after the set-up. It must keep one entry per instrument, as the
            // index isn't checked.
            instruments[i]->OnQuery = [this, i](std::uint8_t code, std::span<const std::uint8_t>,
                                                std::span<std::uint8_t, 8> result) -> std::uint8_t {
                if (code == kQueryChannelNumber) {
                    result[0] = static_cast<std::uint8_t>(stored[i]);
                    // The firmware number goes out low byte first: 454 is 198 + 1 * 256.
                    result[2] = 454 & 0xFF;
                    result[3] = 454 >> 8;
                }
                return 0;
            };
        }
        dialog = std::make_unique<SlotAssignment>(channels->GetChannel(1), clock, messages,
                                                  SlotFile(), true);
        dialog->BuildRows();
    }
    void TearDown() override {
        // The dialog was built on a channel and a clock of the base fixture, so it has to go
        // before they are torn down.
        dialog.reset();
        ChannelTest::TearDown();
    }

    Tkxs_usbport& Port() { return channels->GetChannel(1).Despatcher().Port(); }
    std::filesystem::path SlotFile() { return temp.Path() / kSlotSettingsFileName; }

    // The 'B' frames instrument n received, as {code, byte 1, byte 2, byte 3, byte 4}.
    std::vector<std::vector<std::uint8_t>> Commands(std::size_t n) {
        std::vector<std::vector<std::uint8_t>> found;
        for (const simulator::HostFrame& f : instruments[n]->Frames())
            if (f.lead == 'B') found.push_back(f.body);
        return found;
    }

    std::string serialStem = "KXA0400";
    std::vector<std::uint16_t> stored;
    platform::RecordingMessageSink messages;
    std::unique_ptr<SlotAssignment> dialog;
};

// Instruments whose USB serial has a lower-case "b" third, which their record names with "B".
class LowerBSlotAssignmentTest : public SlotAssignmentTest {
protected:
    // The constructor runs before SetUp, which names the instruments from this stem.
    LowerBSlotAssignmentTest() { serialStem = "KXb0400"; }
};

// Rows and slot table must keep the lower-case "b" of the USB serial. A write that still reaches
// the first instrument after the read shows that the row's serial is matched to the device despite
// the record's "B".
TEST_F(LowerBSlotAssignmentTest, ReadAndWriteReachTheInstruments) {
    stored = {7, 8};
    dialog->ReadAll();
    EXPECT_EQ(dialog->Rows()[0], (SlotRow{"b04001", "454", 7, 1}));
    EXPECT_EQ(dialog->Rows()[1], (SlotRow{"b04002", "454", 8, 2}));
    EXPECT_EQ(Port().SlotList().Slot(7), "b04001");
    dialog->Rows()[0].channelNumber = 4;
    dialog->WriteAll();
    EXPECT_THAT(Commands(0), testing::Contains(ElementsAre(kSetChannelNumber, 4, 0, 0, 0)));
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// Before any read a row shows its list position as channel number and "000" as firmware, not the
// stored 10 and 11.
TEST_F(SlotAssignmentTest, RowsFollowTheDeviceList) {
    ASSERT_EQ(dialog->Rows().size(), 2u);
    EXPECT_EQ(dialog->Rows()[0], (SlotRow{"A04001", "000", 1, 1}));
    EXPECT_EQ(dialog->Rows()[1], (SlotRow{"A04002", "000", 2, 2}));
}

TEST_F(SlotAssignmentTest, ReadTakesTheStoredNumbersAndSavesTheTable) {
    stored = {7, 7};
    dialog->ReadAll();
    EXPECT_EQ(dialog->Rows()[0], (SlotRow{"A04001", "454", 7, 1}));
    EXPECT_EQ(dialog->Rows()[1], (SlotRow{"A04002", "454", 7, 2}));
    EXPECT_FALSE(Port().IsOpen());
    // Both rows name position 7: the later one has it.
    EXPECT_EQ(Port().SlotList().Slot(7), "A04002");
    // The read replaces the position that the row's default number 1 would give.
    EXPECT_EQ(Port().SlotList().Slot(1), kNoSlotSerial);
    const SlotPositions file = ReadSlotPositions(platform::IniFile(SlotFile()));
    EXPECT_EQ(file[6], "A04002");
    EXPECT_EQ(file[0], kNoSlotSerial);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// Each instrument gets its new number first and the identify command after it. The number 255
// still fits the one byte sent, although it lies outside the 32 positions and so names no slot.
TEST_F(SlotAssignmentTest, WriteStoresEachRowsNumberAndTheInstrumentSignals) {
    dialog->Rows()[0].channelNumber = 3;
    dialog->Rows()[1].channelNumber = 255;
    const std::uint32_t start = clock.TickCount();
    dialog->WriteAll();
    EXPECT_THAT(Commands(0), ElementsAre(ElementsAre(kSetChannelNumber, 3, 0, 0, 0),
                                         ElementsAre(kIdentify, 3, 0, 30, 0)));
    EXPECT_THAT(Commands(1), ElementsAre(ElementsAre(kSetChannelNumber, 255, 0, 0, 0),
                                         ElementsAre(kIdentify, 3, 0, 30, 0)));
    // The wait is due once per row, hence twice the constant for two rows, measured on the clock
    // handed to the dialog.
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 2 * SlotAssignment::kWriteWaitMs);
    EXPECT_FALSE(Port().IsOpen());
    EXPECT_EQ(Port().SlotList().Slot(3), "A04001");
}

// 255 is the largest number one byte can carry. WriteAll has to check all rows before it sends
// anything, because here the bad number sits in the second row and the first would otherwise be
// written already.
TEST_F(SlotAssignmentTest, ANumberAboveOneByteIsNotWritten) {
    dialog->Rows()[1].channelNumber = 256;
    EXPECT_THROW(dialog->WriteRow(2), platform::RangeError);
    EXPECT_THROW(dialog->WriteAll(), platform::RangeError);
    // Not even the valid first row was written, and the table is unchanged.
    EXPECT_THAT(Commands(0), IsEmpty());
    EXPECT_THAT(Commands(1), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(SlotFile()));
}

// Byte 1 of the identify frame is 10 here, against 3 after a write. Row numbers count from 1, so
// with two rows the number 3 is out of range and throws.
TEST_F(SlotAssignmentTest, IdentifySignalsLongAndClosesTheDevice) {
    const std::uint32_t start = clock.TickCount();
    dialog->IdentifyRow(2);
    EXPECT_THAT(Commands(0), IsEmpty());
    EXPECT_THAT(Commands(1), ElementsAre(ElementsAre(kIdentify, 10, 0, 30, 0)));
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), SlotAssignment::kIdentifyWaitMs);
    EXPECT_FALSE(Port().IsOpen());
    EXPECT_THROW(dialog->IdentifyRow(3), platform::RangeError);
}

TEST_F(SlotAssignmentTest, SavingReplacesTheSectionButKeepsTheRestOfTheFile) {
    {
        std::ofstream file(SlotFile());
        // Position 40 lies outside 1 to 32, so writing the 32 positions would not overwrite it.
        // Its absence afterwards shows that the old section was removed first.
        file << "[Slotpositions]\nslot[40]=OLD\n[Other]\nkey=kept\n";
    }
    dialog->SaveSlotPositions();
    const platform::IniFile ini(SlotFile());
    EXPECT_FALSE(ini.ValueExists("Slotpositions", "slot[40]"));
    EXPECT_EQ(ini.ReadString("Slotpositions", "slot[2]", ""), "A04002");
    EXPECT_EQ(ini.ReadString("Other", "key", ""), "kept");
}

TEST_F(SlotAssignmentTest, AFileUnreadableAtStartIsLeftAsItIs) {
    {
        std::ofstream file(SlotFile());
        file << "[Slotpositions]\nslot[1]=MINE\n";
    }
    // The final false tells the dialog that the file could not be read at start. Saving then
    // leaves the file untouched, so its MINE isn't replaced by the first row's serial.
    SlotAssignment keep(channels->GetChannel(1), clock, messages, SlotFile(), false);
    keep.BuildRows();
    keep.SaveSlotPositions();
    EXPECT_EQ(platform::IniFile(SlotFile()).ReadString("Slotpositions", "slot[1]", ""), "MINE");
    // The table in memory still follows the rows.
    EXPECT_EQ(Port().SlotList().Slot(1), "A04001");
}

// After the first instrument went away its list position opens the second one: neither the
// read nor the write may take that instrument for the row's.
// An instrument not reached (switched off, or held by another channel) keeps the position
// the table gave it: its row's number is not the one it stores.
TEST_F(SlotAssignmentTest, ReadAllKeepsTheTablesPositionOfAnInstrumentNotReached) {
    // Row 1 still carries its default number 1, while the table has its serial at position 5.
    // After the read, 5 must survive and 1 must stay empty, and the second instrument moves to its
    // stored 7.
    Port().SlotList().SetSlot(5, "A04001");
    instruments[0]->SetSilent(true);
    stored = {10, 7};
    dialog->ReadAll();
    EXPECT_EQ(Port().SlotList().Slot(5), "A04001");
    EXPECT_EQ(Port().SlotList().Slot(1), kNoSlotSerial);
    EXPECT_EQ(Port().SlotList().Slot(7), "A04002");
    const SlotPositions file = ReadSlotPositions(platform::IniFile(SlotFile()));
    EXPECT_EQ(file[4], "A04001");
    EXPECT_EQ(file[0], kNoSlotSerial);
}

// With the first instrument gone, list position 1 leads to the second one. Taking its answer would
// put firmware 454 and number 11 into row 1, and writing to it would overwrite the wrong
// instrument's number. Both calls must therefore do nothing and still leave the port closed.
TEST_F(SlotAssignmentTest, AnInstrumentThatIsGoneLeavesItsRow) {
    instruments[0]->Unplug();
    dialog->ReadRow(1);
    EXPECT_EQ(dialog->Rows()[0], (SlotRow{"A04001", "000", 1, 1}));
    dialog->WriteRow(1);
    EXPECT_THAT(Commands(1), IsEmpty());
    EXPECT_FALSE(Port().IsOpen());
}

}  // namespace
