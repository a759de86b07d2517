// Entries of scans and timed measurements. Plain Torvane, default calibration: 3000 DAC counts
// per volt and per current full scale around 32768.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "instrument/comarraytranslator.h"
#include "platform/errors.h"
#include "tests/instrument/translator_test_support.h"

namespace {

using testing::ElementsAre;
using translator_test::Entries;
using translator_test::Entry;
using translator_test::kFastScan;
using translator_test::kGalvanostatic;
using translator_test::kHiSpeed;

// The tables below give, per row, a name, the parameters in use, a setup, the command numbers to
// look at and the entries expected, with mode bits last where the mode is not plain. An expected
// list of {} means that the watched commands must be absent, which is not the same as an entry of
// value 0.
class TranslatorSweeps : public translator_test::TranslatorTest {
protected:
    // "Interval time" in use as the point interval.
    std::function<void()> Interval(
        double seconds, std::function<void()> more = [] {}) {
        // The lambda copies `seconds` and `more`, because both parameters are gone by the time the
        // table runs its setups. The interval is set first, then whatever `more` adds.
        return [this, seconds, more] {
            Set("Interval time", seconds);
            more();
        };
    }
};

// Command 31 carries the point interval in two entries: subindex 0 is a 16-bit count, subindex 1
// the unit, where 1 means 10 us and 3 means 1 ms. At 80 Hz a period lasts 12.5 ms, so 1250 units
// of 10 us. One second would need 100000 such units, too many for 16 bits, so it is written as
// 1000 ms.
TEST_F(TranslatorSweeps, PointIntervalBlocks) {
    Check({
        {"scan rate: quantized step over rate",
         {"E step", "Scanrate"},
         [&] {
             // 0.01 V is 30 DAC counts, which convert back to exactly 0.01 V; divided by 0.1 V/s
             // this gives 0.1 s, or 10000 units of 10 us.
             Set("E step", 0.01);
             Set("Scanrate", 0.1);
         },
         {31},
         {{31, 0, 10000}, {31, 1, 1}}},
        {"current scan rate",
         {"Current Range", "I step", "Iscanrate"},
         [&] {
             // Choice 4 is the 1 mA range, so 1 uA is 3 counts of the 3000 per full scale. 1 uA
             // over 10 uA/s again gives 0.1 s.
             SetChoice("Current Range", 4);
             Set("I step", 1e-6);
             Set("Iscanrate", 1e-5);
         },
         {31},
         {{31, 0, 10000}, {31, 1, 1}}},
        {"square wave frequency",
         {"SQRWV frequency"},
         [&] { Set("SQRWV frequency", 80); },
         {31},
         {{31, 0, 1250}, {31, 1, 1}}},
        {"open-circuit interval",
         {"Eoc interval"},
         [&] { Set("Eoc interval", 1); },
         {31},
         {{31, 0, 1000}, {31, 1, 3}}},
        {"a later rule replaces an earlier one; each block writes the interval",
         {"Eoc interval", "E step", "Scanrate"},
         [&] {
             // Alone this value would give 1000 ms. Both expected pairs hold 0.1 s instead, so the
             // interval must be settled before the first block is written, not while the blocks go
             // out.
             Set("Eoc interval", 1);
             Set("E step", 0.01);
             Set("Scanrate", 0.1);
         },
         {31},
         {{31, 0, 10000}, {31, 1, 1}, {31, 0, 10000}, {31, 1, 1}}},
    });
}

// Levels become offset codes around 32768, while steps and amplitudes are plain count differences
// without the offset. The last row shows the upper limit: a step of 1/3 V is 1000 counts, and 20
// points per 2 ms would make 20000, which is cut to 16384 rather than refused.
TEST_F(TranslatorSweeps, ScanLevelsStepsAndCounts) {
    Check({
        {"potential scan",
         {"E start", "E end", "E step", "N scans", "Cycles", "N samples"},
         [&] {
             // 0.1 V is 300 counts, so the codes are 32768 + 300 = 33068 and 32768 - 300 = 32468;
             // the 2 mV step is 6 counts. The expected order matters too: entry 50 for the cycles
             // stands before 36 for the step, although "Cycles" is named after "E step".
             Set("E start", 0.1);
             Set("E end", -0.1);
             Set("E step", 0.002);
             SetInt("N scans", 4);
             SetInt("Cycles", 3);
             SetInt("N samples", 100);
         },
         {32, 33, 36, 37, 50, 38},
         {{32, 0, 33068}, {33, 0, 32468}, {50, 0, 3}, {36, 0, 6}, {37, 0, 4}, {38, 0, 100}}},
        {"current scan on the 1 mA range",
         {"Current Range", "I start", "I end", "I step"},
         [&] {
             // The currents are scaled by the chosen range: 0.1 mA is a tenth of 1 mA, so 300
             // counts, giving the same codes as 0.1 V above. The 1 uA step is 3 counts.
             SetChoice("Current Range", 4);
             Set("I start", 1e-4);
             Set("I end", -1e-4);
             Set("I step", 1e-6);
         },
         {32, 33, 36},
         {{32, 0, 33068}, {33, 0, 32468}, {36, 0, 3}},
         kGalvanostatic},
        {"pulse time in 10 us and amplitude in steps",
         {"Pulse time", "Pulse amplitude"},
         [&] {
             // 0.01 s is 1000 units of 10 us, and 0.01 V is 30 counts.
             Set("Pulse time", 0.01);
             Set("Pulse amplitude", 0.01);
         },
         {80, 81},
         {{80, 0, 1000}, {81, 0, 30}}},
        {"FastScan: step times points per 2 ms, at most 16384",
         {"Interval time", "E step"},
         Interval(0.0001, [&] { Set("E step", 1.0 / 3); }),
         {36},
         {{36, 0, 16384}},
         kFastScan},
    });
}

// The number of points is a 32-bit value split over two commands, 38 with the low word and 39 with
// the high word. 100000 s at 1 ms is 100000000 points, or 1525 x 65536 + 57600. A run shorter than
// one interval still counts one point, and a count too large is held at 2147483647, which is 32767
// and 65535. The hold-off is counted in points as well: 0.5 s at 0.1 s is 5.
TEST_F(TranslatorSweeps, RunTimeAndHoldoffCountPoints) {
    Check({
        {"10 s at 0.2 s",
         {"Interval time", "Run time"},
         Interval(0.2, [&] { Set("Run time", 10); }),
         {38, 39},
         {{38, 0, 50}, {39, 0, 0}}},
        {"100000 s at 1 ms",
         {"Interval time", "Run time"},
         Interval(0.001, [&] { Set("Run time", 100000); }),
         {38, 39},
         {{38, 0, 57600}, {39, 0, 1525}}},
        {"shorter than one point",
         {"Interval time", "Run time"},
         Interval(0.2, [&] { Set("Run time", 0.05); }),
         {38, 39},
         {{38, 0, 1}, {39, 0, 0}}},
        // HiSpeed mode, whose clock ticks every 125 ns, times a point every 0.1 us.
        {"more points than 31 bits hold",
         {"Interval time", "Run time"},
         Interval(1e-7, [&] { Set("Run time", 2e9); }),
         {38, 39},
         {{38, 0, 65535}, {39, 0, 32767}},
         kHiSpeed},
        {"hold-off of exactly 1 ms is none",
         {"Interval time", "TresholdHoldoff"},
         Interval(0.1, [&] { Set("TresholdHoldoff", 0.001); }),
         {89},
         {}},
        {"hold-off 0.5 s at 0.1 s",
         {"Interval time", "TresholdHoldoff"},
         Interval(0.1, [&] { Set("TresholdHoldoff", 0.5); }),
         {89},
         {{89, 0, 5}}},
    });
}

// Command 51 switches the thresholds on with subindex 0, then gives the maximum in 1 and the
// minimum in 2. These are ADC codes, not the DAC codes of the scan levels, so they depend on the
// measuring range. When both switches are off no entry 51 is written at all.
TEST_F(TranslatorSweeps, Thresholds) {
    Check({
        {"potential thresholds at the method's potential range",
         {"Thresholds"},
         [&] {
             SetOn("Thresholds", true);
             Set("Thresholds.E max", 1);
             Set("Thresholds.E min", -1);
         },
         {51},
         {{51, 0, 1}, {51, 1, 29465}, {51, 2, conf_.PotentialToAdcCode(0, -1)}}},
        {"current thresholds use the highest automatic range",
         {"Current Range", "AutoCR", "DynamicVertexes"},
         [&] {
             // The chosen range 6 must lose to "AutoCR.Max range" 4 once automatic ranging is on.
             // The codes therefore equal those of the next row, where range 4 is selected
             // directly.
             SetChoice("Current Range", 6);
             SetOn("AutoCR", true);
             SetChoice("AutoCR.Max range", 4);
             SetChoice("AutoCR.Min range", 8);
             SetOn("DynamicVertexes", true);
             Set("DynamicVertexes.I max", 1e-3);
             Set("DynamicVertexes.I min", -1e-3);
         },
         {51},
         {{51, 0, 1}, {51, 1, 33397}, {51, 2, conf_.CurrentToAdcCode(4, -1e-3L)}}},
        {"current vertex, both signs, on the current range without automatic ranging",
         {"Current Range", "I Vertex"},
         [&] {
             // One vertex value yields both limits: +1 mA as the maximum and -1 mA as the minimum.
             SetChoice("Current Range", 4);
             Set("I Vertex", 1e-3);
         },
         {51},
         {{51, 0, 1}, {51, 1, 33397}, {51, 2, conf_.CurrentToAdcCode(4, -1e-3L)}}},
        {"thresholds off",
         {"Thresholds", "DynamicVertexes"},
         [&] {
             SetOn("Thresholds", false);
             SetOn("DynamicVertexes", false);
         },
         {51},
         {}},
    });
}

// Command 208 serves several parameters. Subindexes 1 and 2 hold a time in seconds as low and high
// word, 3 the monitor interval and 4 the stability limit in mV/s. A limit of 0 is still written,
// so that it can be told from no limit entry.
TEST_F(TranslatorSweeps, OpenCircuitRepeatAndReduction) {
    Check({
        {"open-circuit monitoring before the scan",
         {"Apply wrt OCP"},
         [&] {
             SetOn("Apply wrt OCP", true);
             // 70000 s does not fit one word: 65536 + 4464 puts 4464 in subindex 1 and 1 in
             // subindex 2.
             SetInt("Apply wrt OCP.Monitor time", 70000);
             SetInt("Apply wrt OCP.Monitor interval", 2);
             Set("Apply wrt OCP.Accept if dE/dt<", 0.005);
             // The three reference switches are written just when they differ from what a missing
             // entry means: subindex 6 with 0 when the start is not versus OCP, 7 with 0 when
             // vertices and end are not, 8 with 1 when standby is. Here that gives 6 and 8; the
             // next row has the opposite settings and gives 7 alone.
             SetOn("Apply wrt OCP.Estart wrt OCP", false);
             SetOn("Apply wrt OCP.Vtx/End wrt OCP", true);
             SetOn("Apply wrt OCP.Estandby wrt OCP", true);
         },
         {208},
         {{208, 0, 1},
          {208, 1, 4464},
          {208, 2, 1},
          {208, 3, 2},
          {208, 4, 5},
          {208, 6, 0},
          {208, 8, 1}}},
        {"versus open circuit, levels absolute and standby not",
         {"vs Eoc"},
         [&] {
             SetOn("vs Eoc", true);
             SetInt("vs Eoc.Monitor time", 10);
             SetInt("vs Eoc.Monitor interval", 1);
             Set("vs Eoc.Accept if dE/dt<", 0);
             SetOn("vs Eoc.Estart wrt OCP", true);
             SetOn("vs Eoc.Vtx/End wrt OCP", false);
             SetOn("vs Eoc.Estandby wrt OCP", false);
         },
         {208},
         {{208, 0, 1}, {208, 1, 10}, {208, 2, 0}, {208, 3, 1}, {208, 4, 0}, {208, 7, 0}}},
        {"monitoring off", {"Apply wrt OCP"}, [&] { SetOn("Apply wrt OCP", false); }, {208}, {}},
        {"stop when stable, 0",
         {"Stop when dE/dt<"},
         [&] { Set("Stop when dE/dt<", 0); },
         {208},
         {{208, 4, 0}}},
        {"stop when stable, 5 mV/s",
         {"Stop when dE/dt<"},
         [&] { Set("Stop when dE/dt<", 0.005); },
         {208},
         {{208, 4, 5}}},
        {"repeat every 60 s for 10 min",
         {"E start", "E end", "Duration", "Repeat interval"},
         [&] {
             // Equal start and end leave no sweep time to add, so 10 min is 600 s and holds 10
             // repeats of 60 s, sent with command 37.
             Set("E start", 0.2);
             Set("E end", 0.2);
             SetInt("Duration", 10);
             SetInt("Repeat interval", 60);
         },
         {208, 37},
         {{208, 1, 60}, {208, 2, 0}, {37, 0, 10}}},
        {"repeat leaves room for each sweep",
         {"E start", "E end", "Scanrate", "Duration", "Repeat interval"},
         [&] {
             // The duration of 600 s is shorter than one interval of 70000 s, so the repeat count
             // in 37 is 0. The interval is split into words as for the monitor time.
             Set("E start", 0);
             Set("E end", 1);
             Set("Scanrate", 0.05);  // a 20 s sweep
             SetInt("Duration", 10);
             SetInt("Repeat interval", 70000);
         },
         {208, 37},
         {{208, 1, 4464}, {208, 2, 1}, {37, 0, 0}}},
        {"data reduction",
         {"Data reduction"},
         [&] {
             SetOn("Data reduction", true);
             SetInt("Data reduction.average every", 5);
             SetOn("Data reduction.no averaging", true);
         },
         {99},
         {{99, 1, 5}, {99, 2, 1}}},
        {"data reduction off",
         {"Data reduction"},
         [&] { SetOn("Data reduction", false); },
         {99},
         {}},
    });
}

// Command 31 and its companions go to the instrument, but the FastScan device is told the levels
// directly. On the 1 mA range 0.5 mA is passed as 0.5, -0.25 mA as -0.25 and the 1 uA step as
// 0.001; the interval stays in seconds.
TEST_F(TranslatorSweeps, FastScanDeviceGetsCurrentsAsFractionsOfTheRange) {
    Header(0, 3, kFastScan | kGalvanostatic);
    Use({"Interval time", "I start", "I end", "I step", "Current Range"});
    SetChoice("Current Range", 4);
    Set("Interval time", 0.0001);
    Set("I start", 5e-4);
    Set("I end", -2.5e-4);
    Set("I step", 1e-6);
    Translate();
    EXPECT_THAT(fastScan_.calls,
                ElementsAre("start 0.5", "end -0.25", "step 0.001", "interval 0.0001"));
    EXPECT_EQ(Only({36}), (Entries{{36, 0, 60}}));  // 3 counts x 20 points per 2 ms
}

// A count that does not fit its 16-bit field must stop the translation with an error naming the
// parameter, not wrap round. A pulse time of 1 s, for one, is 100000 units of 10 us, over the
// limit of 65535.
TEST_F(TranslatorSweeps, CountsBeyondTheirFieldsStop) {
    struct Case {
        const char* parameter;
        std::vector<std::string_view> used;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"Repeat interval",
         {"E start", "E end", "Duration", "Repeat interval"},
         [&] {
             // 65535 min is 3932100 s, which at one repeat a second is far more than 65535
             // repeats.
             Set("E start", 0);
             Set("E end", 0);
             SetInt("Duration", 65535);
             SetInt("Repeat interval", 1);
         }},
        {"Pulse time", {"Pulse time"}, [&] { Set("Pulse time", 1); }},
        {"Apply wrt OCP",
         {"Apply wrt OCP"},
         [&] {
             // The time of -1 sits in a child, yet the message must name the parent "Apply wrt
             // OCP".
             SetOn("Apply wrt OCP", true);
             SetInt("Apply wrt OCP.Monitor time", -1);
         }},
        {"Scanrate",
         {"E step", "Scanrate"},
         [&] {
             // Step over rate has no finite result at a rate of 0, so no interval can be coded.
             Set("E step", 0.01);
             Set("Scanrate", 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        // A new method object for each case keeps values set by an earlier one from causing the
        // error.
        method_ = std::make_unique<Tmainmethodparameters>();
        Header(0, 0, 0);
        Use(c.used);
        c.setup();
        // The quotes are part of the match, so a message naming a longer parameter that starts
        // with the same words does not pass.
        EXPECT_THAT([&] { Translate(); },
                    testing::ThrowsMessage<platform::RangeError>(
                        testing::HasSubstr("\"" + std::string(c.parameter) + "\"")));
    }
}

}  // namespace
