/*
 * Checks TUSBdrv, the layer that turns port operations into D2XX calls, together with the listing
 * functions and the error report, against a simulated library. A table runs its operations twice,
 * once succeeding and once with the first library call failing, and compares the call log, the
 * returned status and the messages. Separate tests cover opening, transfers, device texts, modem
 * lines, closing and EEPROM reads. Link settings, the last modem status, the listing results and
 * the report switch live in the shared state behind UsbPorts(), so a test must set what it depends
 * on before the call. Opening leaves entries in the call log too, which is why the log is cleared
 * before an operation is judged.
 */
#include "instrument/usb_drv1.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/instrument/port_test_support.h"

namespace {

using platform::D2xxCall;
using platform::FtStatus;

class UsbDrv : public PortTest {
protected:
    // The bridge is added first and so takes index 0, which Open() relies on. Bridges that a test
    // adds later start at index 1.
    UsbDrv() : bridge(AddBridge("KXA04001")), port(d2xx) {}

    // An open port, the call log cleared.
    void Open() {
        ASSERT_EQ(port.OpenByIndex(0), FtStatus::Ok);
        d2xx.ClearCalls();
    }

    // Used where the port may be closed already, as after the table's own Close case. A second
    // FT_Close would then show an invalid handle message, so the report is off during the call,
    // the status is dropped and the switch gets its previous value back.
    void CloseQuietly() {
        const bool report = UsbPorts().errorReport;
        UsbPorts().errorReport = false;
        static_cast<void>(port.Close());
        UsbPorts().errorReport = report;
    }

