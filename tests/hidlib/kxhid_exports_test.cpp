/*
 * Drives the exported KX_ calls against simulated devices, from listing and opening through
 * reading, line control and status to the logs. An open claims the device in the table and starts
 * a worker behind the handle, and the simulated device records the feature reports it is sent.
 * Because the worker runs beside the test, a test waits with Settle or WaitUntil where a result
 * depends on it. The fixture configures the library beforehand; tests that need another setup
 * replace that one before adding their device.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hidlib/device_table.h"
#include "hidlib/kxhid.h"
#include "hidlib/trace_log.h"
#include "tests/hidlib/kxhid_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class KxhidExports : public KxhidTest {};

TEST_F(KxhidExports, ListsOnlyInstrumentsInEnumerationOrder) {
    backend.AddDevice({"/dev/hidraw0", 0x046D, 0xC31C, "keyboard"});
    backend.AddInstrument("/dev/hidraw1", "KXH00001");
    backend.AddDevice({"/dev/hidraw2", 0x03EB, 0x2FF4, "other Atmel"});
    backend.AddInstrument("/dev/hidraw3", "KXH00002");
    EXPECT_EQ(FreeCount(), 2u);
    std::array<char, 50> serial{};
    // With KX_LIST_BY_INDEX the first argument is the index itself, carried in a pointer. Index 1
    // is the second instrument, at /dev/hidraw3, since the keyboard and the other device are not
    // counted.
    ASSERT_EQ(KX_ListDevices(reinterpret_cast<void*>(1), serial.data(),
                             KX_LIST_BY_INDEX | KX_OPEN_BY_SERIAL_NUMBER),
              KX_OK);
    EXPECT_STREQ(serial.data(), "KXH00002");
}

TEST_F(KxhidExports, ListingAndOpeningRefuseWhatTheyCannotServe) {
    AddInstrument();
    std::array<char, 50> serial{};
    EXPECT_EQ(KX_ListDevices(nullptr, serial.data(), 0), KX_NOT_SUPPORTED);
    // One instrument is present, so index 0 is the last valid one and 1 is refused.
    EXPECT_EQ(KX_ListDevices(reinterpret_cast<void*>(1), serial.data(),
                             KX_LIST_BY_INDEX | KX_OPEN_BY_SERIAL_NUMBER),
              KX_INVALID_ARGS);
    // A marker value: after the failed open it must still be there, as a refused index leaves the
    // caller's handle alone.
    KX_HANDLE handle = reinterpret_cast<KX_HANDLE>(0x1234);
    EXPECT_EQ(KX_Open(1, &handle), KX_INVALID_ARGS);
    EXPECT_EQ(handle, reinterpret_cast<KX_HANDLE>(0x1234));
    EXPECT_EQ(KX_OpenEx(serial.data(), KX_OPEN_BY_SERIAL_NUMBER, &handle), KX_NOT_SUPPORTED);
    EXPECT_EQ(KX_W32_CreateFile("x", 0, 0, nullptr, 0, 0, nullptr), KX_INVALID_HANDLE_VALUE);
}

TEST_F(KxhidExports, UnknownHandlesAnswerInvalidHandleAndAreNeverUsed) {
    AddInstrument();
    const KX_HANDLE open = Open();
    // The value of open is kept after the close on purpose, to be offered again below as a stale
    // handle.
    KX_Close(open);
    KX_DWORD value = 7;
    std::array<std::uint8_t, 4> buffer{};
    // A closed handle, a null one and one nobody handed out.
    for (KX_HANDLE handle :
         {open, static_cast<KX_HANDLE>(nullptr), reinterpret_cast<KX_HANDLE>(&buffer)}) {
        EXPECT_EQ(KX_Read(handle, buffer.data(), 4, &value), KX_INVALID_HANDLE);
        EXPECT_EQ(KX_Write(handle, buffer.data(), 4, &value), KX_INVALID_HANDLE);
        EXPECT_EQ(KX_SetDtr(handle), KX_INVALID_HANDLE);
        EXPECT_EQ(KX_GetQueueStatus(handle, &value), KX_INVALID_HANDLE);
        EXPECT_EQ(KX_GetDeviceInfo(handle, nullptr, &value, nullptr, nullptr, nullptr),
                  KX_INVALID_HANDLE);
        // Close differs from the other calls: it answers KX_OK for a handle it does not know, so
        // closing twice is no error.
        EXPECT_EQ(KX_Close(handle), KX_OK);
    }
}

TEST_F(KxhidExports, OpenSendsOpenedThenTwoDeviceResets) {
    kxhid::SimulatedHidDevice& device = AddInstrument();
    Open();
    // One reset from the worker's start, one from the open; they may come in either order
    // and look alike.
    EXPECT_EQ(Features(device),
              (std::vector<Bytes>{Feature({3, 1}), Feature({3, 6}), Feature({3, 6})}));
}

TEST_F(KxhidExports, LineCallsSendTheirFeatureReports) {
    kxhid::SimulatedHidDevice& device = AddInstrument();
    const KX_HANDLE handle = Open();
    struct Case {
        const char* call;
        std::function<KX_STATUS()> run;
        KX_STATUS status;
        std::vector<Bytes> reports;
    };
    // 115200 is 0x0001C200, sent lowest byte first as 00 C2 01 00. The DTR report is inverted
    // against the RTS one: setting DTR sends 0, setting RTS sends 1. XON/XOFF is refused without a
    // report, while DTR/DSR and the framing answer KX_OK and also send nothing.
    const Case cases[] = {
        {"SetDtr", [&] { return KX_SetDtr(handle); }, KX_OK, {Feature({3, 5, 0})}},
        {"ClrDtr", [&] { return KX_ClrDtr(handle); }, KX_OK, {Feature({3, 5, 1})}},
        {"SetRts", [&] { return KX_SetRts(handle); }, KX_OK, {Feature({3, 4, 1})}},
        {"ClrRts", [&] { return KX_ClrRts(handle); }, KX_OK, {Feature({3, 4, 0})}},
        {"115200 Bd",
         [&] { return KX_SetBaudRate(handle, 115200); },
         KX_OK,
         {Feature({3, 3, 0x00, 0xC2, 0x01, 0x00})}},
        {"no flow control",
         [&] { return KX_SetFlowControl(handle, 0x0000, 0x11, 0x13); },
         KX_OK,
         {Feature({3, 2, 0})}},
        {"RTS/CTS",
         [&] { return KX_SetFlowControl(handle, 0x0100, 0x11, 0x13); },
         KX_OK,
         {Feature({3, 2, 1})}},
        {"XON/XOFF",
         [&] { return KX_SetFlowControl(handle, 0x0400, 0x11, 0x13); },
         KX_NOT_SUPPORTED,
         {}},
        {"DTR/DSR", [&] { return KX_SetFlowControl(handle, 0x0200, 0x11, 0x13); }, KX_OK, {}},
        {"framing", [&] { return KX_SetDataCharacteristics(handle, 7, 0, 2); }, KX_OK, {}},
        {"reset", [&] { return KX_ResetDevice(handle); }, KX_OK, {Feature({3, 6})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Drops the reports of the open and of the previous row, so the comparison sees what this
        // call sent.
        device.ClearTraffic();
        EXPECT_EQ(c.run(), c.status);
        EXPECT_EQ(Features(device), c.reports);
    }
}

TEST_F(KxhidExports, PurgeEmptiesOnlyTheNamedRingsButAlwaysResets) {
    kxhid::SimulatedHidDevice& device = AddInstrument();
    const KX_HANDLE handle = Open();
    device.SendSerial(Bytes(10, 0x55));
    // The bytes reach the receive ring through the worker. Without waiting, the count of 10 below
    // could be read too early.
    Settle();
    device.ClearTraffic();
    // KX_NOT_SUPPORTED is the answer even though the call has its effect, so a caller cannot tell
    // from the status whether a ring was emptied. The ten received bytes survive this one because
    // only the send side is named.
    EXPECT_EQ(KX_Purge(handle, KX_PURGE_TX), KX_NOT_SUPPORTED);
    KX_DWORD waiting = 0;
    EXPECT_EQ(KX_GetQueueStatus(handle, &waiting), KX_OK);
    EXPECT_EQ(waiting, 10u);
    EXPECT_EQ(KX_Purge(handle, KX_PURGE_RX), KX_NOT_SUPPORTED);
    EXPECT_EQ(KX_GetQueueStatus(handle, &waiting), KX_OK);
    EXPECT_EQ(waiting, 0u);
    // One reset for each of the two purges, whichever ring was named.
    EXPECT_EQ(Features(device), (std::vector<Bytes>{Feature({3, 6}), Feature({3, 6})}));
    device.Unplug();
    // The worker notices the unplugging in its own time; until it has, the purge could still give
    // its usual answer.
    ASSERT_TRUE(backend.WaitUntil([&] { return !Worker(handle).IsOpen(); }));
    EXPECT_EQ(KX_Purge(handle, KX_PURGE_RX), KX_DEVICE_NOT_FOUND);
}

TEST_F(KxhidExports, ModemStatusReadsTheInvertedLinesAndBothOnWhenTheReportFails) {
    kxhid::SimulatedHidDevice& device = AddInstrument();
    const KX_HANDLE handle = Open();
    struct Case {
        std::uint32_t word;
        KX_DWORD status;
    };
    // Bit 1 clear: CTS on; bit 0 clear: DSR on.
    for (const Case& c : {Case{0, 0x30}, Case{1, 0x10}, Case{2, 0x20}, Case{3, 0}}) {
        SCOPED_TRACE(c.word);
        device.SetStatusWord(c.word);
        KX_DWORD status = 0xFF;
        EXPECT_EQ(KX_GetModemStatus(handle, &status), KX_OK);
        EXPECT_EQ(status, c.status);
    }
    // A present device whose report does not read is still there: the link check keeps its port.
    device.SetStatusWord(3);
    // With the word at 3 a successful read would give 0, so the 0x30 below can only come from the
    // failed one.
    device.SetStatusReadFails(true);
    KX_DWORD status = 0xFF;
    EXPECT_EQ(KX_GetModemStatus(handle, &status), KX_OK);
    EXPECT_EQ(status, 0x30u);
    device.Unplug();
    status = 0xFF;
    EXPECT_EQ(KX_GetModemStatus(handle, &status), KX_DEVICE_NOT_FOUND);
    // When the device is gone the status is written as well: 0, both lines off, in place of the
    // 0xFF put there.
    EXPECT_EQ(status, 0u);
}

TEST_F(KxhidExports, DeviceInfoHandsOutTheSerialCutAtACharacterWithinEachBuffer) {
    // 20 two-byte characters: 40 bytes.
    std::string serial;
    for (int i = 0; i < 20; ++i) serial += "\xC3\xA4";
    serial += "END";
    AddInstrument(serial);
    std::array<char, 50> listed{};
    ASSERT_EQ(KX_ListDevices(nullptr, listed.data(), KX_LIST_BY_INDEX | KX_OPEN_BY_DESCRIPTION),
              KX_OK);
    EXPECT_EQ(std::string(listed.data()), serial);  // 43 bytes fit in 49
    const KX_HANDLE handle = Open();
    std::array<char, 16> shortField;
    std::array<char, 64> longField;
    // Filling with '#' makes a missing NUL visible: the string built from the field would run on
    // into the filler.
    shortField.fill('#');
    longField.fill('#');
    KX_DWORD type = 77;
    KX_DWORD id = 0;
    ASSERT_EQ(KX_GetDeviceInfo(handle, &type, &id, shortField.data(), longField.data(), nullptr),
              KX_OK);
    // A 16-byte field has room for 15 bytes and the NUL. Byte 15 would be the first half of the
    // eighth character, so the cut goes back to 14.
    EXPECT_EQ(std::string(shortField.data()), serial.substr(0, 14));  // 7 characters
    EXPECT_EQ(std::string(longField.data()), serial);
    EXPECT_EQ(id, 1u);
    // The type is left as the caller set it, so a caller has to initialise it before the call.
    EXPECT_EQ(type, 77u);
}

TEST_F(KxhidExports, AnEmptySerialIsHandedOutEmpty) {
    AddInstrument("");
    std::array<char, 50> listed;
    listed.fill('#');
    ASSERT_EQ(KX_ListDevices(nullptr, listed.data(), KX_LIST_BY_INDEX | KX_OPEN_BY_SERIAL_NUMBER),
              KX_OK);
    EXPECT_STREQ(listed.data(), "");
    const KX_HANDLE handle = Open();
    std::array<char, 16> field;
    field.fill('#');
    EXPECT_EQ(KX_GetDeviceInfo(handle, nullptr, nullptr, field.data(), nullptr, nullptr), KX_OK);
    EXPECT_STREQ(field.data(), "");
}

TEST_F(KxhidExports, RingSizesAreRaisedTo1024AndServeLaterOpensOnly) {
    AddInstrument("KXH00001");
    AddInstrument("KXH00002");
    // Opened before the sizes change, so this handle keeps the rings it was given; the one opened
    // later gets the new size.
    const KX_HANDLE before = Open();
    // Both 100 and 0 lie below the minimum, and both sizes come back as 1024.
    EXPECT_EQ(KX_SetBufferSizes(100, 0), KX_OK);
    KX_DWORD receive = 0;
    KX_DWORD send = 0;
    EXPECT_EQ(KX_GetBufferSizes(&receive, &send), KX_OK);
    EXPECT_EQ(receive, 1024u);
    EXPECT_EQ(send, 1024u);
    const KX_HANDLE after = Open();
    const Bytes bytes(20000, 0xA5);
    KX_DWORD accepted = 0;
    // Each write takes what its empty ring has free at the call; the worker drains it later.
    EXPECT_EQ(KX_Write(before, bytes.data(), 20000, &accepted), KX_OK);
    // A ring holds one byte less than its size, so 16384 gives 16383 here and 1024 gives 1023
    // below. A write larger than that still answers KX_OK and takes a part, so the caller has to
    // look at the accepted count.
    EXPECT_EQ(accepted, 16383u);
    EXPECT_EQ(KX_Write(after, bytes.data(), 20000, &accepted), KX_OK);
    EXPECT_EQ(accepted, 1023u);
}

TEST_F(KxhidExports, AnUnpluggedDeviceAnswersNotFoundUntilClosedThenItsPathIsListedAgain) {
    kxhid::SimulatedHidDevice& device = AddInstrument();
    const KX_HANDLE handle = Open();
    device.Unplug();
    KX_DWORD count = 0;
    std::array<std::uint8_t, 4> buffer{};
    // The change arrives through the worker, hence the wait. The calls after it can then be
    // checked once, without a retry.
    EXPECT_TRUE(backend.WaitUntil(
        [&] { return KX_GetQueueStatus(handle, &count) == KX_DEVICE_NOT_FOUND; }));
    EXPECT_EQ(KX_Read(handle, buffer.data(), 4, &count), KX_DEVICE_NOT_FOUND);
    EXPECT_EQ(KX_Write(handle, buffer.data(), 4, &count), KX_DEVICE_NOT_FOUND);
    // Nothing is listed at this point because the device itself is absent; after Replug it is the
    // claim of the old handle that hides it.
    EXPECT_EQ(FreeCount(), 0u);
    device.Replug();
    // Same node, old handle still open: the claim keeps it hidden.
    EXPECT_EQ(FreeCount(), 0u);
    EXPECT_EQ(KX_Close(handle), KX_OK);
    EXPECT_EQ(FreeCount(), 1u);
    const KX_HANDLE again = Open();
    EXPECT_EQ(KX_GetQueueStatus(again, &count), KX_OK);
}

TEST_F(KxhidExports, AnOpenFailingAtTheDeviceReleasesItsClaim) {
    kxhid::SimulatedHidDevice& device = AddInstrument();
    device.SetOpenFails(true);
    KX_HANDLE handle = nullptr;
    EXPECT_EQ(KX_Open(0, &handle), KX_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
    device.SetOpenFails(false);
    // Listed again, so the claim made for the failed attempt was released and a second try is
    // possible without restarting the program.
    EXPECT_EQ(FreeCount(), 1u);
    Open();
}

TEST_F(KxhidExports, WithoutAClaimTableDevicesAreListedButNotOpened) {
    // Replaces the fixture's setup with one that names no folder. Listing still works without a
    // table, but an open has nowhere to record its claim and fails as if the device were missing.
    kxhid::ConfigureLibrary(kxhid::LibrarySetup{&backend, &clock, std::nullopt, std::nullopt});
    AddInstrument();
    EXPECT_EQ(FreeCount(), 1u);
    KX_HANDLE handle = nullptr;
    EXPECT_EQ(KX_Open(0, &handle), KX_DEVICE_NOT_FOUND);
}

TEST_F(KxhidExports, AFullClaimTableFailsTheOpen) {
    AddInstrument();
    {
        kxhid::TraceLog trace(std::nullopt, clock);
        kxhid::DeviceTable table(tableFolder.Path(), trace);
        // The claims carry this process's own id. Its owner is alive, so none of them is dropped
        // as stale and the 31 places stay taken.
        for (int i = 0; i < 31; ++i)
            ASSERT_TRUE(table.ClaimIfFree("/dev/other" + std::to_string(i), ::getpid()));
        EXPECT_FALSE(table.ClaimIfFree("/dev/other31", ::getpid()));
    }
    // The device's own path is not in the table, so it is listed as free, and the open fails
    // solely for want of a place.
    EXPECT_EQ(FreeCount(), 1u);
    KX_HANDLE handle = nullptr;
    EXPECT_EQ(KX_Open(0, &handle), KX_DEVICE_NOT_FOUND);
}

TEST_F(KxhidExports, UnservedCallsAnswerNotSupported) {
    AddInstrument();
    const KX_HANDLE handle = Open();
    KX_DWORD value = 0;
    std::uint8_t byte = 0;
    // The handle is open and valid, so the answers come from the calls themselves and not from a
    // failed handle lookup.
    const KX_STATUS answers[] = {
        KX_SetBreakOn(handle),
        KX_SetBreakOff(handle),
        KX_SetChars(handle, 0, 0, 0, 0),
        KX_SetBitMode(handle, 0xFF, 0x20),
        KX_GetLatencyTimer(handle, &byte),
        KX_EE_UASize(handle, &value),
        KX_EE_Read(handle, nullptr),
        KX_GetDriverVersion(handle, &value),
        KX_Rescan(),
        KX_W32_PurgeComm(handle, 3),
    };
    for (KX_STATUS answer : answers) EXPECT_EQ(answer, KX_NOT_SUPPORTED);
}

TEST_F(KxhidExports, DiagnosticsGoToTheTraceFolderOnlyWhenOneIsGiven) {
    TempDir traceFolder;
    Configure(traceFolder.Path());
    AddInstrument();
    const KX_HANDLE handle = Open();
    // 0x0A is a newline, which shows that the bytes are logged raw, and 0xB1 is above 0x7F, which
    // shows that the hex form does not extend the sign.
    const Bytes bytes{0x0A, 0xB1};
    KX_DWORD accepted = 0;
    ASSERT_EQ(KX_Write(handle, bytes.data(), 2, &accepted), KX_OK);
    KX_Close(handle);
    kxhid::ResetLibrary();  // closes the logs
    // Opened in binary so that the \r\n line ends reach the comparison unchanged. A log that does
    // not exist reads as empty text and fails the checks below.
    const auto text = [&](const char* name) {
        std::ifstream file(traceFolder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_THAT(text("FTDIEmuLog.txt"),
                testing::AllOf(testing::HasSubstr("FT_Open\r\n"),
                               testing::HasSubstr("FT_Write: 2 written: 2\r\n")));
    EXPECT_EQ(text("TxLog.bin"), "\x0A\xB1");
    // MatchesRegex has to match the whole text, so this also proves that the single write left one
    // line and nothing else.
    EXPECT_THAT(text("Trace-Log.txt"), testing::MatchesRegex("FT_Write! [0-9]+: 0ab1\r\n"));
}

}  // namespace
