/*
 * Drives a Tkxs_usbport and its slot list against a simulated D2XX library, from the device
 * listing through opening, transfers, line control and reconnecting to destruction. A typical test
 * adds simulated bridges, lists them through the port, selects an entry and opens it. It then
 * compares the port's answers, the settings the bridge ended up with and the log of library calls.
 * The listing has to come before the open, because the selected entry is looked up in the list it
 * fills. The fixture's record carries the device identity, which an open can replace.
 */
#include "instrument/usb_com1.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "platform/errors.h"
#include "tests/instrument/port_test_support.h"

namespace {

using platform::D2xxCall;
using platform::FtStatus;

class UsbCom : public PortTest {
protected:
    // The port is built on first use, so a test can add bridges and fill the record beforehand.
    // After port.reset() another call here would build a new port.
    Tkxs_usbport& Port() {
        if (!port) port = std::make_unique<Tkxs_usbport>(1, record, PortLibraries{d2xx});
        return *port;
    }

    // Lists the bridges and opens the entry at position entry.
    void OpenEntry(std::int32_t entry) {
        // The names are thrown away; the call is needed because it fills the port's own entry
        // list, from which the open picks its device.
        std::vector<SlotListEntry> names;
        Port().EnumerateDevices(names);
        Port().SetSelectedEntry(entry);
        Port().SetOpen(true);
    }

