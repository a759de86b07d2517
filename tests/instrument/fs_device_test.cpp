/*
 * Tests the FastScan device on two levels: TFS_device, which turns scan settings into DAC codes
 * and timing, and the Tfastscan binding below it, which talks to the board library. With the
 * scripted library loaded, the tests compare the log of board calls and queue raw buffers for the
 * device to read back. With a path that leads to no library, they look at the waveform itself and
 * at the refusals. Settings come first in either case, since Prepare is what checks them and
 * builds the waveform. Time comes from a virtual clock.
 */
#include "instrument/fs_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "instrument/fastscan.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "tests/instrument/fastscan_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;
using Pairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// Copies the codes out, so the result does not depend on the device afterwards. Waveform has to
// refer to the same storage on both calls, or the two iterators would not form one range.
std::vector<std::uint16_t> Codes(const TFS_device& device) {
    return {device.Waveform().begin(), device.Waveform().end()};
}

// The sweep from 0 to 0.1 V in 1 mV steps, 0.1 ms apart.
void SetSweep(TFS_device& device) {
    device.SetInterval(0.0001L);
    device.SetStart(0.0L);
    device.SetEnd(0.1L);
    device.SetStep(0.001L);
}

// A cyclic scan from 0 V over vertex1 to vertex2 (volts), points 0.1 ms apart.
void SetCyclic(TFS_device& device, long double step, long double vertex1, long double vertex2) {
    device.SetInterval(0.0001L);
    device.SetStart(0.0L);
    device.SetStep(step);
    device.SetVertex1(vertex1);
    device.SetVertex2(vertex2);
}

class BoardTest : public ::testing::Test {
protected:
    // The order of the members matters: the device is built last, after the board's script has
    // been reset, and is destroyed first, while its clock still exists.
    platform::VirtualClock clock;
    FakeBoard board;
    TFS_device device{clock, FakeBoard::Path()};
};

TEST(Tfastscan, LeavesTheBoardClosedWithoutAWholeLibrary) {
    TempDir temp;
    FakeBoard board;
    // One path has no file at all, the other a library that loads its file but counts as not
    // loaded for the binding.
    for (const auto& path : {temp.Path() / "libFastscan.so", FakeBoard::PartialPath()}) {
        SCOPED_TRACE(path.string());
        Tfastscan binding(path);
        binding.Open();
        EXPECT_FALSE(binding.LibraryLoaded());
        EXPECT_FALSE(binding.BoardOpen());
    }
    // The log is read through the complete library, which neither binding was given, so it must
    // show no call.
    EXPECT_TRUE(board.Calls().empty());
}

TEST_F(BoardTest, OpensTheBoardOnlyWhenItsOpenSucceeds) {
    board.SetOpenResult(3);
    device.SetActive(true);
    EXPECT_FALSE(device.BoardOpen());
    board.SetOpenResult(0);
    device.SetActive(true);
    EXPECT_TRUE(device.BoardOpen());
    device.SetActive(true);
    // Three activations give two Open calls: the failed one is tried again, while the last finds
    // the board open and does nothing.
    EXPECT_THAT(board.Calls(), ElementsAre("Open 0", "Open 0"));
}

TEST_F(BoardTest, PassesSettingsAsTheBoardTakesThem) {
    device.SetActive(true);
    Tfastscan& binding = device.Board();
    binding.SetInputSettings(0x0009);
    binding.SetAveraging(1);
    binding.SetAveraging(4);
    // One input setting goes out as two calls. Averaging over 1 sets the mode alone; averaging
    // over 4 also sets a window, whose first parameter is one less than the count, here 3.
    EXPECT_THAT(board.Calls(),
                ElementsAre("Open 0", "SetIInputSettings 5", "SetEInputSettings 5",
                            "SetAverageMode 1", "SetAverageMode 5", "SetWindowModeParams 3 1"));
}