    platform::SimulatedFtdiDevice& bridge;
    TUSBdrv port;
};

// One operation of the port interface: what it asks of the library, and what it reports and
// returns when that call fails with an I/O error.
struct OperationCase {
    const char* name;
    // Returns the status to be compared. Operations that return a byte count are wrapped so that
    // they deliver a status as well.
    std::function<FtStatus(TUSBdrv&)> run;
    std::vector<D2xxCall> calls;  // on success; the first one is made to fail
    const char* reportTag;        // nullptr: the failure is not reported
    // The injected error is expected back unless a case says otherwise, as SetFlowControl and
    // BytesAvailable do because their result does not carry that status.
    FtStatus failedResult = FtStatus::IoError;
};

std::vector<OperationCase> OperationCases() {
    // Static because the Write case uses it without capturing it, and runs after this function has
    // returned.
    static std::array<std::uint8_t, 8> block{1, 2, 3, 4, 5, 6, 7, 8};
    // Turns a transfer, whose own result is a byte count, into an operation returning the status
    // of that transfer. The callable is captured by value because the returned lambda outlives
    // this parameter.
    auto transfer = [](std::function<void(TUSBdrv&)> run) {
        return [run](TUSBdrv& port) {
            run(port);
            return port.LastTransferStatus();
        };
    };
    return {
        {"SetBreak on",
         [](TUSBdrv& p) { return p.SetBreak(true); },
         {{"FT_SetBreakOn", {}}},
         nullptr},
        {"SetBreak off",
         [](TUSBdrv& p) { return p.SetBreak(false); },
         {{"FT_SetBreakOff", {}}},
         nullptr},
        {"SetCbusLines high",
         [](TUSBdrv& p) { return p.SetCbusLines(true); },
         {{"FT_SetBitMode", {0xFF, 0x20}}},
         "Set_USB_Device_Bbangmode"},
        {"SetCbusLines low",
         [](TUSBdrv& p) { return p.SetCbusLines(false); },
         {{"FT_SetBitMode", {0xF0, 0x20}}},
         "Set_USB_Device_Bbangmode"},
        {"WriteBuffer",
         transfer([](TUSBdrv& p) { p.WriteBuffer(3); }),
         {{"FT_Write", {3, 3}}},
         "FT_Write"},
        {"ReadBuffer",
         transfer([](TUSBdrv& p) { p.ReadBuffer(2); }),
         {{"FT_Read", {2, 0}}},
         "FT_Read"},
        {"ResetDevice",
         [](TUSBdrv& p) { return p.ResetDevice(); },
         {{"FT_ResetDevice", {}}},
         "FT_ResetDevice"},
        {"PurgeTx", [](TUSBdrv& p) { return p.PurgeTx(); }, {{"FT_Purge", {2}}}, "FT_Purge TX"},
        {"PurgeRx", [](TUSBdrv& p) { return p.PurgeRx(); }, {{"FT_Purge", {1}}}, "FT_Purge RX"},
        {"SetRts", [](TUSBdrv& p) { return p.SetRts(); }, {{"FT_SetRts", {}}}, "FT_SetRTS"},
        {"ClrRts", [](TUSBdrv& p) { return p.ClrRts(); }, {{"FT_ClrRts", {}}}, "FT_ClrRTS"},
        {"SetDtr", [](TUSBdrv& p) { return p.SetDtr(); }, {{"FT_SetDtr", {}}}, "FT_SetDTR"},
        {"ClrDtr", [](TUSBdrv& p) { return p.ClrDtr(); }, {{"FT_ClrDtr", {}}}, "FT_ClrDTR"},
        {"SetBaudRate",
         [](TUSBdrv& p) { return p.SetBaudRate(); },
         {{"FT_SetBaudRate", {115200}}},
         "FT_SetBaudRate"},
        {"SetDataCharacteristics",
         [](TUSBdrv& p) { return p.SetDataCharacteristics(); },
         {{"FT_SetDataCharacteristics", {8, 2, 0}}},
         "FT_SetDataCharacteristics"},
        // The latency call's status is the result, so a failing flow-control call is only
        // reported.
        {"SetFlowControl",
         [](TUSBdrv& p) { return p.SetFlowControl(); },
         {{"FT_SetFlowControl", {0x0100, 0x11, 0x13}}, {"FT_SetLatencyTimer", {4}}},
         "FT_SetFlowControl",
         FtStatus::Ok},
        {"GetModemStatus",
         [](TUSBdrv& p) { return p.GetModemStatus(); },
         {{"FT_GetModemStatus", {}}},
         "FT_GetModemStatus"},
        {"SetChars",
         [](TUSBdrv& p) { return p.SetChars(); },
         {{"FT_SetChars", {0x45, 1, 0x3F, 0}}},
         "FT_SetChars"},
        {"SetTimeouts",
         [](TUSBdrv& p) { return p.SetTimeouts(20, 30); },
         {{"FT_SetTimeouts", {20, 30}}},
         "FT_SetTimeouts"},
        {"GetQueueStatus",
         [](TUSBdrv& p) { return p.GetQueueStatus(); },
         {{"FT_GetQueueStatus", {}}},
         "FT_GetQueueStatus"},
        {"SetBitMode on",
         [](TUSBdrv& p) { return p.SetBitMode(true); },
         {{"FT_SetBitMode", {0xFF, 1}}},
         "Set_USB_Device_Bbangmode"},
        {"SetBitMode off",
         [](TUSBdrv& p) { return p.SetBitMode(false); },
         {{"FT_SetBitMode", {0xFF, 0}}},
         "Set_USB_Device_Bbangmode"},
        {"GetDeviceInfo",
         [](TUSBdrv& p) {
             // The values read are dropped; the table looks only at the status, the calls and the
             // report. The test of the device info texts checks the values.
             std::uint32_t type = 0;
             std::uint32_t id = 0;
             std::string serial;
             std::string description;
             return p.GetDeviceInfo(0, type, id, serial, description);
         },
         {{"FT_GetDeviceInfo", {}}},
         nullptr},
        {"EEUserAreaSize",
         [](TUSBdrv& p) {
             std::uint32_t size = 0;
             return p.EEUserAreaSize(size);
         },
         {{"FT_EE_UASize", {}}},
         nullptr},
        {"EEReadText",
         [](TUSBdrv& p) {
             // The library call carries 16000, while the text handed back ends at 1024 bytes, as
             // the EEPROM test shows.
             std::string text;
             return p.EEReadText(text);
         },
         {{"FT_EE_Read", {16000}}},
         nullptr},
        {"GetCtsDsr",
         [](TUSBdrv& p) {
             // This goes through the same library call as GetModemStatus, so a failure appears
             // under that call's tag.
             bool cts = false;
             bool dsr = false;
             return p.GetCtsDsr(cts, dsr);
         },
         {{"FT_GetModemStatus", {}}},
         "FT_GetModemStatus"},
        {"BytesAvailable",
         [](TUSBdrv& p) {
             // A count is all this operation returns, so the check sits inside the lambda. It
             // holds in both runs: the queue is empty in the first, and a failed query also
             // answers 0. Ok is therefore the expected result even when the call fails.
             EXPECT_EQ(p.BytesAvailable(), 0u);
             return FtStatus::Ok;
         },
         {{"FT_GetQueueStatus", {}}},
         "FT_GetQueueStatus",
         FtStatus::Ok},
        {"Read",
         transfer([](TUSBdrv& p) {
             // The bridge has sent nothing, so the successful run moves no bytes and still ends
             // with Ok: a short read is not an error at this level.
             std::array<std::uint8_t, 8> buffer{};
             // The first argument sets the amount: the library is asked for 4 bytes, and the 99
             // does not show up in the call.
             p.Read(4, buffer, 99);
         }),
         {{"FT_Read", {4, 0}}},
         "FT_Read"},
        {"Write",
         transfer([](TUSBdrv& p) { p.Write(5, block, 99); }),
         {{"FT_Write", {5, 5}}},
         "FT_Write"},
        {"Close", [](TUSBdrv& p) { return p.Close(); }, {{"FT_Close", {}}}, "FT_Close"},
    };
}

TEST_F(UsbDrv, EveryOperationMakesItsCallAndReportsItsFailureUnderItsTag) {
    // These values reappear as arguments in the table. For FT_SetChars, 'E' is 0x45 with its flag
    // 1, and '?' is 0x3F with its flag 0, since only the event character is enabled here.
    UsbPortSettings& settings = UsbPorts();
    settings.baudRate = 115200;
    settings.wordLength = 8;
    settings.stopBits = 2;
    settings.flowControl = 0x0100;
    settings.eventChar = 'E';
    settings.eventCharEnabled = true;
    settings.errorChar = '?';
    for (const OperationCase& c : OperationCases()) {
        SCOPED_TRACE(c.name);
        settings.errorReport = false;
        // Each run gets a freshly opened port, because the run before ended with a close. Opening
        // also clears the log, so the comparison sees only the operation's own calls.
        Open();
        std::vector<D2xxCall> expected = c.calls;
        // Each call of the successful run must be logged with status Ok, whatever the table entry
        // carries.
        for (D2xxCall& call : expected) call.status = FtStatus::Ok;
        EXPECT_EQ(c.run(port), FtStatus::Ok);
        EXPECT_EQ(d2xx.Calls(), expected);
        CloseQuietly();

        // With the report on, the same operation with its library call failing.
        Open();
        settings.errorReport = true;
        messages.Clear();
        // Armed after the open, so that the failure hits the operation itself. Only the first call
        // of a case fails: for SetFlowControl the latency call after it still succeeds, which
        // gives the expected Ok.
        d2xx.FailNext(c.calls.front().function, FtStatus::IoError);
        EXPECT_EQ(c.run(port), c.failedResult);
        // A case with a tag must produce exactly one message, for example "FT_Write - General IO
        // Error...". A case without a tag must stay silent although the report is on.
        const std::vector<std::string> reported =
            c.reportTag == nullptr
                ? std::vector<std::string>{}
                : std::vector<std::string>{std::string(c.reportTag) + " - General IO Error..."};
        EXPECT_EQ(MessageTexts(), reported);
        CloseQuietly();
    }
}

TEST_F(UsbDrv, SetFlowControlReturnsTheLatencyCallWhichIsNeverReported) {
    Open();
    d2xx.FailNext("FT_SetLatencyTimer", FtStatus::IoError);
    // The counterpart of the table's SetFlowControl case: there the first call fails and the
    // result is Ok, here the second one fails and its status is returned.
    EXPECT_EQ(port.SetFlowControl(), FtStatus::IoError);
    EXPECT_TRUE(messages.Messages().empty());
    // The flow control had been applied before the latency call failed, and it is not undone.
    EXPECT_EQ(bridge.Settings().flowControl, UsbPorts().flowControl);
}

TEST_F(UsbDrv, GetDriverVersionHasNoLibraryCallAndAnswersNotSupported) {
    Open();
    // Starting from 7 shows that the version is set to 0 even though the operation is refused.
    std::uint32_t version = 7;
    EXPECT_EQ(port.GetDriverVersion(version), FtStatus::NotSupported);
    EXPECT_EQ(version, 0u);
    EXPECT_TRUE(d2xx.Calls().empty());
}

TEST_F(UsbDrv, OpenOperationsPassIndexSerialOrDescription) {
    AddBridge("KXA04002");
    EXPECT_EQ(port.OpenByIndex(1), FtStatus::Ok);
    EXPECT_EQ(port.Close(), FtStatus::Ok);
    EXPECT_EQ(port.OpenBySerial("KXA04002"), FtStatus::Ok);
    EXPECT_EQ(port.Close(), FtStatus::Ok);
    EXPECT_EQ(port.OpenByDescription("USB <-> Serial"), FtStatus::Ok);
    EXPECT_EQ(port.Close(), FtStatus::Ok);
    // The number passed to FT_OpenEx tells the library how to read the text: 1 for a serial
    // number, 2 for a description.
    const std::vector<D2xxCall> expected = {
        {"FT_Open", {1}},
        {"FT_Close", {}},
        {"FT_OpenEx", {1}, "KXA04002"},
        {"FT_Close", {}},
        {"FT_OpenEx", {2}, "USB <-> Serial"},
        {"FT_Close", {}},
    };
    EXPECT_EQ(d2xx.Calls(), expected);
}

TEST_F(UsbDrv, OpenBySerialUsesAtMost49Characters) {
    const std::string serial49(49, 'S');
    AddBridge(serial49);
    // The name has 53 characters and the bridge is known by the first 49, so the open succeeds
    // only if the tail is cut off.
    EXPECT_EQ(port.OpenBySerial(serial49 + "TAIL"), FtStatus::Ok);
    // An assertion that ends the test, because the next line reads the first element.
    ASSERT_EQ(d2xx.Calls().size(), 1u);
    EXPECT_EQ(d2xx.Calls()[0].text, serial49);
}

TEST_F(UsbDrv, ReportNamesTheStatusAfterTheTag) {
    struct Case {
        FtStatus status;
        const char* text;
    };
    // The texts are compared to the letter, uneven endings included: four dots after "Not Found",
    // a blank before the dots of "Invalid Parameter" and no dots after "not supported".
    const Case cases[] = {
        {FtStatus::InvalidHandle, "FT_Open - Invalid Handle..."},
        {FtStatus::DeviceNotFound, "FT_Open - Device Not Found...."},
        {FtStatus::DeviceNotOpened, "FT_Open - Device Not Opened..."},
        {FtStatus::IoError, "FT_Open - General IO Error..."},
        {FtStatus::InsufficientResources, "FT_Open - Insufficient Resources..."},
        {FtStatus::InvalidParameter, "FT_Open - Invalid Parameter ..."},
        {FtStatus::NotSupported, "FT_Open - not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.Clear();
        ReportError("FT_Open", c.status);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0],
                  (platform::Message{platform::MessageKind::Error, c.text}));
    }
    messages.Clear();
    // Silence has two separate causes: an Ok status while the report is on, and a real error while
    // it is off.
    ReportError("FT_Open", FtStatus::Ok);
    UsbPorts().errorReport = false;
    ReportError("FT_Open", FtStatus::IoError);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(UsbDrv, OpenByIndexPastTheListShowsDeviceNotFoundWhileTheReportIsOn) {
    // The fixture's bridge is the only one, at index 0, so 1 is the first index past the list.
    EXPECT_EQ(port.OpenByIndex(1), FtStatus::DeviceNotFound);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"FT_Open - Device Not Found...."});
}