    // Declared before the port and so destroyed after it: the port keeps using this record, as the
    // channel name test shows by changing the identity after the port exists.
    TEnvoptionfile record;
    std::unique_ptr<Tkxs_usbport> port;
};

TEST_F(UsbCom, DeviceListShowsSlotNamesSortedWithTheirEntryPositions) {
    AddBridge("KXA04001");
    AddBridge("KXA04002");
    // Slots are matched on the serial without its first two characters, so "KXA04002" is assigned
    // here as "A04002". Only the names handed out turn into "Chan 3"; the entries keep the serial.
    Port().SlotList().SetSlot(3, "A04002");
    // The leftover entry proves that the listing replaces the caller's vector instead of appending
    // to it.
    std::vector<SlotListEntry> names{{"stale", 9}};
    Port().EnumerateDevices(names);
    EXPECT_EQ(Port().SlotList().Entries(),
              (std::vector<SlotListEntry>{{"A04001", 0}, {"A04002", 1}}));
    EXPECT_EQ(names, (std::vector<SlotListEntry>{{"A04001", 0}, {"Chan 3", 1}}));
}

TEST_F(UsbCom, SlotNamesHaveABlankOnlyBeforeOneDigitSlotsInTheList) {
    Tkxs_slotlist list;
    // The number in each pair is the entry position and must travel with its name through the
    // sort: "A00010" at position 0 ends up fourth, as "Chan10".
    list.Entries() = {{"A00010", 0}, {"A00009", 1}, {"a00001", 2}, {"A00012", 3}, {"B00001", 4}};
    list.SetSlot(9, "A00009");
    list.SetSlot(10, "A00010");
    list.SetSlot(12, "A00012");
    std::vector<SlotListEntry> names;
    list.BuildNames(names);
    // Without regard to case "a00001" sorts before "B00001"; "Chan 9" before "Chan10".
    EXPECT_EQ(names,
              (std::vector<SlotListEntry>{
                  {"a00001", 2}, {"B00001", 4}, {"Chan 9", 1}, {"Chan10", 0}, {"Chan12", 3}}));

    struct Case {
        std::string name;
        std::string expected;
    };
    // A single lookup writes the blank before two-digit slots as well, "Chan 12" where the list
    // has "Chan12". A serial without a slot comes back unchanged.
    const Case cases[] = {{"A00009", "Chan 9"}, {"A00012", "Chan 12"}, {"A00077", "A00077"}};
    for (const Case& c : cases) {
        std::string name = c.name;
        list.SlotNameOf(name);
        EXPECT_EQ(name, c.expected);
    }
}

TEST_F(UsbCom, SlotsAreOneBasedFromOneTo32) {
    Tkxs_slotlist list;
    list.SetSlot(1, "A1");
    list.SetSlot(32, "A32");
    EXPECT_EQ(list.Slot(1), "A1");
    EXPECT_EQ(list.Slot(32), "A32");
    // 0 and 33 lie just outside the range on either side; the read and the write both throw.
    EXPECT_THROW(list.Slot(0), platform::RangeError);
    EXPECT_THROW(list.SetSlot(33, "x"), platform::RangeError);
    list.ClearSlots();
    // A cleared slot reads as an empty string and is not an error.
    EXPECT_EQ(list.Slot(32), "");
}

TEST_F(UsbCom, AtMostThreeEntriesStartingWithNAreDropped) {
    // Four of the five serials have N after the two-character prefix. The limit of three removes
    // N00003, N00004 and N00005, so N00001 stays at position 0.
    for (const char* serial : {"KXN00001", "KXA00002", "KXN00003", "KXN00004", "KXN00005"})
        AddBridge(serial);
    std::vector<SlotListEntry> names;
    Port().EnumerateDevices(names);
    EXPECT_EQ(Port().SlotList().Entries(),
              (std::vector<SlotListEntry>{{"N00001", 0}, {"A00002", 1}}));
}

TEST_F(UsbCom, AFailedCountKeepsTheLastCountAndUnreadableSerialsAreLeftOut) {
    AddBridge("KXA00001");
    AddBridge("KXA00002");
    // With the count failing, this older value of 3 stands although two bridges are attached. The
    // third position has no serial to read, and the list must end with two entries instead of a
    // blank third one.
    UsbPorts().ftdiListing.deviceCount = 3;  // from a listing when three were attached
    d2xx.FailNext("FT_ListDevices", FtStatus::IoError);
    std::vector<SlotListEntry> names;
    Port().EnumerateDevices(names);
    EXPECT_EQ(Port().SlotList().Entries(),
              (std::vector<SlotListEntry>{{"A00001", 0}, {"A00002", 1}}));
    EXPECT_TRUE(messages.Messages().empty());  // the listing switched the report off
}

TEST_F(UsbCom, OpenAppliesTheLinkSettingsInOrder) {
    platform::SimulatedFtdiDevice& bridge = AddBridge("KXA04001");
    int opened = 0;
    Port().OnOpen = [&](Tkxs_usbport& sender) {
        EXPECT_EQ(&sender, port.get());
        ++opened;
    };
    std::vector<SlotListEntry> names;
    Port().EnumerateDevices(names);
    // Drops the calls made by the listing, so the log compared below starts with the open itself.
    d2xx.ClearCalls();
    Port().SetOpen(true);

    // The whole log is compared, so an added, missing or moved call fails the test. The two purges
    // empty the transmit side (2) and then the receive side (1).
    const std::vector<D2xxCall> expected = {
        {"FT_Close", {}, "", FtStatus::InvalidHandle},  // no handle held yet
        {"FT_Open", {0}},
        {"FT_ResetDevice"},
        {"FT_SetTimeouts", {20, 20}},
        {"FT_SetBaudRate", {115200}},
        {"FT_SetDataCharacteristics", {8, 2, 0}},
        {"FT_SetRts"},
        {"FT_SetFlowControl", {0x0100, 0x11, 0x13}},
        {"FT_SetLatencyTimer", {4}},
        {"FT_GetDeviceInfo"},
        {"FT_SetDtr"},
        {"FT_Purge", {2}},
        {"FT_Purge", {1}},
    };
    EXPECT_EQ(d2xx.Calls(), expected);
    EXPECT_TRUE(Port().IsOpen());
    EXPECT_EQ(opened, 1);
    // The abort line is DTR inverted: the open has raised DTR, so the line counts as inactive.
    EXPECT_TRUE(Port().AbortLineInactive());
    EXPECT_EQ(Port().BaudIndex(), 2);
    EXPECT_EQ(Port().VendorId(), 0x0403);
    EXPECT_EQ(Port().ProductId(), 0x6001);
    // The record answers with the serial in two forms: the short one without the first two
    // characters, and the identity text with all of them.
    EXPECT_EQ(record.GetSerialNumber(), "A04001");
    EXPECT_EQ(record.GetText(envoption_layout::kIdentitySerial), "KXA04001");

    // The structure is compared as a whole, so a setting not assigned here must still have its
    // default value on the bridge.
    platform::FtLineSettings line;
    line.baudRate = 115200;
    line.stopBits = platform::kFtStopBits2;
    line.flowControl = platform::kFtFlowRtsCts;
    line.latencyMs = 4;
    line.readTimeoutMs = 20;
    line.writeTimeoutMs = 20;
    line.dtr = true;
    line.rts = true;
    EXPECT_EQ(bridge.Settings(), line);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(UsbCom, CloseLowersDtrRaisesTheEventAndClosesTheBridge) {
    platform::SimulatedFtdiDevice& bridge = AddBridge("KXA04001");
    OpenEntry(0);
    int closed = 0;
    Port().OnClose = [&](Tkxs_usbport&) {
        EXPECT_FALSE(bridge.Settings().dtr);  // the abort line is active before the close
        ++closed;
    };
    d2xx.ClearCalls();
    Port().SetOpen(false);
    // The second close finds the port closed already: it adds no library call and raises no second
    // event.
    Port().SetOpen(false);
    EXPECT_EQ(d2xx.Calls(), (std::vector<D2xxCall>{{"FT_ClrDtr"}, {"FT_Close"}}));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Port().IsOpen());
    EXPECT_FALSE(bridge.IsOpen());
}

TEST_F(UsbCom, FailedOpenLeavesThePortClosedAndTheIdentityAsItWas) {
    AddBridge("KXA04001");
    // A serial different from the bridge's makes it visible if a failed open writes to the record.
    record.SetIdentity("KXB07007");
    d2xx.FailNext("FT_Open", FtStatus::DeviceNotOpened);
    int opened = 0;
    Port().OnOpen = [&](Tkxs_usbport&) { ++opened; };
    OpenEntry(0);
    EXPECT_FALSE(Port().IsOpen());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(record.GetSerialNumber(), "B07007");
    EXPECT_TRUE(messages.Messages().empty());  // the port manager switched the report off

    // No entry at the selected position: nothing is opened.
    Port().SetSelectedEntry(5);
    Port().SetOpen(true);
    EXPECT_FALSE(Port().IsOpen());
}

TEST_F(UsbCom, BridgeThatCannotDescribeItselfKeepsTheRecordIdentity) {
    AddBridge("KXA04001");
    record.SetIdentity("KXB07007");
    // Only the identity query fails. The open still completes, and the serial already in the
    // record stays.
    d2xx.FailNext("FT_GetDeviceInfo", FtStatus::IoError);
    OpenEntry(0);
    EXPECT_TRUE(Port().IsOpen());
    EXPECT_EQ(record.GetSerialNumber(), "B07007");
}

TEST_F(UsbCom, BaudIndexIsAppliedOnlyWhenItChanges) {
    platform::SimulatedFtdiDevice& bridge = AddBridge("KXA04001");
    OpenEntry(0);
    d2xx.ClearCalls();
    // The open has already applied index 2, 115200 baud, so asking for it again must not reach the
    // library.
    Port().SetBaudIndex(2);
    EXPECT_TRUE(d2xx.Calls().empty());
    Port().SetBaudIndex(4);
    EXPECT_EQ(bridge.Settings().baudRate, 260417u);
    // The table does not rise with the index: 3 gives 111607, which is below the 115200 of index
    // 2.
    Port().SetBaudIndex(3);
    EXPECT_EQ(bridge.Settings().baudRate, 111607u);
    // Past the table: the rate stays, is applied again, and the index is kept.
    Port().SetBaudIndex(9);
    EXPECT_EQ(Port().BaudIndex(), 9);
    EXPECT_EQ(d2xx.Calls().back(), (D2xxCall{"FT_SetBaudRate", {111607}}));
    EXPECT_EQ(bridge.Settings().baudRate, 111607u);
}

TEST_F(UsbCom, ByteAndBlockTransfersSucceedOnlyWhenEverythingMoved) {
    platform::SimulatedFtdiDevice& bridge = AddBridge("KXA04001");
    OpenEntry(0);
    EXPECT_TRUE(Port().WriteByte('A'));
    const std::array<std::uint8_t, 3> block{'C', 1, 2};
    EXPECT_TRUE(Port().WriteBlock(3, block));
    EXPECT_EQ(bridge.Received(), (std::vector<std::uint8_t>{'A', 'C', 1, 2}));

    const std::array<std::uint8_t, 3> reply{'c', 0, 'a'};
    bridge.Send(reply);
    EXPECT_FALSE(Port().DataAvailable());  // the bridge's 4 ms latency has not run yet
    clock.Advance(4);
    EXPECT_TRUE(Port().DataAvailable());
    EXPECT_EQ(Port().BytesAvailable(), 3u);
    std::uint8_t byte = 0;
    EXPECT_TRUE(Port().ReadByte(byte));
    EXPECT_EQ(byte, 'c');
    std::array<std::uint8_t, 4> buffer{};
    // Two bytes are there, three are asked for: the read waits its 20 ms and fails.
    const std::uint32_t start = clock.TickCount();
    EXPECT_FALSE(Port().ReadBlock(3, buffer));
    EXPECT_EQ(platform::TicksSince(start, clock.TickCount()), 20u);
    // The two bytes that did arrive are stored although the read as a whole reports failure; the
    // rest of the buffer keeps its zeros.
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{0, 'a', 0, 0}));
    // The failed block read has used up both bytes, so this read finds nothing. The value 0x55
    // shows that the caller's byte is left untouched.
    byte = 0x55;
    EXPECT_FALSE(Port().ReadByte(byte));
    EXPECT_EQ(byte, 0x55);

    // CTS off under RTS/CTS: the write waits its 20 ms and moves nothing.
    bridge.SetCts(false);
    EXPECT_FALSE(Port().WriteByte('X'));
    // The four bytes are the 'A' and the block of three from before; the 'X' never arrived.
    EXPECT_EQ(bridge.Received().size(), 4u);
}