TEST_F(BoardTest, ConfiguresTheClockOfASweep) {
    device.SetActive(true);
    device.SetArmAtScanStart(true);
    SetSweep(device);
    device.Prepare();
    EXPECT_TRUE(device.Busy());
    // 320000 divided by the DAC divisor 32 gives 10000 points a second, the 0.1 ms interval. The
    // ADC divisor 1 leaves 32 readings for each point, averaged in a window given as 31. The 101
    // points are the 100 steps plus the start. Other calls and the order are not checked.
    EXPECT_THAT(board.Calls(), IsSupersetOf({"SetDACWaveformData 101", "SetDACOffset 32768",
                                             "SetDDSFrequency 320000", "SetDACDivisor 32",
                                             "SetADCDivisor 1", "SetAverageMode 5",
                                             "SetWindowModeParams 31 1", "SetSampleDuration 101"}));
}

TEST_F(BoardTest, DeliversReadBackWordsAsOffsetBinary) {
    device.SetActive(true);
    // Four bytes make a point: two signed 16-bit words, low byte first. The first word w is
    // delivered as 0x7FFF - w, so 0x7FFF becomes 0; the second is shifted by 0x8000, so 0x8001
    // becomes 0x0001.
    board.QueueBuffer({0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x01, 0x80});
    Pairs delivered;
    device.ReadAndDeliver([&](std::uint16_t a, std::uint16_t b) { delivered.emplace_back(a, b); });
    EXPECT_EQ(delivered, (Pairs{{0x7FFF, 0x8000}, {0x0000, 0x0001}}));
    EXPECT_EQ(device.PointsReadBack(), 2);
    EXPECT_FALSE(device.Busy());
    EXPECT_FALSE(device.Delivering());
}

// An abort that ends the wait before the board queued anything delivers nothing: not the
// points of the acquisition before.
TEST_F(BoardTest, AnAbortedReadBackDeliversNoOldPoints) {
    device.SetActive(true);
    board.QueueBuffer({0x00, 0x00, 0x00, 0x00});
    Pairs delivered;
    const auto handler = [&](std::uint16_t a, std::uint16_t b) { delivered.emplace_back(a, b); };
    device.ReadAndDeliver(handler);
    // There must be an old point, or the second read could not show that it is held back.
    ASSERT_EQ(delivered.size(), 1u);
    delivered.clear();
    device.Abort();
    device.ReadAndDeliver(handler);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(device.PointsReadBack(), 0);
    EXPECT_FALSE(device.Busy());
}

TEST_F(BoardTest, ReadDataTakesOnlyWholeForwardBuffers) {
    device.SetActive(true);
    Tfastscan& binding = device.Board();
    binding.SetBufferSize(2);
    // With nothing queued the read fails, and the two points made by SetBufferSize stay in place.
    EXPECT_FALSE(binding.ReadData());
    EXPECT_EQ(binding.ReadBack().size(), 2u);
    board.QueueBuffer({1, 2, 3, 4, 5, 6});  // a point and a half
    EXPECT_TRUE(binding.ReadData());
    ASSERT_EQ(binding.ReadBack().size(), 1u);
    // The binding keeps the words as the board sent them; the change to offset binary is seen only
    // in what the device delivers.
    EXPECT_EQ(binding.ReadBack()[0].first, 0x0201);
    EXPECT_EQ(binding.ReadBack()[0].second, 0x0403);
    // A backward buffer counts as read but adds no points, and the point from the read before is
    // gone as well.
    board.QueueBackwardBuffer();
    EXPECT_TRUE(binding.ReadData());
    EXPECT_TRUE(binding.ReadBack().empty());
}

TEST_F(BoardTest, InputAveragesStayWithoutPoints) {
    // The board finishes each acquisition with the next buffer of the script.
    std::vector<std::vector<std::uint8_t>> script{{},
                                                  {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00}};
    // Runs as the virtual clock advances. A buffer is queued only while Trigger is the latest
    // board call, so each acquisition uses up one entry of the script: first the empty one, then
    // two points.
    clock.AddActor([&] {
        if (!script.empty() && board.Calls().back() == "Trigger") {
            board.QueueBuffer(script.front());
            script.erase(script.begin());
        }
    });
    // Averages of unsigned words cannot be negative, so these values show whether the outputs were
    // left alone.
    long double first = -1.0L;
    long double second = -2.0L;
    device.MeasureInputAverages(first, second);
    EXPECT_EQ(first, -1.0L);
    EXPECT_EQ(second, -2.0L);
    device.MeasureInputAverages(first, second);
    // The words 0 and 2 are delivered as 0x7FFF and 0x7FFD on the first input and as 0x8000 and
    // 0x8002 on the second, with averages of 32766 and 32769.
    EXPECT_EQ(first, (0x7FFF + 0x7FFD) / 2.0L);
    EXPECT_EQ(second, (0x8000 + 0x8002) / 2.0L);
}

