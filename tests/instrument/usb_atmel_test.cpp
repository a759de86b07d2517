/*
 * Runs the port manager and the HID transport beneath it against simulated HID devices, from
 * listing and opening to exchanges, streaming and unplugging. A test adds its instruments first,
 * then lists them, selects an entry and opens the port, which is created on first use. Exchange
 * writes a frame and reads the answer through that port. The HID library's set-up is program-wide,
 * so the fixture configures it before a port exists and resets it after the port has gone.
 */
#include "instrument/usb_atmel.h"

#include <gmock/gmock.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "hidlib/hid_backend_simulated.h"
#include "hidlib/kx_library.h"
#include "instrument/envoptionfile.h"
#include "instrument/usb_com1.h"
#include "simulator/hid_instrument_adapter.h"
#include "tests/instrument/port_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::FtStatus;

// PortLibraries takes this by address, so it lives as long as the program and outlasts each port.
const KxhidBinding kKxhid = LinkedKxhid();

// The port manager over the HID library on simulated HID devices, each carrying the simulated
// instrument, in virtual time; FTDI bridges as in the other port tests.
class HidPort : public PortTest {
protected:
    HidPort() {
        // The library is handed pointers to the fixture's backend and clock, which as members
        // already exist when this body runs.
        kxhid::ConfigureLibrary(
            kxhid::LibrarySetup{&backend, &hidClock, tableFolder.Path(), std::nullopt});
    }
    ~HidPort() override {
        // The port goes while the library is still configured; the library then lets go of the
        // backend and the clock before these members are destroyed.
        port.reset();
        kxhid::ResetLibrary();
    }

    simulator::HidInstrumentAdapter& AddHidInstrument(const std::string& serial) {
        kxhid::SimulatedHidDevice& device =
            backend.AddInstrument("/dev/hidraw" + std::to_string(adapters.size()), serial);
        // The adapters are held by pointer, so a returned reference stays valid when the vector
        // grows. Its size before the addition numbers the device path: hidraw0, then hidraw1.
        adapters.push_back(std::make_unique<simulator::HidInstrumentAdapter>(device, hidClock));
        return *adapters.back();
    }

    Tkxs_usbport& Port() {
        if (!port) port = std::make_unique<Tkxs_usbport>(1, record, PortLibraries{d2xx, &kKxhid});
        return *port;
    }

    // Lists the devices and opens the entry with this text.
    void OpenEntry(const std::string& text) {
        // Listing fills the slot list that the search goes through, so it has to come first.
        // Entries show the serial without its first two characters: "KXH04001" is found as
        // "H04001". A text that matches nothing leaves the selection as it was, so tests check
        // IsOpen afterwards.
        std::vector<SlotListEntry> names;
        Port().EnumerateDevices(names);
        const auto& entries = Port().SlotList().Entries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].text == text) Port().SetSelectedEntry(static_cast<std::int32_t>(i));
        Port().SetOpen(true);
    }

    Bytes Exchange(Bytes frame, std::uint32_t answerBytes) {
        EXPECT_TRUE(Port().WriteBlock(static_cast<std::uint32_t>(frame.size()), frame));
        // The buffer starts as zeros and has exactly the length asked for, so a failed read shows
        // in the caller's comparison as well.
        Bytes answer(answerBytes);
        EXPECT_TRUE(Port().ReadBlock(answerBytes, answer));
        return answer;
    }

    TempDir tableFolder;
    kxhid::SimulatedHidBackend backend;
    // Built on the backend and therefore declared after it.
    kxhid::SimulatedHidClock hidClock{backend};
    std::vector<std::unique_ptr<simulator::HidInstrumentAdapter>> adapters;
    TEnvoptionfile record;
    std::unique_ptr<Tkxs_usbport> port;
};

TEST_F(HidPort, HidInstrumentsAreListedAfterTheBridgesFrom256On) {
    AddBridge("KXA04001");
    AddHidInstrument("KXH04002");
    AddHidInstrument("KXH04003");
    std::vector<SlotListEntry> names;
    Port().EnumerateDevices(names);
    // Bridges are numbered from 0 and HID instruments from 256, so the two kinds cannot be
    // confused here: the second HID instrument gets 257.
    EXPECT_EQ(Port().SlotList().Entries(),
              (std::vector<SlotListEntry>{{"A04001", 0}, {"H04002", 256}, {"H04003", 257}}));
}