TEST_F(UsbCom, LinesFollowTheAbortLineFlowControlAndCbusRequests) {
    platform::SimulatedFtdiDevice& bridge = AddBridge("KXA04001");
    Port().SetAbortLine(true);  // closed: nothing happens
    // The port is built by the call above, so the empty log also shows that construction makes no
    // library call.
    EXPECT_TRUE(d2xx.Calls().empty());
    OpenEntry(0);
    Port().SetAbortLine(true);
    EXPECT_FALSE(bridge.Settings().dtr);
    EXPECT_FALSE(Port().AbortLineInactive());
    Port().SetAbortLine(false);
    EXPECT_TRUE(bridge.Settings().dtr);

    Port().SetFlowControl(false);
    EXPECT_EQ(bridge.Settings().flowControl, platform::kFtFlowNone);
    Port().SetFlowControl(true);
    EXPECT_EQ(bridge.Settings().flowControl, platform::kFtFlowRtsCts);

    // In CBUS bit-bang mode the upper four mask bits select outputs and the lower four give their
    // levels: 0xFF drives the pins high, 0xF0 drives them low.
    Port().SetCbusPins(true);
    EXPECT_EQ(bridge.Settings().bitMask, 0xFF);
    EXPECT_EQ(bridge.Settings().bitMode, platform::kFtBitModeCbusBitBang);
    Port().SetCbusPins(false);
    EXPECT_EQ(bridge.Settings().bitMask, 0xF0);

    bridge.SetCts(true);
    bridge.SetDsr(false);
    // Both start opposite to the expected result, so a line that is not written fails the test.
    bool cts = false;
    bool dsr = true;
    Port().GetModemLines(cts, dsr);
    EXPECT_TRUE(cts);
    EXPECT_FALSE(dsr);
    EXPECT_TRUE(Port().IsDsrLow());
    bridge.SetDsr(true);
    EXPECT_FALSE(Port().IsDsrLow());
    EXPECT_EQ(Port().GetDriverVersion(), 0u);
}

