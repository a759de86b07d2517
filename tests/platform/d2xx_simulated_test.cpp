/*
 * Drives the simulated D2XX layer from both ends and checks what each end sees. A test adds
 * bridges, opens one by its place in the listing, lets the bridge side send bytes or change its
 * lines, and reads the outcome through the FT_ calls on the host side. Both ends share one virtual
 * clock, which moves when a test advances it or when a blocking read or write waits, so delays are
 * checked to the exact millisecond without real waiting. Scheduled output passes from the bridge
 * into transfers and then to the host, where the queue count and reads find it.
 */
#include "platform/d2xx_simulated.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace platform {
namespace {

// googletest builds a new fixture for each TEST_F, so every test starts with no bridges and the
// clock at 0. Some tests rely on that and compare absolute ticks, such as the 0 and 3 in the write
// log.
class SimulatedBridges : public ::testing::Test {
protected:
    // The order of the Add calls is the listing order, so the first bridge added is index 0. Tests
    // keep the returned reference while they add more bridges, so AddDevice must not move the
    // devices it already holds.
    SimulatedFtdiDevice& Add(const std::string& serial, const std::string& description = "Cell") {
        SimulatedFtdiInfo info;
        info.serialNumber = serial;
        info.description = description;
        return d2xx.AddDevice(info);
    }

    // Uses EXPECT because ASSERT needs a function returning void. After a failed open the test
    // therefore runs on with the handle it got.
    FtHandle Open(std::uint32_t index) {
        FtHandle handle = kFtNoHandle;
        EXPECT_EQ(d2xx.FT_Open(index, &handle), FtStatus::Ok);
        return handle;
    }

    // Counts the bytes that have reached the host. Bytes still held in the bridge for the latency
    // timer or for RTS are not in it, though PendingOutput on the device does count them.
    std::uint32_t Waiting(FtHandle handle) {
        std::uint32_t count = 0;
        EXPECT_EQ(d2xx.FT_GetQueueStatus(handle, &count), FtStatus::Ok);
        return count;
    }

    // Must stay declared before d2xx, which is constructed from it: members are built in
    // declaration order and destroyed in reverse.
    VirtualClock clock;
    SimulatedD2xx d2xx{clock};
};

// The two overloads of FT_ListDevices are told apart by their first argument: a pointer receives
// the count, a number picks the entry whose text is wanted.
TEST_F(SimulatedBridges, ListingGivesCountSerialsAndDescriptionsCutToTheBuffer) {
    Add("KXA04001", "Potentiostat A");
    Add("KXA04002", "Potentiostat B");
    std::uint32_t count = 0;
    EXPECT_EQ(d2xx.FT_ListDevices(&count, nullptr, kFtListNumberOnly), FtStatus::Ok);
    EXPECT_EQ(count, 2u);

    std::array<char, 50> buffer{};
    EXPECT_EQ(d2xx.FT_ListDevices(1, buffer, kFtListByIndex | kFtOpenBySerialNumber), FtStatus::Ok);
    EXPECT_STREQ(buffer.data(), "KXA04002");
    EXPECT_EQ(d2xx.FT_ListDevices(0, buffer, kFtListByIndex | kFtOpenByDescription), FtStatus::Ok);
    EXPECT_STREQ(buffer.data(), "Potentiostat A");
    // Five bytes leave room for four characters and the terminating NUL, so "KXA04001" is cut to
    // "KXA0" and the call still answers Ok.
    std::array<char, 5> shortBuffer{};
    EXPECT_EQ(d2xx.FT_ListDevices(0, shortBuffer, kFtListByIndex | kFtOpenBySerialNumber),
              FtStatus::Ok);
    EXPECT_STREQ(shortBuffer.data(), "KXA0");

    // With two bridges the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(d2xx.FT_ListDevices(2, buffer, kFtListByIndex | kFtOpenBySerialNumber),
              FtStatus::DeviceNotFound);
    // Each overload insists on its own listing flag: the text form fails without kFtListByIndex,
    // and the count form fails when given it.
    EXPECT_EQ(d2xx.FT_ListDevices(0, buffer, kFtOpenBySerialNumber), FtStatus::InvalidParameter);
    EXPECT_EQ(d2xx.FT_ListDevices(&count, nullptr, kFtListByIndex), FtStatus::InvalidParameter);
}

