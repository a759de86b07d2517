/*
 * Drives the direct control against a simulated instrument and checks both directions of the link.
 * Commands go out as 'C' frames of a code and four bytes, queries as 'Q' frames of a code and
 * eight bytes, and extended queries bring back whole blocks that land in the settings,
 * calibration, option or sample storage. The fixture computes its query answers from the request,
 * so expected results can be worked out by hand. Other tests cover what a caller sees when a value
 * is out of range, a query fails, the link is busy, the despatcher is missing or the port is
 * closed.
 */
#include "instrument/qvb_direct.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/scope_exit.h"
#include "tests/instrument/link_fakes.h"

namespace {

using simulator::HostFrame;
using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

class DirectControl : public LinkTest {
protected:
    DirectControl() {
        control.SetDespatcher(despatch.get());
        // Each query answers its code and its eight parameter bytes plus one, so every byte
        // of the answer is known.
        instrument->OnQuery = [](std::uint8_t code, std::span<const std::uint8_t> parameters,
                                 std::span<std::uint8_t, 8> result) -> std::uint8_t {
            // Zero parameters give 1 to 8, so a result read from the wrong offset differs.
            for (std::size_t i = 0; i < 8; ++i)
                result[i] = static_cast<std::uint8_t>(parameters[i] + i + 1);
            return code == 99 ? 1 : 0;
        };
    }

    // Needs at least one recorded frame, so call it only after something was sent.
    HostFrame LastFrame() const { return instrument->Frames().back(); }