TEST_F(UsbDrv, TransferOfZeroBytesPassesZeroToTheLibrary) {
    Open();
    // A count of zero is not filtered out beforehand: both calls reach the library, while its
    // write log stays empty.
    EXPECT_EQ(port.WriteBuffer(0), 0u);
    EXPECT_EQ(port.ReadBuffer(0), 0u);
    EXPECT_EQ(port.LastTransferStatus(), FtStatus::Ok);
    const std::vector<D2xxCall> expected = {{"FT_Write", {0, 0}}, {"FT_Read", {0, 0}}};
    EXPECT_EQ(d2xx.Calls(), expected);
    EXPECT_TRUE(d2xx.WriteLog().empty());
}

TEST_F(UsbDrv, CountLargerThanTheBufferMovesNothing) {
    Open();
    std::array<std::uint8_t, 4> buffer{};
    // The count is checked against the real size of the buffer: 5 does not fit into 4 bytes. The
    // transfer is refused as a whole, not shortened to what would fit.
    EXPECT_EQ(port.Write(5, buffer, 5), 0u);
    EXPECT_EQ(port.LastTransferStatus(), FtStatus::InvalidParameter);
    // The port's own buffer has the same rule, and one byte more than its capacity is refused.
    EXPECT_EQ(port.ReadBuffer(IUsbPort::kBufferBytes + 1), 0u);
    EXPECT_EQ(port.LastTransferStatus(), FtStatus::InvalidParameter);
    EXPECT_TRUE(bridge.Received().empty());
}

