// The PGA tab's FastScan calibrations and high-resolution reads on a channel of the simulated
// instrument, with the scripted FastScan board library loaded for real.

#include "service/fastscan_calibration.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "channel/torvane0.h"
#include "data/tdatacalc.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "platform/errors.h"
#include "service/service_channel.h"
#include "tests/channel/channel_test_support.h"
#include "tests/instrument/fastscan_test_support.h"

namespace {

namespace layout = envoption_layout;
using simulator::HostFrame;
using testing::IsEmpty;

// One connected channel whose instrument and board answer from queues that a test fills before it
// calls the service. Instrument queries take potentialWords and memoryBytes from the front, one
// entry per query, so a test must list them in the order the service measures. Board data goes
// through ScriptAcquisitions instead, because it has to wait for the arming.
class FastScanCalibrationTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        fastScanLibrary = FakeBoard::Path();
        Build(1);
        Connect(1);
        // The averaged ADC query answers the next scripted potential word; Sample answers
        // gain index 0 and range 0.
        Instrument().OnQuery = [this](std::uint8_t code, std::span<const std::uint8_t>,
                                      std::span<std::uint8_t, 8> result) {
            // An empty queue leaves the result bytes as they came in, so a test that scripts too
            // few words gets no error from here.
            if (code == 24 && !potentialWords.empty()) {
                const std::uint16_t word = potentialWords.front();
                potentialWords.pop_front();
                result[2] = static_cast<std::uint8_t>(word & 0xFF);
                result[3] = static_cast<std::uint8_t>(word >> 8);
            }
            if (code == 200 && !memoryBytes.empty()) {
                result[0] = memoryBytes.front();
                memoryBytes.pop_front();
            }
            if (code == 6)
                for (std::size_t i = 0; i < 6; ++i) result[i] = static_cast<std::uint8_t>(0xA0 + i);
            return std::uint8_t{0};
        };
        // Connecting has already sent frames; dropping them lets the tests count only what the
        // service call itself sends.
        Instrument().ClearFrames();
    }
    simulator::SimulatedInstrument& Instrument() { return *instruments[0]; }
    Ttorvane0& Channel() { return channels->GetChannel(1); }
    // Expected voltages go through the channel's own conversion, so the tests hold whatever
    // calibration the channel has loaded.
    long double Potential(std::uint16_t word) {
        return Channel().DataCalc().RawToPotential(word, 0);
    }
    // Reads a 16-bit code from the record's block, low byte first: bytes 2 and 1 give 2 + 256 * 1
    // = 258.
    std::uint16_t BlockWord(std::size_t offset) {
        const auto block = Channel().Record().CalibrationBlock();
        return static_cast<std::uint16_t>(block[offset] + 256 * block[offset + 1]);
    }
    // Looks for a 'P' frame since the last ClearFrames. It shows that a block went out, not what
    // was in it; the tests check the contents in the record.
    bool SentCalibrationBlock() {
        for (const HostFrame& frame : Instrument().Frames())
            if (frame.lead == 'P') return true;
        return false;
    }
    // The board's acquisitions, one per arming: each holds n points of the same two words.
    // The board empties its queue before it arms, so each goes in once the board is armed.
    void ScriptAcquisitions(FakeBoard& board,
                            std::vector<std::pair<std::uint16_t, std::uint16_t>> words, int n = 4) {
        // Drops what an earlier script left undelivered, such as the 1 V buffer when a calibration
        // already failed at 0 V.
        acquisitions.clear();
        for (const auto& [first, second] : words) {
            std::vector<std::uint8_t> bytes;
            for (int i = 0; i < n; ++i)
                for (const std::uint16_t word : {first, second}) {
                    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
                    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
                }
            acquisitions.push_back(bytes);
        }
        // The clock runs this actor as virtual time passes. It keeps a reference to the board, and
        // its handle replaces the one in actor, so an earlier actor must be removed before this
        // method is called again.
        actor = clock.AddActor([this, &board] {
            std::size_t arms = 0;
            for (const std::string& call : board.Calls()) arms += call == "Arm" ? 1 : 0;
            // More "Arm" calls than served means a new arming is waiting for data. The count
            // covers the board's whole call log, so served carries over from one script to the
            // next; set back to 0, it would take old armings for new ones and queue a buffer too
            // early.
            if (arms > served && !acquisitions.empty()) {
                board.QueueBuffer(acquisitions.front());
                acquisitions.pop_front();
                served = arms;
            }
        });
    }
    void TearDown() override {
        // The board was a local of the test body and is gone by now, so the actor that refers to
        // it has to leave the clock before the base class tears down.
        if (actor) clock.RemoveActor(*actor);
        ChannelTest::TearDown();
    }

    std::deque<std::vector<std::uint8_t>> acquisitions;
    std::size_t served = 0;
    std::optional<std::size_t> actor;
    std::deque<std::uint16_t> potentialWords;
    std::deque<std::uint8_t> memoryBytes;
};