// Text must match in full: "KXA0400" is a prefix of both serials and still finds nothing. The
// literal flags 1 and 2 select serial number and description, and 4 is refused even though the
// serial exists.
TEST_F(SimulatedBridges, OpenAnswersEachWayOfFindingADevice) {
    Add("KXA04001", "Potentiostat A");
    Add("KXA04002", "Potentiostat B");
    struct Case {
        const char* name;
        std::function<FtStatus(FtHandle*)> open;
        FtStatus status;
    };
    const Case cases[] = {
        {"by index", [&](FtHandle* h) { return d2xx.FT_Open(1, h); }, FtStatus::Ok},
        {"index past the list", [&](FtHandle* h) { return d2xx.FT_Open(2, h); },
         FtStatus::DeviceNotFound},
        {"by serial", [&](FtHandle* h) { return d2xx.FT_OpenEx("KXA04001", 1, h); }, FtStatus::Ok},
        {"serial not attached", [&](FtHandle* h) { return d2xx.FT_OpenEx("KXA04009", 1, h); },
         FtStatus::DeviceNotFound},
        {"serial prefix only", [&](FtHandle* h) { return d2xx.FT_OpenEx("KXA0400", 1, h); },
         FtStatus::DeviceNotFound},
        {"by description", [&](FtHandle* h) { return d2xx.FT_OpenEx("Potentiostat B", 2, h); },
         FtStatus::Ok},
        {"unknown flag", [&](FtHandle* h) { return d2xx.FT_OpenEx("KXA04001", 4, h); },
         FtStatus::InvalidParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtHandle handle = kFtNoHandle;
        EXPECT_EQ(c.open(&handle), c.status);
        // A failed open must leave the handle at kFtNoHandle, so callers can test the handle as
        // well as the status.
        EXPECT_EQ(handle != kFtNoHandle, c.status == FtStatus::Ok);
        // Closing is needed between cases because a device takes one owner. Index 1 and
        // "Potentiostat B" are the same bridge, so the later case would fail if the first handle
        // stayed open.
        if (handle != kFtNoHandle) {
            EXPECT_EQ(d2xx.FT_Close(handle), FtStatus::Ok);
        }
    }
}

// A second open of a bridge in use answers DeviceNotOpened, not DeviceNotFound: the device is
// listed but taken.
TEST_F(SimulatedBridges, ADeviceHasOneOwnerAndClosedHandlesStayInvalid) {
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    const FtHandle first = Open(0);
    FtHandle second = kFtNoHandle;
    EXPECT_EQ(d2xx.FT_Open(0, &second), FtStatus::DeviceNotOpened);
    EXPECT_TRUE(bridge.IsOpen());
    EXPECT_EQ(d2xx.FT_Close(first), FtStatus::Ok);
    EXPECT_FALSE(bridge.IsOpen());
    // Handle values are not reused at once. If the reopened session got the old number, a caller
    // holding the stale handle would drive or close someone else's session.
    const FtHandle reopened = Open(0);
    EXPECT_NE(reopened, first);
    // The old handle never reaches the new session.
    EXPECT_EQ(d2xx.FT_SetDtr(first), FtStatus::InvalidHandle);
    EXPECT_EQ(d2xx.FT_Close(first), FtStatus::InvalidHandle);
    EXPECT_EQ(d2xx.FT_SetDtr(kFtNoHandle), FtStatus::InvalidHandle);
}

// A transfer goes to the host when it holds 62 bytes, or when the latency has passed since its
// first byte. With 40 bytes at 0 ms and 30 at 5 ms, 62 leave at 5; the other 8 open a new transfer
// then and follow at 5 + 16 = 21, making 70. Nothing is read in between, so the expected counts
// add up.
TEST_F(SimulatedBridges, OutputLeavesInTransfersOfAt62BytesOrAfterTheLatency) {
    struct Case {
        const char* name;
        std::uint8_t latencyMs;
        std::vector<std::pair<std::uint32_t, std::size_t>> sends;   // (at ms, bytes)
        std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;  // (at ms, bytes waiting)
    };
    // Bytes joining an open transfer do not restart its timer: 5 bytes at 0 ms and 5 at 10 ms
    // arrive together at 16, not 26. With a latency of 4, bytes sent at 0 are gone by 6, so the
    // next 3 start their own timer and arrive at 10.
    const Case cases[] = {
        {"part-filled transfer waits for the latency timer",
         16,
         {{0, 10}},
         {{0, 0}, {15, 0}, {16, 10}}},
        {"a full transfer leaves at once", 16, {{0, 62}}, {{0, 62}}},
        {"the rest of a long answer follows after the latency",
         16,
         {{0, 100}},
         {{0, 62}, {15, 62}, {16, 100}}},
        {"bytes within the latency join the open transfer",
         16,
         {{0, 5}, {10, 5}},
         {{10, 0}, {16, 10}}},
        {"a transfer filling up before the timer leaves when full",
         16,
         {{0, 40}, {5, 30}},
         {{4, 0}, {5, 62}, {21, 70}}},
        {"a later byte opens a new transfer", 4, {{0, 3}, {6, 3}}, {{4, 3}, {9, 3}, {10, 6}}},
        {"no latency", 0, {{0, 7}}, {{0, 7}}},
    };
    // Each case gets its own bridge, so unread bytes from earlier cases do not count. The index is
    // both the listing position and the last digit of the serial, which limits the table to ten
    // cases.
    std::uint32_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedFtdiDevice& bridge = Add(std::string("KXT0000") + static_cast<char>('0' + index));
        const FtHandle handle = Open(index++);
        ASSERT_EQ(d2xx.FT_SetLatencyTimer(handle, c.latencyMs), FtStatus::Ok);
        // The clock runs on from case to case, so the times in the table are relative to this
        // tick. All sends are scheduled before it moves.
        const std::uint32_t start = clock.TickCount();
        for (const auto& [atMs, bytes] : c.sends)
            bridge.SendAfter(atMs, std::vector<std::uint8_t>(bytes, 0x5A));
        for (const auto& [atMs, waiting] : c.seen) {
            // Advances by what is left until atMs. The times in seen must therefore be in rising
            // order, as the clock cannot go back.
            clock.Advance(atMs - TicksSince(start, clock.TickCount()));
            SCOPED_TRACE(atMs);
            EXPECT_EQ(Waiting(handle), waiting);
        }
    }
}