TEST_F(UsbDrv, TransfersMoveTheBytes) {
    Open();
    // WriteBuffer takes its bytes from the port's own buffer, so they have to be stored there
    // before the call.
    port.WriteBufferData()[0] = 0x41;
    port.WriteBufferData()[1] = 0x42;
    EXPECT_EQ(port.WriteBuffer(2), 2u);
    EXPECT_EQ(bridge.Received(), (std::vector<std::uint8_t>{0x41, 0x42}));

    ASSERT_EQ(port.SetTimeouts(20, 20), FtStatus::Ok);
    const std::array<std::uint8_t, 3> reply{7, 8, 9};
    bridge.Send(reply);
    EXPECT_EQ(port.BytesAvailable(), 0u);  // still in the bridge: a part-filled transfer
    // This fixture opens without setting a latency, so 16 ms have to pass here; a Tkxs_usbport
    // sets the timer to 4 ms when it opens.
    clock.Advance(16);                     // the bridge's latency timer
    EXPECT_EQ(port.BytesAvailable(), 3u);
    // Reads continue where the last one stopped: this takes the 7 into the port's own buffer, and
    // the next takes 8 and 9 into the caller's, whose tail stays zero.
    EXPECT_EQ(port.ReadBuffer(1), 1u);
    EXPECT_EQ(port.ReadBufferData()[0], 7);
    std::array<std::uint8_t, 4> rest{};
    EXPECT_EQ(port.Read(2, rest, 4), 2u);
    EXPECT_EQ(rest, (std::array<std::uint8_t, 4>{8, 9, 0, 0}));
}