    TQVBdirectcontrol control{record, clock, host};
};

TEST_F(DirectControl, CommandsCarryTheirParameterEncodings) {
    struct Case {
        const char* name;
        std::function<bool(TQVBdirectcontrol&)> send;
        Bytes body;
    };
    // Numbers go out low byte first: 500 is 0x01F4 and leaves as 244, 1, and the long 0x01020304
    // fills all four bytes as 4, 3, 2, 1. The first argument of SendItestCode leaves with ten
    // added, 3 as 13.
    const Case cases[] = {
        {"none", [](auto& c) { return c.ClearLcd(); }, {172, 0, 0, 0, 0}},
        {"flag", [](auto& c) { return c.SetCellRelay(true); }, {66, 1, 0, 0, 0}},
        {"byte", [](auto& c) { return c.SetCurrentRange(5); }, {64, 5, 0, 0, 0}},
        {"word", [](auto& c) { return c.SetPdac(0x1234); }, {17, 0x34, 0x12, 0, 0}},
        {"words",
         [](auto& c) { return c.SetDdsFrequency(0x1234, 0x56); },
         {21, 0x34, 0x12, 0x56, 0}},
        {"long", [](auto& c) { return c.SetPdacHires(0x01020304); }, {90, 4, 3, 2, 1}},
        {"mux 255", [](auto& c) { return c.SetMuxChannel(255); }, {49, 255, 0, 0, 0}},
        {"tone", [](auto& c) { return c.PlayTone(500, 128, 10); }, {44, 244, 1, 128, 10}},
        {"test board", [](auto& c) { return c.SendItestCode(3, 1000); }, {57, 13, 0, 232, 3}},
        {"second DAC", [](auto& c) { return c.SetSdac2(3, 0x1234); }, {78, 3, 0, 0x34, 0x12}},
        {"timer value", [](auto& c) { return c.SetTimerValue(2, 0x0102); }, {133, 2, 0, 2, 1}},
        {"timer clock",
         [](auto& c) { return c.SetTimerInternalClock(2, true); },
         {136, 2, 1, 0, 0}},
        {"memory", [](auto& c) { return c.WriteMemoryByte(0x1234, 9); }, {200, 0x34, 0x12, 9, 0}},
        {"date", [](auto& c) { return c.SetClockDate(20, 26, 12, 14); }, {141, 20, 26, 12, 14}},
        {"quit", [](auto& c) { return c.QuitFirmware(); }, {255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.send(control));
        EXPECT_EQ(LastFrame(), (HostFrame{'C', c.body}));
    }
}

TEST_F(DirectControl, CpuClockIsFollowedByItsScale) {
    // A single call sends two commands: code 118 with the clock value, then code 132, which
    // carries 200 for a clock of 20.
    EXPECT_TRUE(control.SetCpuClock(20));
    const auto& frames = instrument->Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (HostFrame{'C', {118, 20, 0, 0, 0}}));
    EXPECT_EQ(frames[1], (HostFrame{'C', {132, 200, 0, 0, 0}}));
}

TEST_F(DirectControl, ValuesOutOfRangeSendNothing) {
    EXPECT_THROW(control.SetMuxChannel(256), platform::RangeError);
    EXPECT_THROW(control.SetCalStick(256), platform::RangeError);
    // Ten is added before sending, and 65526 + 10 = 65536 no longer fits a word. For the largest
    // int below, the sum itself would overflow, so the range has to be checked without relying on
    // it.
    EXPECT_THROW(control.SendItestCode(65526, 0), platform::RangeError);
    EXPECT_THROW(control.SendItestCode(0, 65536), platform::RangeError);
    EXPECT_THROW(control.SendItestCode(std::numeric_limits<int>::max(), 0), platform::RangeError);
    // A sample takes four bytes and the request carries the byte count in a word: 16384 * 4 =
    // 65536 is one too many.
    EXPECT_THROW(control.ReadSignalTrace(16384, 1), platform::RangeError);
    EXPECT_TRUE(instrument->Frames().empty());
}

TEST_F(DirectControl, BaudRateChangesAfterTheAcknowledgement) {
    EXPECT_TRUE(control.SetBaudRate(4));
    EXPECT_EQ(LastFrame(), (HostFrame{'C', {3, 4, 0, 0, 0}}));
    // The host's port has to follow the instrument to the new rate; index 4 ends as 260417 baud on
    // the bridge.
    EXPECT_EQ(despatch->Port().BaudIndex(), 4);
    EXPECT_EQ(bridge->Settings().baudRate, 260417u);
}

TEST_F(DirectControl, SettledReadingsWaitTheProgramWideSettleTime) {
    // The test windows lengthen the wait for slow loads; a fixed wait would read too early.
    DirectControlTimings().AdcSettleTime = 1500;
    // The timings are shared by the whole program. Restoring them on scope exit keeps the long
    // wait out of later tests, even if something leaves this one early.
    const platform::ScopeExit reset([] { DirectControlTimings().Reset(); });
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    const std::function<bool()> reads[] = {[&] { return control.ReadAdcSettled(x, y); },
                                           [&] { return control.ReadAdcAveraged(4, x, y); }};
    for (const auto& read : reads) {
        const std::uint32_t start = clock.TickCount();
        EXPECT_TRUE(read());
        // The clock is virtual, so the full wait can be demanded without the test taking that
        // long.
        EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 1500u);
    }
}