// The six measurements go, in order, to E1..E4, Z1 and Z2; the codes land at block offsets
// 886 (zero code) and 888 (gain code) and the block is sent.
TEST_F(FastScanCalibrationTest, DacCalibrationStoresItsCodesFromTheSixMeasurements) {
    FakeBoard board;
    // About 4.5 V and 4.95 V over the 45000 board codes, and a zero crossing between Z1 and Z2.
    const std::uint16_t e[] = {32768, 44564, 32768, 45744, 32742, 32847};
    // The first two words give one slope and the next two the other: 11796 and 12976 counts over
    // the same DAC step. The last two are the readings for the zero code.
    potentialWords.assign(std::begin(e), std::end(e));
    ServiceChannel service = ServiceChannelOf(Channel());
    const auto result = CalibrateFastScanDac(service);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->gainCode, FastScanDacGainCode(Potential(e[0]), Potential(e[1]),
                                                    Potential(e[2]), Potential(e[3])));
    EXPECT_EQ(result->zeroCode, AcInputZeroCode(Potential(e[4]), Potential(e[5])));
    EXPECT_EQ(BlockWord(kAcInputZeroCodeOffset), result->zeroCode);
    EXPECT_EQ(BlockWord(kFastScanDacGainCodeOffset), result->gainCode);
    EXPECT_TRUE(SentCalibrationBlock());
    // The board's DAC offset steps 10000, 55000, 10000, 55000 and back to mid-scale.
    std::vector<std::string> offsets;
    for (const std::string& call : board.Calls())
        if (call.rfind("SetDACOffset", 0) == 0) offsets.push_back(call);
    EXPECT_THAT(offsets, testing::ElementsAre("SetDACOffset 10000", "SetDACOffset 55000",
                                              "SetDACOffset 10000", "SetDACOffset 55000",
                                              "SetDACOffset 32768"));
}

// Both pairs rise by 4000 counts, so the slope difference is zero and the gain code cannot be
// computed. The last two words would still give a valid zero code, which must not be stored on its
// own.
TEST_F(FastScanCalibrationTest, EqualSlopesStoreNothingAndSendNoBlock) {
    FakeBoard board;
    potentialWords = {33768, 37768, 33768, 37768, 32700, 32900};
    // Copied into a vector so that the snapshot cannot change along with the record.
    const auto before = std::vector<std::uint8_t>(Channel().Record().CalibrationBlock().begin(),
                                                  Channel().Record().CalibrationBlock().end());
    ServiceChannel service = ServiceChannelOf(Channel());
    EXPECT_ANY_THROW(CalibrateFastScanDac(service));
    EXPECT_EQ(std::vector<std::uint8_t>(Channel().Record().CalibrationBlock().begin(),
                                        Channel().Record().CalibrationBlock().end()),
              before);
    EXPECT_FALSE(SentCalibrationBlock());
}

TEST_F(FastScanCalibrationTest, AdcCalibrationStoresTheOffsetsAndGainsAtTheirFields) {
    FakeBoard board;
    // The board's first word is inverted and both are offset binary: 0x8000 ^ 0xFFFF - x.
    ScriptAcquisitions(board, {{0x7FFF - 100, 0x8000 ^ 30000}, {0x7FFF - 1100, 0x8000 ^ 38000}});
    ServiceChannel service = ServiceChannelOf(Channel());
    const std::uint32_t start = clock.TickCount();
    const auto result = CalibrateFastScanAdc(service, clock);
    ASSERT_TRUE(result.has_value());
    EXPECT_GE(clock.TickCount() - start, 200u);  // 100 ms after each potential
    // The first word is 32767 - 100 = 32667; inverted it is 65535 - 32667 = 32868, and flipping
    // the top bit leaves 100. The offsets come from the first acquisition, the one at 0 V.
    EXPECT_EQ(result->currentOffset, 100);
    EXPECT_EQ(result->potentialOffset, 30000);
    const TEnvoptionfile& record = Channel().Record();
    EXPECT_EQ(record.Get(layout::kFastScanCurrentOffset), 100);
    EXPECT_EQ(record.Get(layout::kFastScanPotentialOffset), 30000);
    // The record holds the gain rounded to a Real48, a relative error of about 1e-12, so the
    // comparison scales its tolerance with the gain instead of asking for equality.
    EXPECT_NEAR(record.Get(layout::kFastScanCurrentGain), result->currentGain,
                1e-9L * std::fabs(result->currentGain));  // Real48 keeps 39 bits
    EXPECT_NEAR(record.Get(layout::kFastScanPotentialGain), result->potentialGain,
                1e-9L * std::fabs(result->potentialGain));
    EXPECT_EQ(result->Labels()[0], "100");
    EXPECT_EQ(result->Labels()[2], "30000");
    EXPECT_TRUE(SentCalibrationBlock());
}