// A read that times out is not an error: it answers Ok and the caller must look at the count. The
// blocked read moves the virtual clock itself, so the elapsed ticks show how long it waited.
TEST_F(SimulatedBridges, ReadReturnsWhenTheCountCameOrItsTimeoutPassed) {
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    const FtHandle handle = Open(0);
    ASSERT_EQ(d2xx.FT_SetLatencyTimer(handle, 4), FtStatus::Ok);
    ASSERT_EQ(d2xx.FT_SetTimeouts(handle, 50, 50), FtStatus::Ok);
    std::array<std::uint8_t, 8> buffer{};
    std::uint32_t got = 99;

    // The answer is sent 10 ms from now and reaches the host 4 ms later.
    bridge.SendAfter(10, std::vector<std::uint8_t>{1, 2, 3});
    std::uint32_t start = clock.TickCount();
    EXPECT_EQ(d2xx.FT_Read(handle, buffer, 3, &got), FtStatus::Ok);
    EXPECT_EQ(got, 3u);
    // 10 ms until the send plus 4 ms latency for a part-filled transfer. The read ends there
    // because all 3 bytes came, without using up its 50 ms.
    EXPECT_EQ(TicksSince(start, clock.TickCount()), 14u);
    EXPECT_EQ(buffer[2], 3);

    // One byte arrives after 4 ms but two are asked for, so the read waits out the full 50 ms and
    // hands over the one it has.
    bridge.Send(std::vector<std::uint8_t>{4});
    start = clock.TickCount();
    EXPECT_EQ(d2xx.FT_Read(handle, buffer, 2, &got), FtStatus::Ok);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(TicksSince(start, clock.TickCount()), 50u);

    // Without a time-out nothing is waited for.
    ASSERT_EQ(d2xx.FT_SetTimeouts(handle, 0, 0), FtStatus::Ok);
    start = clock.TickCount();
    EXPECT_EQ(d2xx.FT_Read(handle, buffer, 2, &got), FtStatus::Ok);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(clock.TickCount(), start);
    // The buffer holds 8 bytes, so a count of 9 is refused instead of being written past the end.
    EXPECT_EQ(d2xx.FT_Read(handle, buffer, 9, &got), FtStatus::InvalidParameter);
}

