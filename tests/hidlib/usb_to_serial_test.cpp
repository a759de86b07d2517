#include "hidlib/usb_to_serial.h"

#include <gmock/gmock.h>

#include <array>
#include <numeric>
#include <vector>

#include "tests/hidlib/kxhid_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Counting(std::size_t count, std::uint8_t first = 0) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class ReportProtocol : public KxhidTest {
protected:
    ReportProtocol() : device(AddInstrument()), handle(Open()) { device.ClearTraffic(); }

    // Reads count bytes with the handle's time-outs; returns what came.
    Bytes ReadBytes(KX_DWORD count) {
        Bytes bytes(count);
        KX_DWORD got = 0;
        EXPECT_EQ(KX_Read(handle, bytes.data(), count, &got), KX_OK);
        bytes.resize(got);
        return bytes;
    }

    kxhid::SimulatedHidDevice& device;
    KX_HANDLE handle;
};

TEST_F(ReportProtocol, WritesGoOutAsReportsOfAtMost61BytesInOrder) {
    const Bytes bytes = Counting(200);
    KX_DWORD accepted = 0;
    ASSERT_EQ(KX_Write(handle, bytes.data(), 200, &accepted), KX_OK);
    EXPECT_EQ(accepted, 200u);
    ASSERT_TRUE(backend.WaitUntil([&] { return device.OutputPayloads().size() == 4; }));
    const auto payloads = device.OutputPayloads();
    EXPECT_EQ(payloads, (std::vector<Bytes>{Counting(61), Counting(61, 61), Counting(61, 122),
                                            Counting(17, 183)}));
    // Every report is the full 63 bytes, unused bytes zero.
    const kxhid::SimulatedReport last = device.Traffic().back();
    ASSERT_EQ(last.bytes.size(), 63u);
    EXPECT_EQ(last.bytes[0], 2);
    EXPECT_EQ(last.bytes[1], 17);
    EXPECT_EQ(Bytes(last.bytes.begin() + 19, last.bytes.end()), Bytes(44, 0));
}

TEST_F(ReportProtocol, SerialInputIsReadBackWithItsLengthByteObeyed) {
    device.SendSerial(Counting(70));
    device.SendRawInput({1, 3, 0xA1, 0xA2, 0xA3, 0xEE, 0xEE});  // bytes past n are padding
    device.SendRawInput({9, 5, 1, 2, 3, 4, 5});                 // unknown id: ignored
    Settle();
    Bytes expected = Counting(70);
    expected.insert(expected.end(), {0xA1, 0xA2, 0xA3});
    EXPECT_EQ(ReadBytes(73), expected);
}

TEST_F(ReportProtocol, ALengthByteAbove61IsCutTo61AndCounted) {
    Bytes report{1, 200};
    const Bytes payload = Counting(61, 1);
    report.insert(report.end(), payload.begin(), payload.end());
    device.SendRawInput(report);
    Settle();
    EXPECT_EQ(ReadBytes(100), payload);
    EXPECT_EQ(Worker(handle).ClampedReports(), 1u);
}

TEST_F(ReportProtocol, AReportThatDoesNotFitTheReceiveRingIsDroppedWholeAndCounted) {
    KX_Close(handle);
    ASSERT_EQ(KX_SetBufferSizes(1024, 1024), KX_OK);
    handle = Open();
    device.SendSerial(Counting(993));  // 30 of 1023 stay free
    device.SendSerial(Bytes(40, 0xEE));
    device.SendSerial(Bytes(30, 0x77));
    Settle();
    KX_DWORD waiting = 0;
    EXPECT_EQ(KX_GetQueueStatus(handle, &waiting), KX_OK);
    EXPECT_EQ(waiting, 1023u);
    EXPECT_EQ(Worker(handle).DroppedBytes(), 40u);
    const Bytes all = ReadBytes(1023);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 993), Counting(993));
    EXPECT_EQ(Bytes(all.begin() + 993, all.end()), Bytes(30, 0x77));
}