TEST_F(HidPort, AnInstrumentRunsConnectIdentityCommandAndAStreamUntilItIsUnplugged) {
    simulator::HidInstrumentAdapter& instrument = AddHidInstrument("KXH04001");
    // Each record has five bytes, the length that the reads below ask for.
    const Bytes records[] = {
        {'D', 1, 0x10, 0x20, 0x30}, {'D', 2, 0x11, 0x21, 0x31}, {'D', 3, 0x12, 0x22, 0x32}};
    instrument.With([&](simulator::SimulatedInstrument& model) {
        model.SetScanScript({{10, records[0]}, {30, records[1]}, {50, records[2]}});
        model.OnCommand = [](std::uint8_t code, std::span<const std::uint8_t>) {
            // The result becomes the second byte of the answer: command 42 gives 'c', 0 and
            // command 43 gives 'c', 5.
            return code == 42 ? std::uint8_t{0} : std::uint8_t{5};
        };
        return 0;
    });

    OpenEntry("H04001");
    ASSERT_TRUE(Port().IsOpen());
    EXPECT_EQ(Port().TransportKind(), Tkxs_usbport::kTransportHid);
    // The HID library reports device id 1: vendor 0, product 1.
    EXPECT_EQ(Port().VendorId(), 0);
    EXPECT_EQ(Port().ProductId(), 1);
    EXPECT_EQ(record.GetSerialNumber(), "H04001");  // as the record keeps every serial
    EXPECT_TRUE(instrument.With([](simulator::SimulatedInstrument& m) { return m.LineMatches(); }));
    EXPECT_FALSE(
        instrument.With([](simulator::SimulatedInstrument& m) { return m.AbortActive(); }));

    Bytes identityFrame(21, 0);
    identityFrame[0] = 'J';
    Bytes identity(20, 0);
    // The answer carries the full serial in its first 8 bytes and zeros in the other 12, while the
    // record above keeps the shortened one.
    std::copy_n("KXH04001", 8, identity.begin());
    EXPECT_EQ(Exchange(identityFrame, 20), identity);
    EXPECT_EQ(Exchange({'C', 42, 1, 2, 3, 4}, 2), (Bytes{'c', 0}));
    EXPECT_EQ(Exchange({'C', 43, 1, 2, 3, 4}, 2), (Bytes{'c', 5}));

    // One 'R' frame starts the stream. The second record is then read without another request.
    EXPECT_EQ(Exchange({'R', 0, 0}, 5), records[0]);
    Bytes next(5);
    EXPECT_TRUE(Port().ReadBlock(5, next));
    EXPECT_EQ(next, records[1]);

    instrument.Unplug();
    // The loss shows at each level in turn: the transport's status, the link check, the closed
    // port and at last the empty list.
    EXPECT_EQ(Port().Transport().GetModemStatus(), FtStatus::DeviceNotFound);
    EXPECT_FALSE(Port().CheckLink());
    EXPECT_FALSE(Port().IsOpen());
    std::vector<SlotListEntry> names;
    Port().EnumerateDevices(names);
    EXPECT_TRUE(Port().SlotList().Entries().empty());
}

TEST_F(HidPort, PurgesResetTheDeviceAnswerNotSupportedAndTheLinkWorksOn) {
    AddHidInstrument("KXH04001");
    OpenEntry("H04001");
    ASSERT_TRUE(Port().IsOpen());
    EXPECT_EQ(Port().Transport().PurgeTx(), FtStatus::NotSupported);
    EXPECT_EQ(Port().Transport().PurgeRx(), FtStatus::NotSupported);
    // A refused purge must not cost the connection, so a plain exchange has to work right after
    // it.
    EXPECT_EQ(Exchange({'A'}, 1), (Bytes{'a'}));
}

TEST_F(HidPort, WhatAnHidInstrumentCannotDoAnswersNotSupported) {
    AddHidInstrument("KXH04001");
    TUSBatmel hid(kKxhid);
    // The serial belongs to a device that is present, so the refusal concerns the way of opening.
    // By index the transport counts its own devices from 0, without the port list's 256; with one
    // device, index 1 is out of range.
    EXPECT_EQ(hid.OpenBySerial("KXH04001"), FtStatus::NotSupported);
    EXPECT_EQ(hid.OpenByIndex(1), FtStatus::InvalidArgs);
    ASSERT_EQ(hid.OpenByIndex(0), FtStatus::Ok);
    // Starts at 99 so that the 0 below is known to have been written by the call.
    std::uint32_t version = 99;
    EXPECT_EQ(hid.GetDriverVersion(version), FtStatus::Ok);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(hid.SetCbusLines(true), FtStatus::NotSupported);
    EXPECT_EQ(hid.SetChars(), FtStatus::NotSupported);
    EXPECT_EQ(hid.SetBreak(true), FtStatus::NotSupported);
    EXPECT_EQ(hid.SetBitMode(true), FtStatus::NotSupported);
    std::uint32_t size = 0;
    EXPECT_EQ(hid.EEUserAreaSize(size), FtStatus::NotSupported);
    // A transfer larger than its buffer moves nothing.
    std::array<std::uint8_t, 4> small{};
    // Five bytes are asked for with room for four. The count of 0 alone does not tell why, so the
    // status is checked too.
    EXPECT_EQ(hid.Read(5, small, 4), 0u);
    EXPECT_EQ(hid.LastTransferStatus(), FtStatus::InvalidParameter);
    EXPECT_EQ(hid.Close(), FtStatus::Ok);
}

// The instrument is present and listed, yet with no bridge beside it the poll leaves the port
// closed.
TEST_F(HidPort, ReconnectPollingCountsBridgesOnly) {
    AddHidInstrument("KXH04001");
    std::vector<SlotListEntry> names;
    Port().EnumerateDevices(names);
    Port().PollReconnect();
    EXPECT_FALSE(Port().IsOpen());
}

}  // namespace