// The same words at both potentials leave a difference of zero to divide by. The offsets 100 and
// 30000 are already known at that point, yet the record must keep its default 32768.
TEST_F(FastScanCalibrationTest, EqualAdcReadingsLeaveTheDefaultsAndSendNoBlock) {
    FakeBoard board;
    ScriptAcquisitions(board, {{0x7FFF - 100, 0x8000 ^ 30000}, {0x7FFF - 100, 0x8000 ^ 30000}});
    ServiceChannel service = ServiceChannelOf(Channel());
    EXPECT_ANY_THROW(CalibrateFastScanAdc(service, clock));
    const TEnvoptionfile& record = Channel().Record();
    EXPECT_EQ(record.Get(layout::kFastScanCurrentOffset), 32768);
    EXPECT_NEAR(record.Get(layout::kFastScanPotentialGain), 1.3L, 1e-9L);
    EXPECT_FALSE(SentCalibrationBlock());
}

// An acquisition that comes back empty, at 0 V or at 1 V, is an error: no zeros are stored or
// sent as offsets, and "Read ADC" shows nothing new.
TEST_F(FastScanCalibrationTest, AnEmptyAcquisitionStoresAndSendsNothing) {
    FakeBoard board;
    ServiceChannel service = ServiceChannelOf(Channel());
    // The index of the emptied acquisition is also its potential in volts, which is why it can be
    // put straight into the expected message.
    for (const std::size_t empty : {0u, 1u}) {
        SCOPED_TRACE(empty);
        ScriptAcquisitions(board, {{0x7FFF - 100, 0x8000 ^ 30000}, {0x7FFF - 1100, 0x8000 ^ 38000}});
        // Empties the buffer but keeps its place in the queue, so that this arming gets no samples
        // and the other acquisition still goes to its own potential.
        acquisitions[empty].clear();
        EXPECT_THAT([&] { CalibrateFastScanAdc(service, clock); },
                    testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr(
                        "delivered no samples at " + std::to_string(empty) + " V; nothing was "
                        "stored or sent")));
        // The next ScriptAcquisitions adds a new actor; if this one stayed, two would feed the
        // board from the same queue.
        clock.RemoveActor(*actor);
        actor.reset();
        EXPECT_EQ(Channel().Record().Get(layout::kFastScanCurrentOffset), 32768);
        EXPECT_FALSE(SentCalibrationBlock());
    }
    ScriptAcquisitions(board, {{0x7FFF, 0x8000}});
    acquisitions[0].clear();
    EXPECT_THROW(ReadFastScanInputs(service), std::runtime_error);
}

TEST_F(FastScanCalibrationTest, WithoutTheBoardNothingIsMeasuredOrSent) {
    FakeBoard board;
    // A failed open is reported as an empty result, not an exception. The check for no frames at
    // the end also proves that the cell's potential is not touched before the board is known to be
    // there.
    board.SetOpenResult(1);
    ServiceChannel service = ServiceChannelOf(Channel());
    EXPECT_FALSE(CalibrateFastScanDac(service).has_value());
    EXPECT_FALSE(CalibrateFastScanAdc(service, clock).has_value());
    EXPECT_FALSE(ReadFastScanInputs(service).has_value());
    EXPECT_THAT(Instrument().Frames(), IsEmpty());
}

TEST_F(FastScanCalibrationTest, HiresReadsTheSixBytesOfTheTwoChannels) {
    // Low, middle and high byte of x, then of y, each fetched by its own query, hence six frames.
    // The top bit of the high byte is flipped: 128 gives 0x00 and 127 gives 0xFF.
    memoryBytes = {0, 0, 128, 255, 255, 127};
    ServiceChannel service = ServiceChannelOf(Channel());
    const HiresChannels hires = ReadHiresAdc(service);
    EXPECT_EQ(hires.x.code, 0u);
    EXPECT_EQ(hires.x.hex, "000000");
    EXPECT_EQ(HiresVoltsText(hires.x), "0V");
    EXPECT_EQ(hires.y.code, 16777215u);
    EXPECT_EQ(hires.y.hex, "FFFFFF");
    ASSERT_EQ(Instrument().Frames().size(), 6u);
    EXPECT_EQ(Instrument().Frames()[0], (HostFrame{'Q', {200, 0x3E, 0x03, 0, 0, 0, 0, 0, 0}}));
    // Uses query 6, which returns all six bytes in one answer, so it comes after the frame count.
    EXPECT_EQ(ReadHiresTestBytes(service), "A0A1A2:A3A4A5");
}

TEST_F(FastScanCalibrationTest, BoardSettingsTakeTheTabsValues) {
    FakeBoard board;
    ServiceChannel service = ServiceChannelOf(Channel());
    SetFastScanDacFilter(service, 2);  // "  51 us "
    // The first and third flags are set, and the board receives them as one number, 1 + 4 = 5.
    SetFastScanInputFlags(service, true, false, true, false);
    ScriptAcquisitions(board, {{0x7FFF, 0x8000}});
    ASSERT_TRUE(ReadFastScanInputs(service).has_value());
    EXPECT_THAT(board.Calls(), testing::IsSupersetOf({"SetDACFilter 3", "SetIInputSettings 5"}));
    // One above the largest 16-bit code, so it is refused.
    EXPECT_THROW(SetFastScanDacCode(service, "65536"), platform::RangeError);
    SetFastScanDacCode(service, "1234.5");  // halves to even
    EXPECT_THAT(board.Calls(), testing::Contains("SetDACOffset 1234"));
}

}  // namespace