TEST_F(DirectControl, QueriesSendTheirWordsAndReadTheirAnswerBytes) {
    // The first answer byte is the first parameter plus one: 15 gives 16.
    EXPECT_EQ(control.ReadConfigByte(15), 16);
    EXPECT_EQ(LastFrame(), (HostFrame{'Q', {126, 15, 0, 0, 0, 0, 0, 0, 0}}));

    EXPECT_EQ(control.SendCellBusCommand(3, 4), 4);  // low byte of r3: 0xFF + 5, cut to 8 bits
    // The arguments change places: the second, 4, leads and the first, 3, follows.
    EXPECT_EQ(LastFrame(), (HostFrame{'Q', {22, 4, 3, 0, 0, 0xFF, 0xFF, 0, 0}}));

    EXPECT_EQ(control.SendPeripheralCommandData(3, 4, 0x0102), 6);  // high byte of r3 (0 + 6)
    EXPECT_EQ(LastFrame(), (HostFrame{'Q', {21, 4, 3, 2, 1, 0, 0, 0, 0}}));

    std::uint16_t x = 0;
    std::uint16_t y = 0;
    const std::uint32_t start = clock.TickCount();
    EXPECT_TRUE(control.ReadAdcAveraged(50, x, y));
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 200u);
    EXPECT_EQ(LastFrame(), (HostFrame{'Q', {24, 0, 0, 0, 0, 50, 0, 0, 0}}));
    // The leading parameters are zero, so the answer begins 1, 2, 3, 4, which reads as the words
    // 0x0201 and 0x0403.
    EXPECT_EQ(x, 0x0201);
    EXPECT_EQ(y, 0x0403);

    std::uint32_t size = 0;
    std::uint32_t free = 0;
    EXPECT_TRUE(control.ReadDiskSpace(size, free));
    // The answer bytes 1 to 8 split into two 32-bit values, low byte first.
    EXPECT_EQ(size, 0x04030201u);
    EXPECT_EQ(free, 0x08070605u);

    std::uint8_t kind = 0;
    bool present = false;
    EXPECT_TRUE(control.ReadInternalBooster(kind, present));
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(present);

    EXPECT_TRUE(control.ReadPortBit(2, 3));
    EXPECT_EQ(LastFrame(), (HostFrame{'Q', {201, 2, 3, 0, 0, 0, 0, 0, 0}}));

    std::array<std::uint8_t, 16> eeprom{};
    for (std::size_t i = 0; i < 16; ++i) eeprom[i] = static_cast<std::uint8_t>(0xA0 + i);
    EXPECT_TRUE(control.WriteBackplaneEeprom(eeprom));
    const auto& frames = instrument->Frames();
    // Sixteen bytes do not fit the eight parameter bytes of a query, so they go as two: code 41
    // with the first half, code 42 with the second.
    EXPECT_EQ(frames[frames.size() - 2],
              (HostFrame{'Q', {41, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}}));
    EXPECT_EQ(frames.back(),
              (HostFrame{'Q', {42, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF}}));
}