TEST_F(SimulatedBridges, OutputArrivesInTimeOrderWhateverOrderItWasScheduledIn) {
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    const FtHandle handle = Open(0);
    // With no latency each send reaches the host at its due time, so the order read back is the
    // schedule's order alone.
    ASSERT_EQ(d2xx.FT_SetLatencyTimer(handle, 0), FtStatus::Ok);
    bridge.SendAfter(10, std::vector<std::uint8_t>{1, 2});
    bridge.SendAfter(20, std::vector<std::uint8_t>{3});
    bridge.SendAfter(5, std::vector<std::uint8_t>{4});
    bridge.SendAfter(10, std::vector<std::uint8_t>{5});  // behind what is due at the same time
    bridge.Send(std::vector<std::uint8_t>{6});
    // Goes past the last due time, 20 ms, so all six bytes are waiting. By due time they are 6 at
    // 0, 4 at 5, then 1, 2 and 5 at 10 in the order scheduled, and 3 at 20.
    clock.Advance(30);
    std::array<std::uint8_t, 8> buffer{};
    std::uint32_t got = 0;
    EXPECT_EQ(d2xx.FT_Read(handle, buffer, 6, &got), FtStatus::Ok);
    EXPECT_EQ(got, 6u);
    EXPECT_THAT(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 6),
                testing::ElementsAre(6, 4, 1, 2, 5, 3));
}

TEST_F(SimulatedBridges, LongStreamsReadInOddPiecesKeepEveryByteInOrder) {
    // Enough output for the bridge to reuse its consumed space several times while bytes are
    // still waiting, with reads that cut across transfers and sends.
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    const FtHandle handle = Open(0);
    ASSERT_EQ(d2xx.FT_SetLatencyTimer(handle, 2), FtStatus::Ok);
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> read;
    std::array<std::uint8_t, 97> buffer{};
    for (int ms = 0; ms < 2000; ++ms) {
        // Record lengths run from 7 to 29 bytes, so sends do not line up with the 62-byte
        // transfers.
        std::vector<std::uint8_t> record(static_cast<std::size_t>(7 + ms % 23));
        // Values depend on the position in the stream, so a lost, doubled or swapped stretch shows
        // up in the final comparison.
        for (std::uint8_t& b : record)
            b = static_cast<std::uint8_t>(sent.size() * 31 + (&b - &record[0]));
        sent.insert(sent.end(), record.begin(), record.end());
        bridge.Send(record);
        clock.Advance(1);
        // Every fifth millisecond the host asks for 1 to 97 bytes, 49 on average, while about 90
        // have been sent. The backlog therefore grows to some 16,000 bytes by the end of the loop.
        if (ms % 5 == 4) {
            std::uint32_t got = 0;
            const auto want = static_cast<std::uint32_t>(1 + ms % buffer.size());
            ASSERT_EQ(d2xx.FT_Read(handle, buffer, want, &got), FtStatus::Ok);
            read.insert(read.end(), buffer.begin(), buffer.begin() + got);
        }
    }
    // Lets the 2 ms latency run out, so the last part-filled transfer is at the host before the
    // drain starts.
    clock.Advance(10);
    // Starts at 1 only to enter the loop, which ends with the first read that brings nothing.
    for (std::uint32_t got = 1; got != 0;) {
        ASSERT_EQ(d2xx.FT_Read(handle, buffer, buffer.size(), &got), FtStatus::Ok);
        read.insert(read.end(), buffer.begin(), buffer.begin() + got);
    }
    EXPECT_EQ(read, sent);
    EXPECT_EQ(bridge.PendingOutput(), 0u);
}