TEST_F(UsbDrv, DeviceInfoTextsEndAtTheFirstNulOrFillTheirField) {
    struct Case {
        std::string serial;
        std::string description;
        std::string expectedSerial;
        std::string expectedDescription;
    };
    const std::string long70(70, 'd');
    // The fields hold 16 and 64 characters. The second case fills both exactly, the third has 19
    // and 70 and is cut to fit, and the empty one must still replace the "old" texts.
    const Case cases[] = {
        {"KXA04001", "Potentiostat", "KXA04001", "Potentiostat"},
        {"0123456789ABCDEF", long70.substr(0, 64), "0123456789ABCDEF", long70.substr(0, 64)},
        {"0123456789ABCDEFXYZ", long70, "0123456789ABCDEF", long70.substr(0, 64)},
        {"", "", "", ""},
    };
    // Index 0 belongs to the fixture's bridge, so the devices added in the loop start at 1 and go
    // up by one per case.
    std::uint32_t index = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        platform::SimulatedFtdiInfo info;
        info.serialNumber = c.serial;
        info.description = c.description;
        info.deviceType = platform::kFtDevice232R;
        info.deviceId = 0x04036015;
        d2xx.AddDevice(info);
        TUSBdrv other(d2xx);
        ASSERT_EQ(other.OpenByIndex(index++), FtStatus::Ok);
        std::uint32_t type = 0;
        std::uint32_t id = 0;
        std::string serial = "old";
        std::string description = "old";
        EXPECT_EQ(other.GetDeviceInfo(0, type, id, serial, description), FtStatus::Ok);
        EXPECT_EQ(type, platform::kFtDevice232R);
        EXPECT_EQ(id, 0x04036015u);
        EXPECT_EQ(serial, c.expectedSerial);
        EXPECT_EQ(description, c.expectedDescription);
    }
}