TEST_F(ReportProtocol, APartReadWaitsForTheLatencySinceTheRingWasLastFoundEmpty) {
    struct Case {
        std::uint8_t latencyMs;
        std::uint32_t elapsedMs;  // from the read that found the ring empty
    };
    // The read first polls once for 5 ms (read time-out 0); a latency within that adds
    // nothing, a longer one waits until it has run.
    for (const Case& c : {Case{4, 5}, Case{20, 20}}) {
        SCOPED_TRACE(int(c.latencyMs));
        ASSERT_EQ(KX_SetLatencyTimer(handle, c.latencyMs), KX_OK);
        EXPECT_EQ(ReadBytes(10), Bytes{});  // stamps the empty ring
        const std::uint32_t start = clock.TickCount();
        device.SendSerial(Bytes{1, 2, 3, 4});
        Settle();
        EXPECT_EQ(ReadBytes(10), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(clock.TickCount() - start, c.elapsedMs);
    }
}

TEST_F(ReportProtocol, AReadWaitsUpToItsTimeOutForTheWholeCount) {
    ASSERT_EQ(KX_SetTimeouts(handle, 20, 20), KX_OK);
    const std::uint32_t start = clock.TickCount();
    EXPECT_EQ(ReadBytes(4), Bytes{});
    EXPECT_EQ(clock.TickCount() - start, 25u);  // 5 ms polls until more than 20 ms passed
}

TEST_F(ReportProtocol, DeviceDataIsCollectedFromItsAnswerPieces) {
    device.SetDeviceDataAnswer([](std::uint32_t selector, std::uint32_t count) {
        return Counting(count, static_cast<std::uint8_t>(selector));
    });
    Bytes data(100, 0);
    EXPECT_EQ(KX_ReadDeviceData(handle, 0x11223344, 100, data.data()), KX_OK);
    EXPECT_EQ(data, Counting(100, 0x44));  // answered as 61 + 39
    EXPECT_EQ(Features(device), (std::vector<Bytes>{{5, 7, 0x44, 0x33, 0x22, 0x11, 100, 0, 0, 0}}));
}

TEST_F(ReportProtocol, DeviceDataFailsAfterOneSecondOfSilenceAndIgnoresLatePieces) {
    Bytes data(100, 0);
    const std::uint32_t start = clock.TickCount();
    EXPECT_EQ(KX_ReadDeviceData(handle, 1, 100, data.data()), KX_OTHER_ERROR);
    EXPECT_EQ(clock.TickCount() - start, 1100u);
    data.clear();
    data.shrink_to_fit();
    // The request is over: a late piece must not land in the caller's (now freed) buffer.
    device.SendRawInput({6, 4, 1, 2, 3, 4});
    Settle();
    device.SetFeatureWritesFail(true);
    Bytes more(4, 0);
    EXPECT_EQ(KX_ReadDeviceData(handle, 1, 4, more.data()), KX_OTHER_ERROR);
}

TEST_F(ReportProtocol, ThreeFailedWritesInARowEndTheWorker) {
    device.FailNextIo(0, 3);
    const Bytes bytes = Counting(200);
    KX_DWORD accepted = 0;
    ASSERT_EQ(KX_Write(handle, bytes.data(), 200, &accepted), KX_OK);
    KX_DWORD waiting = 0;
    EXPECT_TRUE(backend.WaitUntil(
        [&] { return KX_GetQueueStatus(handle, &waiting) == KX_DEVICE_NOT_FOUND; }));
    EXPECT_EQ(KX_Close(handle), KX_OK);
    EXPECT_EQ(FreeCount(), 1u);
}

// A quiet device's reads time out; failed reads apart in time are not errors in a row.
TEST_F(ReportProtocol, FailedReadsApartInTimeLeaveTheLinkUp) {
    for (int i = 0; i < 3; ++i) {
        device.FailNextIo(1, 0);
        const std::size_t reads = device.ReadsStarted();
        // Two reads begun after this one: the failed one, and one after a read that timed out.
        ASSERT_TRUE(backend.WaitUntil([&] { return device.ReadsStarted() >= reads + 3; }));
    }
    device.SendSerial(Bytes{9, 8, 7});
    Settle();
    EXPECT_EQ(ReadBytes(3), (Bytes{9, 8, 7}));
}

TEST_F(ReportProtocol, TwoFailedReadsAreOutlivedAndTheLinkGoesOn) {
    device.FailNextIo(2, 0);
    device.SendSerial(Bytes{9, 8, 7});
    Settle();
    EXPECT_EQ(ReadBytes(3), (Bytes{9, 8, 7}));
}

}  // namespace