TEST_F(DirectControl, FailedQueriesZeroTheirResultsExceptTheFourWordForm) {
    // This status makes the queries that follow fail. The sevens put in beforehand tell a result
    // that was zeroed from one left alone.
    instrument->SetWrongStatus(2);
    std::array<std::uint16_t, 4> words{7, 7, 7, 7};
    EXPECT_FALSE(control.ReadChannelNumber(words));
    EXPECT_THAT(words, ElementsAre(7, 7, 7, 7));
    std::uint16_t x = 7;
    std::uint16_t y = 7;
    EXPECT_FALSE(control.ReadAdc(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // This form has no separate success result, so a zero can also mean that the query failed.
    EXPECT_EQ(control.ReadShutoffCause(), 0);
}

// A query the busy link refuses sends nothing and reads as zeros, never as its own request.
TEST_F(DirectControl, QueriesRefusedByABusyLinkReadAsZeros) {
    despatch->StartScan(0, 0);
    // Outside the scan mode the queries would be sent and answered, and the checks below would say
    // nothing about a busy link, so the test stops here.
    ASSERT_EQ(despatch->Mode(), LinkMode::Scan);
    instrument->ClearFrames();
    // A request taken for its own answer would give 15 here, its first parameter byte.
    EXPECT_EQ(control.ReadConfigByte(15), 0);
    EXPECT_EQ(control.ReadMemoryByte(0x1234), 0);
    EXPECT_FALSE(control.ReadPortBit(3, 0));
    std::uint16_t x = 7;
    std::uint16_t y = 7;
    EXPECT_FALSE(control.ReadAdc(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(instrument->Frames().empty());
}

TEST_F(DirectControl, WithoutDespatcherNothingIsSentAndOutputsKeepTheirValues) {
    control.SetDespatcher(nullptr);
    EXPECT_FALSE(control.SetCellRelay(true));
    std::uint16_t x = 7;
    std::uint16_t y = 8;
    EXPECT_FALSE(control.ReadAdc(x, y));
    // Unlike a failed query, which writes zeros, a missing despatcher leaves the outputs
    // untouched, so a caller cannot count on zeros after every false return.
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_FALSE(control.WriteCalibration());
    EXPECT_FALSE(control.ReadCalibration());
    control.Synchronize(0);
    EXPECT_TRUE(instrument->Frames().empty());
    // Synchronize reports no progress either when it has no despatcher.
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(DirectControl, ExtendedQueriesFillTheirDestinations) {
    Bytes settings(109);
    // The values 1 to 109 differ from byte to byte, so a block stored at an offset shows.
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<std::uint8_t>(i + 1);
    instrument->SetExtendedBlock(211, settings);
    EXPECT_TRUE(control.ReadSettings());
    EXPECT_EQ(Bytes(control.SettingsBlock().begin(), control.SettingsBlock().end()), settings);

    // 2000 bytes are more than the block takes: index 1479 is filled, while a byte near the end of
    // the stored record must keep its value, which is saved before the read.
    Bytes calibration(2000, 0x5C);
    instrument->SetExtendedBlock(212, calibration);
    const std::uint8_t after = record.Image()[envoption_layout::kStoredBytes - 2];
    EXPECT_TRUE(control.ReadCalibration());
    EXPECT_EQ(record.CalibrationBlock()[1479], 0x5C);
    EXPECT_EQ(record.Image()[envoption_layout::kStoredBytes - 2], after);

    instrument->SetExtendedBlock(214, Bytes(96, 0x14));
    EXPECT_TRUE(control.ReadFactoryOptions());
    EXPECT_EQ(record.FactoryOptionBlock()[95], 0x14);
    instrument->SetExtendedBlock(215, Bytes(80, 0x15));
    EXPECT_TRUE(control.ReadPublicOptions());
    EXPECT_EQ(record.PublicOptionBlock()[79], 0x15);
    instrument->SetExtendedBlock(217, Bytes(192, 0x17));
    EXPECT_TRUE(control.ReadTessel32Currents());
    EXPECT_EQ(control.Tessel32Currents()[191], 0x17);
    instrument->SetExtendedBlock(219, Bytes(16, 0x19));
    std::array<std::uint8_t, 16> eeprom{};
    EXPECT_TRUE(control.ReadBackplaneEeprom(eeprom));
    EXPECT_EQ(eeprom[15], 0x19);

    EXPECT_TRUE(control.ReadSignalTrace(8, 5));
    // Eight samples of four bytes make 32, the first word of the request; the second argument and
    // the sample count follow it.
    EXPECT_EQ(LastFrame(), (HostFrame{'Q', {216, 32, 0, 5, 0, 8, 0, 0, 0}}));
    EXPECT_EQ(control.SampleBuffer()[31], 31);
    // Byte 31 is the last one written, and byte 32 still holds zero.
    EXPECT_EQ(control.SampleBuffer()[32], 0);
    // 300 samples are cut at the buffer's 1024 bytes.
    EXPECT_TRUE(control.ReadCurrentInterrupt(300, 1));
    // The expected pattern is the index cut to 8 bits, so 1023 (0x3FF) reads as 255.
    EXPECT_EQ(control.SampleBuffer()[1023], static_cast<std::uint8_t>(1023));

    std::string text;
    instrument->SetExtendedBlock(210, Bytes{'a', '.', 'k', '\r', '\n'});
    EXPECT_TRUE(control.ReadDirectory(3, text));
    EXPECT_EQ(LastFrame(), (HostFrame{'Q', {210, 3, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(text, "a.k\r\n");
    instrument->SetExtendedBlock(210, {});
    // An empty listing still returns true; only the text tells the caller that nothing was read.
    EXPECT_TRUE(control.ReadDirectory(3, text));
    EXPECT_EQ(text, "cannot read");
}

// A transient or trace shorter than asked for would leave the samples of an earlier one behind
// it in the buffer, to be evaluated as this one's.
TEST_F(DirectControl, ShortTransientOrTraceReplyFailsAndKeepsTheBuffer) {
    // Both readers have the same signature, so a member pointer can run the same steps for each
    // code.
    const struct {
        std::uint8_t code;
        bool (TQVBdirectcontrol::*read)(std::uint16_t, std::uint16_t);
    } rows[] = {{218, &TQVBdirectcontrol::ReadCurrentInterrupt},
                {216, &TQVBdirectcontrol::ReadSignalTrace}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int{row.code});
        host.lines.clear();
        // 50 samples of four bytes are 200 bytes, so this reply is complete and fills the buffer
        // with a known value.
        instrument->SetExtendedBlock(row.code, Bytes(200, 0x11));
        EXPECT_TRUE((control.*row.read)(50, 2));
        const auto before = control.SampleBuffer();
        // The different fill value would show if even a part of the short reply reached the
        // buffer.
        instrument->SetExtendedBlock(row.code, Bytes(40, 0xEE));
        EXPECT_FALSE((control.*row.read)(50, 2));
        EXPECT_EQ(control.SampleBuffer(), before);
        EXPECT_THAT(host.With("message"),
                    ElementsAre("message short reply to ext.query " + std::to_string(row.code) +
                                ": 40 of 200 bytes"));
        // A full reply is taken again afterwards: the failure leaves nothing behind that blocks
        // the next read.
        instrument->SetExtendedBlock(row.code, Bytes(200, 0xEE));
        EXPECT_TRUE((control.*row.read)(50, 2));
        EXPECT_EQ(control.SampleBuffer()[199], 0xEE);
    }
}

TEST_F(DirectControl, SynchronizeWritesReadsAndSetsTheId) {
    instrument->SetExtendedBlock(212, Bytes(1480, 0x33));
    control.Synchronize(4);
    const auto& frames = instrument->Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].body[0], 212);
    // The checksum is read back from the record after Synchronize has stored it there. Its lowest
    // two bytes go into command 101, low byte first; the bits above them are not sent.
    const std::uint32_t checksum = record.Get(envoption_layout::kChecksum);
    EXPECT_EQ(checksum, record.ComputeChecksum());
    EXPECT_EQ(frames[1], (HostFrame{'C',
                                    {101, static_cast<std::uint8_t>(checksum),
                                     static_cast<std::uint8_t>(checksum >> 8), 0, 0}}));
    EXPECT_THAT(host.With("main"),
                ElementsAre("main updating sync", "main set Id", "main Synchronized"));

    instrument->ClearFrames();
    host.lines.clear();
    // With 0 instead of 4, the public options are written first, then the calibration is read, and
    // the id is set last. The list of lead bytes pins that order.
    control.Synchronize(0);
    std::vector<std::uint8_t> leads;
    for (const HostFrame& frame : instrument->Frames()) leads.push_back(frame.lead);
    EXPECT_THAT(leads, ElementsAre('P', 'Q', 'C'));
    EXPECT_EQ(instrument->Frames()[0].body[0], 2);
    EXPECT_THAT(host.With("main"), ElementsAre("main updating sync", "main writing public options",
                                               "main reading calibration", "main calibration read",
                                               "main set Id", "main Synchronized"));

    instrument->ClearFrames();
    host.lines.clear();
    // With the port closed nothing is sent, and not even the first progress line appears.
    despatch->SetPortOpen(false);
    control.Synchronize(4);
    EXPECT_TRUE(instrument->Frames().empty());
    EXPECT_TRUE(host.lines.empty());
}

}  // namespace