TEST_F(UsbDrv, CtsAndDsrComeFromTheLastModemStatusAlsoWhenTheReadFails) {
    Open();
    bridge.SetCts(true);
    bridge.SetDsr(true);
    bool cts = false;
    bool dsr = false;
    EXPECT_EQ(port.GetCtsDsr(cts, dsr), FtStatus::Ok);
    EXPECT_TRUE(cts);
    EXPECT_TRUE(dsr);
    // The status word is kept in the shared state, and the two answers are taken from it.
    EXPECT_EQ(UsbPorts().modemStatus, platform::kFtModemCts | platform::kFtModemDsr);

    // DSR really goes low, but the failing read brings no new status. The stored one still has
    // both bits set, so both answers stay true until the next successful read.
    bridge.SetDsr(false);
    d2xx.FailNext("FT_GetModemStatus", FtStatus::IoError);
    EXPECT_EQ(port.GetCtsDsr(cts, dsr), FtStatus::IoError);
    EXPECT_TRUE(cts);
    EXPECT_TRUE(dsr);

    EXPECT_EQ(port.GetCtsDsr(cts, dsr), FtStatus::Ok);
    EXPECT_TRUE(cts);
    EXPECT_FALSE(dsr);
}

TEST_F(UsbDrv, CloseKeepsTheHandleAndASecondCloseFindsItInvalid) {
    Open();
    // The handle value outlives the close. The second close therefore still goes to the library,
    // which rejects the handle, and the failure is reported like that of other calls.
    const platform::FtHandle handle = port.Handle();
    EXPECT_EQ(port.Close(), FtStatus::Ok);
    EXPECT_EQ(port.Handle(), handle);
    EXPECT_EQ(port.Close(), FtStatus::InvalidHandle);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"FT_Close - Invalid Handle..."});
}

TEST_F(UsbDrv, EepromTextIsTheFirst1024BytesOfTheProgramData) {
    platform::SimulatedFtdiInfo info;
    info.serialNumber = "KXE00001";
    // Longer than the limit, so the cut shows: of the 1500 bytes, the last 476 must not appear in
    // the text.
    info.eeprom = std::vector<std::uint8_t>(1500, 'e');
    info.userAreaSize = 44;
    d2xx.AddDevice(info);
    ASSERT_EQ(port.OpenByIndex(1), FtStatus::Ok);
    std::string text;
    EXPECT_EQ(port.EEReadText(text), FtStatus::Ok);
    EXPECT_EQ(text, std::string(1024, 'e'));
    std::uint32_t size = 0;
    EXPECT_EQ(port.EEUserAreaSize(size), FtStatus::Ok);
    EXPECT_EQ(size, 44u);
}

TEST_F(UsbDrv, ListingFunctionsFillTheUnitState) {
    AddBridge("KXA04002");
    // The listing functions return only a status; the count and the serial they read are left in
    // this shared state.
    DeviceListingState& listing = UsbPorts().ftdiListing;
    EXPECT_EQ(GetFTDeviceCount(d2xx), FtStatus::Ok);
    EXPECT_EQ(listing.deviceCount, 2u);
    EXPECT_EQ(GetFTDeviceSerialNo(d2xx, 1), FtStatus::Ok);
    EXPECT_EQ(listing.lastSerialNumber, "KXA04002");

    // A failing read leaves the last serial as it was and is reported under its tag.
    EXPECT_EQ(GetFTDeviceSerialNo(d2xx, 2), FtStatus::DeviceNotFound);
    EXPECT_EQ(listing.lastSerialNumber, "KXA04002");
    d2xx.FailNext("FT_ListDevices", FtStatus::IoError);
    EXPECT_EQ(GetFTDeviceCount(d2xx), FtStatus::IoError);
    // The count from the last successful call stays, so a listing can go on with it after a failed
    // one.
    EXPECT_EQ(listing.deviceCount, 2u);
    // The messages were not cleared in between, so both failures are listed in the order in which
    // they happened.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                  "GetFTDeviceSerialNo - Device Not Found....",
                                  "GetFTDeviceCount - General IO Error...",
                              }));
}

TEST_F(UsbDrv, NameBufferHoldsAtMost49Characters) {
    DeviceListingState listing;
    listing.SetNameBuffer(std::string(60, 'x'));
    EXPECT_EQ(listing.GetNameBuffer(), std::string(49, 'x'));
    // Storing a short text after a long one must not bring back the rest of the earlier text:
    // three characters are read, not 49.
    listing.SetNameBuffer("KXA");
    EXPECT_EQ(listing.GetNameBuffer(), "KXA");
    // Even a buffer filled to its last byte by the library reads as 49 characters.
    listing.nameBuffer.fill('y');
    EXPECT_EQ(listing.GetNameBuffer(), std::string(49, 'y'));
}

}  // namespace