// Without a board the waveform is built all the same and read back as {code / 2, code}.
TEST(TFS_device, BuildsASweepFromTheStartCode) {
    platform::VirtualClock clock;
    TFS_device device(clock, "/nowhere/libFastscan.so");
    SetSweep(device);
    device.Prepare();
    const std::vector<std::uint16_t> codes = Codes(device);
    ASSERT_EQ(codes.size(), 101u);
    // 0 V is code 32768 and 1 mV is 8 codes, so the last point, 100 mV, is 32768 + 800 = 33568.
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 32768 + 8 * i);
    EXPECT_EQ(device.TotalSamples(), 101);
    EXPECT_EQ(device.Board().ReadBack()[100].first, 33568 / 2);
    EXPECT_EQ(device.Board().ReadBack()[100].second, 33568);
    EXPECT_FALSE(device.Busy());
}

// Steps (1 mV codes) from a to b, both included.
std::vector<int> StepRun(int a, int b) {
    // The end is appended before it is compared, so equal ends give one step; the direction
    // follows from which end is larger.
    std::vector<int> steps;
    for (int s = a;; s += a < b ? 1 : -1) {
        steps.push_back(s);
        if (s == b) break;
    }
    return steps;
}

std::vector<int> Joined(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Vertex 1 lies 10 steps up, but the scan turns at 9. The first row has 10 + 19 + 9 = 38 points
// and ends at -1, because the next cycle brings the 0 itself; the second has 10 + 8 = 18.
TEST(TFS_device, BuildsACyclicScanThatTurnsOneStepShortOfVertex1) {
    const struct {
        long double vertex2;
        std::vector<int> steps;
    } rows[] = {
        {-0.01L, Joined({StepRun(0, 9), StepRun(8, -10), StepRun(-9, -1)})},
        // Vertex 2 on vertex 1: straight back, without the start twice in a cycle.
        {0.01L, Joined({StepRun(0, 9), StepRun(8, 1)})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<double>(row.vertex2));
        platform::VirtualClock clock;
        TFS_device device(clock, "/nowhere/libFastscan.so");
        SetCyclic(device, 0.001L, 0.01L, row.vertex2);
        device.SetScanCount(3);
        device.Prepare();
        std::vector<int> steps;
        for (std::uint16_t code : Codes(device)) steps.push_back((code - 32768) / 8);
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(device.WaveformPointCount(), static_cast<std::int64_t>(row.steps.size()));
        // The waveform holds a single cycle; the scan count multiplies only the samples, 3 * 38 =
        // 114 for the first row.
        EXPECT_EQ(device.TotalSamples(), 3 * static_cast<std::int64_t>(row.steps.size()));
    }
}

TEST(TFS_device, DecimatesLongLevelSequences) {
    platform::VirtualClock clock;
    TFS_device device(clock, "/nowhere/libFastscan.so");
    device.SetLevelCount(3);
    device.SetInterval(0.001L);
    const long double volts[] = {0.5L, 0.6L, 0.4L};
    for (std::int32_t i = 1; i <= 3; ++i) {
        device.SetLevel(i, 1, volts[i - 1]);
        device.SetLevel(i, 0, 40.0L);  // 40000 points
    }
    // Levels count from 1, and the potential of level 1 serves as the start value.
    EXPECT_EQ(device.StartValue(), 0.5L);
    device.Prepare();
    EXPECT_EQ(device.TotalSamples(), 120000);
    // 120000 points exceed the 65536 the board can play, so every second one is kept and 60000
    // remain. The total above still counts them all.
    EXPECT_EQ(device.Decimation(), 2);
    const std::vector<std::uint16_t> codes = Codes(device);
    ASSERT_EQ(codes.size(), 60000u);
    // Relative to the first level: it plays at 0 V.
    EXPECT_EQ(codes[0], 32768);
    // Level 2 starts at point 40000, which is index 20000 after decimation. It lies 0.1 V above
    // level 1, or 800 codes; level 3 lies as far below.
    EXPECT_EQ(codes[20000], 32768 + 800);
    EXPECT_EQ(codes[59999], 32768 - 800);
}

TEST(TFS_device, RefusesWaveformsBeyondTheBoardBeforeBuilding) {
    struct Case {
        const char* what;
        std::function<void(TFS_device&)> set;
        const char* message;
    };
    // The numbers follow from 8000 codes per volt. Steps of 0.000125 V are one code, and a cycle
    // between 32000 and -32000 has 2 * 64000 - 2 = 127998 points. From -2 V to 3 V is 5 V above
    // the start, so 32768 + 40000 = 72768. A 1 mV cycle between 1 V and -1 V has 3998 points,
    // times 5000 scans 19990000 samples. The last row sets no interval at all.
    const Case cases[] = {
        {"zero step",
         [](TFS_device& d) {
             SetSweep(d);
             d.SetStep(0.0L);
         },
         "FastScan waveform refused: the step is 0"},
        {"too many points", [](TFS_device& d) { SetCyclic(d, 0.000125L, 4.0L, -4.0L); },
         "FastScan waveform refused: 127998 points, the board plays at most 65536 (raise the "
         "step)"},
        {"codes beyond the range",
         [](TFS_device& d) {
             SetSweep(d);
             d.SetStart(-2.0L);
             d.SetEnd(3.0L);
         },
         "FastScan waveform refused: DAC code 72768 outside 0..65535 (lower the potentials)"},
        {"too many samples",
         [](TFS_device& d) {
             SetCyclic(d, 0.001L, 1.0L, -1.0L);
             d.SetScanCount(5000);
         },
         "FastScan waveform refused: 19990000 samples, the board takes at most 16777216 "
         "(shorten the scan)"},
        {"zero interval", [](TFS_device& d) { d.SetStep(0.001L); },
         "FastScan waveform refused: the point interval must be above 0 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::VirtualClock clock;
        // Each row gets a new device, so no setting carries over from the row before.
        TFS_device device(clock, "/nowhere/libFastscan.so");
        c.set(device);
        EXPECT_THAT([&] { device.Prepare(); },
                    testing::ThrowsMessage<platform::RangeError>(testing::StrEq(c.message)));
        // A refusal must leave neither a partly built waveform nor a device that counts as busy.
        EXPECT_TRUE(device.Waveform().empty());
        EXPECT_FALSE(device.Busy());
    }
}

TEST(TFS_device, RefusesLevelsOutsideItsTable) {
    platform::VirtualClock clock;
    TFS_device device(clock, "/nowhere/libFastscan.so");
    EXPECT_THROW(device.SetLevelCount(257), platform::RangeError);
    // The numbers on either side of the table: levels start at 1, so 0 is refused just like 257.
    for (std::int32_t level : {0, 257}) {
        SCOPED_TRACE(level);
        EXPECT_THAT(
            [&] { device.SetLevel(level, 1, 0.0L); },
            testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
                "FastScan waveform refused: level " + std::to_string(level) + " outside 1..256")));
    }
    device.SetInterval(0.001L);
    device.SetLevelCount(2);
    // Each level alone would stay below the limit of 16777216 samples; it is their sum, 17000000,
    // that is refused.
    device.SetLevel(1, 0, 10000.0L);  // 10000000 points
    device.SetLevel(2, 0, 7000.0L);   // 7000000 points
    EXPECT_THAT([&] { device.Prepare(); },
                testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
                    "FastScan waveform refused: 17000000 samples, the board takes at most "
                    "16777216 (shorten the scan)")));
}

}  // namespace