TEST_F(SimulatedBridges, WritesReachTheHandlerAndOneLogKeepsTheirOrderAcrossDevices) {
    SimulatedFtdiDevice& a = Add("KXA00001");
    SimulatedFtdiDevice& b = Add("KXA00002");
    std::vector<std::uint8_t> seenByA;
    // The handler runs inside FT_Write and may send from there, as a device answering a command
    // would.
    a.OnHostBytes = [&](SimulatedFtdiDevice& device, std::span<const std::uint8_t> bytes) {
        EXPECT_EQ(&device, &a);
        seenByA.insert(seenByA.end(), bytes.begin(), bytes.end());
        device.Send(std::vector<std::uint8_t>{'a'});
    };
    const FtHandle ha = Open(0);
    const FtHandle hb = Open(1);
    const std::array<std::uint8_t, 3> bytes{'A', 'B', 'C'};
    std::uint32_t written = 0;
    // The count decides how much is written, not the size of the span: 1 of the 3 bytes goes out
    // here.
    EXPECT_EQ(d2xx.FT_Write(hb, bytes, 1, &written), FtStatus::Ok);
    clock.Advance(3);
    EXPECT_EQ(d2xx.FT_Write(ha, bytes, 3, &written), FtStatus::Ok);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(d2xx.FT_Write(hb, bytes, 2, &written), FtStatus::Ok);
    EXPECT_EQ(seenByA, (std::vector<std::uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(b.Received(), (std::vector<std::uint8_t>{'A', 'A', 'B'}));
    // Each entry holds serial, bytes and the tick of the write, in call order over both bridges.
    // Received, by contrast, joins the writes to one device and loses their borders.
    EXPECT_EQ(d2xx.WriteLog(), (std::vector<HostWrite>{{"KXA00002", {'A'}, 0},
                                                       {"KXA00001", {'A', 'B', 'C'}, 3},
                                                       {"KXA00002", {'A', 'B'}, 3}}));
    EXPECT_EQ(a.PendingOutput(), 1u);

    // Without recording the device still hears the host, but nothing is kept.
    d2xx.SetRecording(false);
    // Empties the list of calls made so far, so that the check at the end proves the next write
    // was not recorded. The write log is not touched and keeps its three entries.
    d2xx.ClearCalls();
    EXPECT_EQ(d2xx.FT_Write(ha, bytes, 1, &written), FtStatus::Ok);
    EXPECT_EQ(seenByA.size(), 4u);
    EXPECT_EQ(a.Received().size(), 3u);
    EXPECT_EQ(d2xx.WriteLog().size(), 3u);
    EXPECT_TRUE(d2xx.Calls().empty());
}

// The two directions are held by different lines: CTS, set by the bridge, stops host writes, and
// RTS, set by the host, stops bridge output.
TEST_F(SimulatedBridges, RtsCtsHoldsWritesWhileCtsIsOffAndOutputWhileRtsIsOff) {
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    const FtHandle handle = Open(0);
    ASSERT_EQ(d2xx.FT_SetFlowControl(handle, kFtFlowRtsCts, 0x11, 0x13), FtStatus::Ok);
    ASSERT_EQ(d2xx.FT_SetTimeouts(handle, 20, 30), FtStatus::Ok);
    bridge.SetCts(false);
    const std::array<std::uint8_t, 2> bytes{1, 2};
    std::uint32_t written = 9;
    const std::uint32_t start = clock.TickCount();
    // With CTS off the write waits for its own time-out, the second value given, so 30 ms and not
    // 20. It then answers Ok with 0 written, and the device hears nothing.
    EXPECT_EQ(d2xx.FT_Write(handle, bytes, 2, &written), FtStatus::Ok);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(TicksSince(start, clock.TickCount()), 30u);
    EXPECT_TRUE(bridge.Received().empty());

    // A full transfer needs no latency, so RTS alone can be holding it back. Once RTS is set the
    // 62 bytes are there without the clock moving.
    bridge.Send(std::vector<std::uint8_t>(62, 7));
    EXPECT_EQ(Waiting(handle), 0u);  // RTS off: the host cannot take it
    ASSERT_EQ(d2xx.FT_SetRts(handle), FtStatus::Ok);
    EXPECT_EQ(Waiting(handle), 62u);
}

// Of 70 bytes sent, 62 are at the host and 8 sit in the bridge's open transfer. The purge must
// drop both parts: had the 8 survived, the count after 30 ms would be 9 instead of the 1 scheduled
// byte.
TEST_F(SimulatedBridges, PurgeDropsWhatWasSentButNotWhatIsScheduled) {
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    const FtHandle handle = Open(0);
    bridge.Send(std::vector<std::uint8_t>(70, 1));
    bridge.SendAfter(10, std::vector<std::uint8_t>{2});
    EXPECT_EQ(Waiting(handle), 62u);
    EXPECT_EQ(d2xx.FT_Purge(handle, kFtPurgeRx | kFtPurgeTx), FtStatus::Ok);
    EXPECT_EQ(Waiting(handle), 0u);
    clock.Advance(30);
    EXPECT_EQ(Waiting(handle), 1u);
    // A mask with a bit other than the two purge flags is refused.
    EXPECT_EQ(d2xx.FT_Purge(handle, 4), FtStatus::InvalidParameter);
}

TEST_F(SimulatedBridges, SettingsAreCheckedAndTheDeviceIsTold) {
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    std::vector<std::string> told;
    // Collects the names of the calls the device is told about. Refused settings must not appear,
    // and they leave the earlier values in place: the baud rate is still 781250 after the failed
    // 100.
    bridge.OnLineChange = [&](SimulatedFtdiDevice&, std::string_view call) {
        told.emplace_back(call);
    };
    const FtHandle handle = Open(0);
    EXPECT_EQ(d2xx.FT_SetBaudRate(handle, 781250), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetBaudRate(handle, 100), FtStatus::InvalidBaudRate);
    EXPECT_EQ(d2xx.FT_SetDataCharacteristics(handle, 8, 2, 0), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetDataCharacteristics(handle, 9, 2, 0), FtStatus::InvalidParameter);
    // The stop bit argument is a code, not a free number: 2 is kFtStopBits2, and 1 is no accepted
    // code.
    EXPECT_EQ(d2xx.FT_SetDataCharacteristics(handle, 8, 1, 0), FtStatus::InvalidParameter);
    EXPECT_EQ(d2xx.FT_SetFlowControl(handle, 0x0300, 0, 0), FtStatus::InvalidParameter);
    EXPECT_EQ(d2xx.FT_SetBreakOn(handle), FtStatus::Ok);
    EXPECT_EQ(bridge.Settings().baudRate, 781250u);
    EXPECT_EQ(bridge.Settings().stopBits, kFtStopBits2);
    EXPECT_TRUE(bridge.Settings().breakOn);
    EXPECT_EQ(told, (std::vector<std::string>{"FT_SetBaudRate", "FT_SetDataCharacteristics",
                                              "FT_SetBreakOn"}));
    // The text keeps the last failure. FT_SetBreakOn succeeded after it and did not clear it.
    EXPECT_EQ(d2xx.LastErrorText(), "FT_SetFlowControl: invalid parameter");
}

TEST_F(SimulatedBridges, UnpluggedDeviceLeavesTheListAndItsHandleFails) {
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    Add("KXA04002");
    const FtHandle handle = Open(0);
    ASSERT_EQ(d2xx.FT_SetTimeouts(handle, 100, 100), FtStatus::Ok);
    // Pulled 30 ms into a read that waits for an answer.
    const std::size_t actor = clock.AddActor([&] {
        if (clock.TickCount() >= 30 && bridge.IsPresent()) bridge.Unplug();
    });
    std::array<std::uint8_t, 4> buffer{};
    std::uint32_t got = 0;
    // The read ends at the moment of the unplug, at 30 ms, instead of waiting for its 100 ms
    // time-out.
    EXPECT_EQ(d2xx.FT_Read(handle, buffer, 4, &got), FtStatus::IoError);
    EXPECT_EQ(clock.TickCount(), 30u);
    // Must go before Replug: the tick is already past 30, so a live actor would unplug the bridge
    // again when next run.
    clock.RemoveActor(actor);

    std::uint32_t count = 0;
    EXPECT_EQ(d2xx.FT_ListDevices(&count, nullptr, kFtListNumberOnly), FtStatus::Ok);
    EXPECT_EQ(count, 1u);
    std::uint32_t status = 0;
    EXPECT_EQ(d2xx.FT_GetModemStatus(handle, &status), FtStatus::IoError);
    bridge.Send(std::vector<std::uint8_t>{1});  // a device without power sends nothing
    EXPECT_EQ(bridge.PendingOutput(), 0u);

    bridge.Replug();
    // Plugging the bridge back in does not revive the old handle; it has to be opened again.
    EXPECT_EQ(d2xx.FT_GetModemStatus(handle, &status), FtStatus::IoError);
    const FtHandle fresh = Open(0);  // back in its place in the listing
    EXPECT_EQ(d2xx.FT_GetModemStatus(fresh, &status), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_GetModemStatus(handle, &status), FtStatus::IoError);
    // A dead handle can still be closed, and doing so must not close the new session on the same
    // bridge.
    EXPECT_EQ(d2xx.FT_Close(handle), FtStatus::Ok);
    EXPECT_TRUE(bridge.IsOpen());
}

// CTS adds 0x10 and DSR adds 0x20 independently, so both give 0x30.
TEST_F(SimulatedBridges, ModemStatusCarriesCtsAndDsr) {
    SimulatedFtdiDevice& bridge = Add("KXA04001");
    const FtHandle handle = Open(0);
    struct Case {
        bool cts;
        bool dsr;
        std::uint32_t status;
    };
    const Case cases[] = {
        {false, false, 0x00}, {true, false, 0x10}, {false, true, 0x20}, {true, true, 0x30}};
    for (const Case& c : cases) {
        bridge.SetCts(c.cts);
        bridge.SetDsr(c.dsr);
        // Starts at a value no case expects, so the case with both lines off proves that a 0 was
        // really written.
        std::uint32_t status = 0xFFFF;
        EXPECT_EQ(d2xx.FT_GetModemStatus(handle, &status), FtStatus::Ok);
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(SimulatedBridges, InjectedFailuresHitTheNextCallsOfTheirFunctionOnly) {
    Add("KXA04001");
    const FtHandle handle = Open(0);
    // The count of 2 is used up only by FT_SetRts: the FT_SetDtr in between passes without
    // spending one, and the third FT_SetRts works again.
    d2xx.FailNext("FT_SetRts", FtStatus::IoError, 2);
    EXPECT_EQ(d2xx.FT_SetDtr(handle), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetRts(handle), FtStatus::IoError);
    EXPECT_EQ(d2xx.FT_SetRts(handle), FtStatus::IoError);
    EXPECT_EQ(d2xx.FT_SetRts(handle), FtStatus::Ok);
    EXPECT_EQ(d2xx.Calls().back(), (D2xxCall{"FT_SetRts"}));
}

// Text of four characters or more fills the field and leaves no NUL, so a reader must stop at the
// field's size and not treat it as a C string.
TEST(DeviceInfoField, TextEndsAtNulOrFillsTheField) {
    struct Case {
        std::string text;
        std::array<char, 4> field;
    };
    const Case cases[] = {
        {"", {0, 0, 0, 0}},
        {"AB", {'A', 'B', 0, 0}},
        {"ABCD", {'A', 'B', 'C', 'D'}},
        {"ABCDEF", {'A', 'B', 'C', 'D'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled with 'x' beforehand so that the zeros after a short text are known to be written
        // by the call.
        std::array<char, 4> field{'x', 'x', 'x', 'x'};
        FillDeviceInfoField(field, c.text);
        EXPECT_EQ(field, c.field);
    }
}

}  // namespace
}  // namespace platform