TEST_F(UsbCom, LinkCheckClosesThePortOfAnUnpluggedBridge) {
    platform::SimulatedFtdiDevice& bridge = AddBridge("KXA04001");
    // True means that no open link was found lost, not that the port is open. That is why the
    // check passes again after it has closed the port.
    EXPECT_TRUE(Port().CheckLink());  // closed
    OpenEntry(0);
    EXPECT_TRUE(Port().CheckLink());
    EXPECT_TRUE(Port().IsOpen());
    int closed = 0;
    Port().OnClose = [&](Tkxs_usbport&) { ++closed; };
    bridge.Unplug();
    EXPECT_FALSE(Port().CheckLink());
    EXPECT_FALSE(Port().IsOpen());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(Port().CheckLink());
}

TEST_F(UsbCom, ReconnectPollReopensAReturningBridge) {
    platform::SimulatedFtdiDevice& bridge = AddBridge("KXA04001");
    OpenEntry(0);
    Port().PollReconnect();
    EXPECT_TRUE(Port().IsOpen());

    bridge.Unplug();
    // The first poll notices the loss and closes the port; the second finds the bridge still away
    // and must leave it closed.
    Port().PollReconnect();
    EXPECT_FALSE(Port().IsOpen());
    Port().PollReconnect();
    EXPECT_FALSE(Port().IsOpen());

    bridge.Replug();
    Port().PollReconnect();
    EXPECT_TRUE(Port().IsOpen());
    EXPECT_TRUE(bridge.IsOpen());
    // The reopened bridge must run at the rate an ordinary open sets, not merely be open.
    EXPECT_EQ(bridge.Settings().baudRate, 115200u);
}

TEST_F(UsbCom, ChannelNameIsTheSlotOfTheRecordSerial) {
    Port().SlotList().SetSlot(12, "A04012");
    record.SetIdentity("KXA04012");
    std::string name;
    Port().GetChannelName(name);
    EXPECT_EQ(name, "Chan 12");
    // No slot holds this serial, so the name falls back to the short serial. The new identity
    // counts at the next call, without a new listing or open.
    record.SetIdentity("KXA04013");
    Port().GetChannelName(name);
    EXPECT_EQ(name, "A04013");
}

TEST_F(UsbCom, DestroyingAnOpenPortClosesTheBridgeWithoutEvents) {
    platform::SimulatedFtdiDevice& bridge = AddBridge("KXA04001");
    OpenEntry(0);
    int closed = 0;
    Port().OnClose = [&](Tkxs_usbport&) { ++closed; };
    // From here on only the bridge and the counter are used, because Port() would build a new
    // port.
    port.reset();
    EXPECT_FALSE(bridge.IsOpen());
    EXPECT_EQ(closed, 0);
}

}  // namespace
