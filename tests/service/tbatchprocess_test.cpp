/*
 * Drives the calibration sequences, the stored-method loader and the fits of Tbatchprocess with
 * scripted data, then checks the host's call log, the calibration block and the returned numbers.
 * For the sequences, the fixture connects channel 1, answers the hardware query from two members
 * and fills each run with synthetic impedance points, so data passes from method load through
 * measurement to fit with no device attached. Tests of a single fit skip the connection and write
 * their points straight into a channel's current result. Channels, instrument records and service
 * values are program-wide, so the outcome depends on which channel is current and on an abort flag
 * left standing.
 */
#include "service/tbatchprocess.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/calibration_fits.h"
#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "instrument/protocol_codes.h"
#include "platform/real48.h"
#include "service/service_values.h"
#include "tests/analysis/equifit_test_support.h"
#include "tests/service/service_test_support.h"

namespace {

using service_test::ServiceChannelTest;
using testing::ElementsAre;
using testing::ElementsAreArray;
namespace offset = calibration_offset;

// Default set of stored methods. An id that a sequence needs but that is absent here makes the
// sequence refuse as a whole, as the short FRA sequence does without 106.
const std::vector<std::int32_t> kAllMethods = {101, 102, 103, 104, 105, 106, 107,
                                               121, 122, 123, 124, 125, 133, 134,
                                               135, 136, 144, 145, 146, 201, 502};

// Decodes the six-byte Real48 that starts at byte offset at, so the tests see the value after its
// rounding for storage. The offset must leave six bytes in the block.
double Stored(const TEnvoptionfile& record, std::size_t at) {
    return static_cast<double>(platform::DecodeReal48(record.CalibrationBlock().data() + at));
}

class BatchProcessTest : public ServiceChannelTest {
protected:
    // Channel 1 connected; its instrument answers the hardware query with type and options.
    // Each run measures a series RL whose fits store their worked constants; the stage fits
    // take the same points.
    static void SeriesRL(TZtLine& line) {
        // The corner R / (2 pi L) of 1000 ohm and 0.00012 H lies near 1.33e6 Hz, inside the sweep
        // from 1e4 to 1e8, so both the resistive and the inductive part show in the data.
        equifit_test::FillLine(line, equifit_test::SeriesRL(1000, 0.00012), 1e4, 1e8);
    }

    void Connected(std::uint16_t type, std::uint16_t options,
                   const std::vector<std::int32_t>& ids = kAllMethods,
                   std::function<void(TZtLine&)> points = SeriesRL) {
        hardwareType = type;
        hardwareOptions = options;
        BuildWithMethods(1, ids);
        Connect(1);
        // The handler captures this and reads the two members when the query arrives, so a test
        // can change the hardware between sequences without connecting again.
        instruments[0]->OnQuery = [this](std::uint8_t code, std::span<const std::uint8_t>,
                                         std::span<std::uint8_t, 8> result) {
            if (code == direct_query::kReadHardwareInfo) {
                // Both words go out low byte first: options 14 become the bytes 14 and 0. Bytes 4
                // to 7 are left as they came.
                result[0] = static_cast<std::uint8_t>(hardwareType);
                result[1] = static_cast<std::uint8_t>(hardwareType >> 8);
                result[2] = static_cast<std::uint8_t>(hardwareOptions);
                result[3] = static_cast<std::uint8_t>(hardwareOptions >> 8);
            }
            return std::uint8_t{0};
        };
        ScriptRuns(300, points);
    }
    // Builds the expected start texts in order; 101 becomes "101 test run".
    static std::vector<std::string> TestRuns(std::initializer_list<int> ids) {
        std::vector<std::string> runs;
        for (const int id : ids) runs.push_back(std::to_string(id) + " test run");
        return runs;
    }

    // Type and options in the scripted hardware answer. The AC sequences choose their methods by
    // them: with type 0, options 6 lead to 121 to 124, and options 8 to 121 and 125.
    std::uint16_t hardwareType = 0;
    std::uint16_t hardwareOptions = 0;
};

TEST_F(BatchProcessTest, SequencesRunTheirStoredMethodsByHardware) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint16_t options;
        // Set in the channel's record, not in the hardware answer. It takes 106 out of both FRA
        // sequences.
        bool dunmere;
        std::function<bool(Tbatchprocess&)> sequence;
        std::vector<std::string> runs;
    };
    // Options 14 contain the bits of both 6 and 8, yet type 5 runs 121 alone, so the type decides
    // before the options do. AC ranges on type 4 start no run at all and must still return true.
    const Case cases[] = {
        {"FRA", 0, 0, false, [](auto& b) { return b.CalibrateFRA(); },
         TestRuns({101, 102, 121, 104, 105, 106, 133, 134, 135, 136, 107})},
        {"FRA on a Dunmere", 0, 0, true, [](auto& b) { return b.CalibrateFRA(); },
         TestRuns({101, 102, 121, 104, 105, 133, 134, 135, 136, 107})},
        {"FRA short", 0, 0, false, [](auto& b) { return b.CalibrateFRAShort(); },
         TestRuns({101, 102, 103, 104, 105, 106})},
        {"FRA short on a Dunmere", 0, 0, true, [](auto& b) { return b.CalibrateFRAShort(); },
         TestRuns({101, 102, 103, 104, 105})},
        {"AC gains, options 6", 0, 6, false, [](auto& b) { return b.CalibrateACGains(); },
         TestRuns({121, 122, 123, 124})},
        {"AC gains, options 8", 0, 8, false, [](auto& b) { return b.CalibrateACGains(); },
         TestRuns({121, 125})},
        {"AC gains, type 5", 5, 14, false, [](auto& b) { return b.CalibrateACGains(); },
         TestRuns({121})},
        {"AC ranges, type 4", 4, 0, false, [](auto& b) { return b.CalibrateACRanges(); }, {}},
        {"AC ranges, type 5", 5, 0, false, [](auto& b) { return b.CalibrateACRanges(); },
         TestRuns({133, 144, 145, 146})},
        {"AC ranges, type 1", 1, 0, false, [](auto& b) { return b.CalibrateACRanges(); },
         TestRuns({133, 134, 135, 136})},
    };
    Connected(0, 0);
    Ttorvane0& channel = channels->GetChannel(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hardwareType = c.type;
        hardwareOptions = c.options;
        channel.Record().Flags().IsDunmere = c.dunmere;
        // The call log outlives a case; without this, Starts() would still list the runs of the
        // cases before.
        host->calls.clear();
        Tbatchprocess batch(*host);
        EXPECT_TRUE(c.sequence(batch));
        EXPECT_EQ(host->Starts(), c.runs);
        EXPECT_FALSE(channel.DeviceConf().TestRun());
        EXPECT_EQ(channel.State(), ChannelState::Idle);
    }
}

TEST_F(BatchProcessTest, AStoredRunLoadsClearsRunsAndDespikesCalibrationRuns) {
    // A spike in the Z' column at row 10 of every run.
    Connected(0, 0, kAllMethods, [](TZtLine& line) {
        for (int row = 1; row <= 20; ++row) line.Append(row == 10 ? 5000 : 1000, 0, row);
    });
    // One leftover overlay point, added before the loop. The run of 101 has to remove it, so 201
    // already starts with an empty overlay.
    host->overlay.GetLine(1)->Append(1, 2, 3);
    Tbatchprocess batch(*host);
    struct Case {
        std::int32_t id;
        bool despiked;
    };
    for (const Case c : {Case{101, true}, Case{201, false}}) {
        SCOPED_TRACE(c.id);
        host->calls.clear();
        ASSERT_TRUE(batch.RunStoredMethod(c.id));
        // The match is exact and in order: the three calls of the load come before the start, and
        // they are the same three that a load alone makes further down.
        EXPECT_THAT(host->calls, ElementsAre("grid", "tree", "peaks",
                                             "start " + std::to_string(c.id) + " test run"));
        EXPECT_EQ(host->overlay.GetLine(1)->Count(), 0);
        // Row 10 was measured as 5000 between neighbours of 1000, so it falls below 2000 only if
        // the spike was removed. That is expected for 101 and not for 201.
        const long double z = channels->GetChannel(1).ResultList().GetCurrentResult().Get(1, 10);
        EXPECT_EQ(z < 2000, c.despiked);
    }

    // A load alone keeps the overlay and starts nothing.
    host->calls.clear();
    host->overlay.GetLine(1)->Append(1, 2, 3);
    ASSERT_TRUE(batch.LoadStoredMethod(502));
    EXPECT_THAT(host->calls, ElementsAre("grid", "tree", "peaks"));
    EXPECT_EQ(service_test::MethodTitle(channels->GetChannel(1).GetMethodParameters()), "502");
    // The result still held the twenty rows of run 201, so the load itself must have emptied it.
    EXPECT_EQ(channels->GetChannel(1).ResultList().GetCurrentResult().Count(), 0);
    EXPECT_EQ(host->overlay.GetLine(1)->Count(), 1);
}

TEST_F(BatchProcessTest, AMissingStoredMethodChangesAndSendsNothing) {
    Connected(0, 0, {101, 102, 103, 104, 105});  // 106 is missing
    Ttorvane0& channel = channels->GetChannel(1);
    const std::string before = service_test::MethodTitle(channel.GetMethodParameters());
    // A copy and not a view, because the comparison at the end needs the bytes as they were before
    // the calls.
    const std::vector<std::uint8_t> factory(channel.Record().FactoryOptionBlock().begin(),
                                            channel.Record().FactoryOptionBlock().end());
    instruments[0]->ClearFrames();
    Tbatchprocess batch(*host);
    // Methods 101 to 105 are present, yet none may start: the sequence has to check that its
    // methods are complete before the first run, or a missing 106 would leave the calibration half
    // done.
    EXPECT_FALSE(batch.CalibrateFRAShort());
    EXPECT_FALSE(batch.CalibrateFRAFromDefaults());
    EXPECT_THAT(host->messages.shown, ElementsAre("this build carries no stored entry 106",
                                                  "this build carries no stored entry 106"));
    EXPECT_TRUE(host->Starts().empty());
    EXPECT_TRUE(instruments[0]->Frames().empty());
    EXPECT_TRUE(
        std::equal(factory.begin(), factory.end(), channel.Record().FactoryOptionBlock().begin()));

    // A single run of a missing method is only refused; the caller skips what follows.
    EXPECT_FALSE(batch.RunStoredMethod(999));
    EXPECT_FALSE(batch.LoadStoredMethod(999));
    EXPECT_EQ(service_test::MethodTitle(channel.GetMethodParameters()), before);
    // Still the two messages of the sequences. RunStoredMethod and LoadStoredMethod report a
    // missing id through their return value and show nothing.
    EXPECT_EQ(host->messages.shown.size(), 2u);
}

TEST_F(BatchProcessTest, AnAbortStopsTheFullSequenceButNotAStaleFlagTheShortOne) {
    Connected(0, 0);
    // Copied before the hook is replaced: the new hook calls it to supply the points, and the
    // second half of the test puts it back.
    const auto scripted = host->OnStart;
    host->OnStart = [scripted](Ttorvane0& channel) {
        scripted(channel);
        if (service_test::MethodTitle(channel.GetMethodParameters()) == "102")
            ProgramServiceValues().CalibrationAborted = true;
    };
    Tbatchprocess batch(*host);
    const TEnvoptionfile& record = channels->GetChannel(1).Record();
    const double ygain = Stored(record, offset::kYGain);
    // An aborted sequence returns true as well, so the abort shows only in the run list, which
    // ends at 102, and in the unchanged Y gain.
    EXPECT_TRUE(batch.CalibrateFRA());
    EXPECT_EQ(host->Starts(), TestRuns({101, 102}));
    EXPECT_EQ(Stored(record, offset::kYGain), ygain);  // no fit after the aborted run

    // The short sequence starts by clearing a flag an earlier abort left.
    host->calls.clear();
    // With the aborting hook still in place, run 102 would raise the flag again and hide whether
    // the stale one was cleared.
    host->OnStart = scripted;
    ProgramServiceValues().CalibrationAborted = true;
    EXPECT_TRUE(batch.CalibrateFRAShort());
    EXPECT_EQ(host->Starts(), TestRuns({101, 102, 103, 104, 105, 106}));
    // L / (16300 R) with the scripted circuit: 0.00012 / 1.63e7 = 7.362e-12. The tolerance is one
    // millionth of that.
    EXPECT_NEAR(Stored(record, offset::kMultiplierC), 0.00012 / (16300.0 * 1000),
                1e-6 * 7.362e-12);  // the worked Cmulti10 constant, to Real48 precision
}

TEST_F(BatchProcessTest, FitsWriteIntoTheActiveChannelsRecordOnly) {
    BuildWithMethods(2, kAllMethods);
    ProgramChannels().CurrentChannel = 2;
    Ttorvane0& first = channels->GetChannel(1);
    Ttorvane0& second = channels->GetChannel(2);
    // The selected record deliberately belongs to channel 1 while channel 2 is current, so the fit
    // has to switch records itself before it stores anything.
    InstrumentRecords().SetCurrentInstrumentRecord(&first.Record());
    const std::vector<std::uint8_t> firstBlock(first.Record().CalibrationBlock().begin(),
                                               first.Record().CalibrationBlock().end());
    equifit_test::FillLine(second.ResultList().GetCurrentResult(),
                           equifit_test::SeriesRL(1024, 0.01852), 100, 1e6);
    Tbatchprocess batch(*host);
    batch.CalibrationFit(Tbatchprocess::kXgain);
    // The expected gain is 128 times the corner frequency of the circuit: 1024 / (2 pi * 0.01852)
    // is about 8799.93 Hz, and 128 times that gives 1126390.75.
    EXPECT_NEAR(Stored(second.Record(), offset::kXGain), 1126390.75, 1e-6 * 1126390.75);
    EXPECT_TRUE(std::equal(firstBlock.begin(), firstBlock.end(),
                           first.Record().CalibrationBlock().begin()));
    EXPECT_EQ(InstrumentRecords().CurrentInstrumentRecord(), &second.Record());

    // Kinds without a handler fit and store nothing.
    const std::vector<std::uint8_t> secondBlock(second.Record().CalibrationBlock().begin(),
                                                second.Record().CalibrationBlock().end());
    // Kind 4 is among them because its values go back to the caller through CalibrationFitRRC and
    // not into the block.
    for (const std::int16_t kind : {3, 4, 11, 13}) batch.CalibrationFit(kind);
    EXPECT_TRUE(std::equal(secondBlock.begin(), secondBlock.end(),
                           second.Record().CalibrationBlock().begin()));
}

TEST_F(BatchProcessTest, TheRRCFitHandsBackItsValuesForKindFourOnly) {
    // No stored methods are needed, since a fit works on the points already in the current result.
    BuildWithMethods(1, {});
    // The fit starts at R1 100, R2 1000, C1 1e-6 and stays on data of that circuit.
    equifit_test::FillLine(channels->GetChannel(1).ResultList().GetCurrentResult(),
                           equifit_test::RRC(100, 1000, 1e-6), 1, 1e5);
    const std::vector<std::uint8_t> block(
        channels->GetChannel(1).Record().CalibrationBlock().begin(),
        channels->GetChannel(1).Record().CalibrationBlock().end());
    Tbatchprocess batch(*host);
    // The circuit's values are positive, so a -1 that survives the call proves that kind 3 left
    // the output untouched.
    double r1 = -1, r2 = -1, c1 = -1;
    batch.CalibrationFitRRC(3, r1, r2, c1);
    EXPECT_EQ(r1, -1);
    EXPECT_EQ(r2, -1);
    EXPECT_EQ(c1, -1);
    batch.CalibrationFitRRC(Tbatchprocess::kRRC, r1, r2, c1);
    EXPECT_NEAR(r1, 100, 1e-6 * 100);
    EXPECT_NEAR(r2, 1000, 1e-6 * 1000);
    EXPECT_NEAR(c1, 1e-6, 1e-6 * 1e-6);
    EXPECT_TRUE(std::equal(block.begin(), block.end(),
                           channels->GetChannel(1).Record().CalibrationBlock().begin()));
}

TEST_F(BatchProcessTest, FixedModelFitsStartFromTheModelsFactor) {
    BuildWithMethods(1, {});
    TZtLine& result = channels->GetChannel(1).ResultList().GetCurrentResult();
    // A series RL of 2500 ohm and 0.018 H: kind 1 starts there on a plain instrument and
    // stays, so it gives 128 times the corner R / (2 pi L).
    equifit_test::FillLine(result, equifit_test::SeriesRL(2500, 0.018), 100, 1e6);
    Tbatchprocess batch(*host);
    // About 22105 Hz, so kind 1 has to return about 2.83e6.
    const double corner = 2500 / (6.283185307179586 * 0.018);
    EXPECT_NEAR(batch.FixedModelFit(1), 128 * corner, 1e-6 * 128 * corner);
    // A parallel RC of 1000 ohm and 1.5e-7 F as kind 7 on a Brisane, which starts at 1000.
    channels->GetChannel(1).Record().Flags().IsBrisane = true;
    equifit_test::FillLine(result, equifit_test::ParallelRC(1000, 1.5e-7), 10, 1e6);
    // The corner 1 / (2 pi R C), about 1061 Hz.
    const double rc = 1 / (6.283185307179586 * 1000 * 1.5e-7);
    EXPECT_NEAR(batch.FixedModelFit(7), rc, 1e-6 * rc);
    EXPECT_EQ(batch.FixedModelFit(17), 0);
}

// Points 1..10 before the step, then the transient with time constant tau from point 10 on,
// sampled every dt for ten time constants.
void FillTransient(TZtLine& line, bool rise, double amplitude, double tau, double noise) {
    // A fixed seed, so the noisy cases see the same samples each time.
    std::mt19937 generator(52);
    std::normal_distribution<double> gauss(0, noise * std::fabs(amplitude));
    const double dt = tau / 50;
    line.SetCount(0);
    for (int i = 1; i <= 510; ++i) {
        // Time counts from row 10. Row 60 is one time constant later, where a rise of amplitude 2
        // has reached about 1.264.
        const double t = (i - 10) * dt;
        double y = 0;
        if (rise)
            y = i <= 10 ? 0 : amplitude * (1 - std::exp(-t / tau));
        else
            y = i <= 10 ? amplitude : amplitude * std::exp(-t / tau);
        // Rows 1 to 10 stay free of noise, which keeps the level before the step exact.
        line.Append(i * dt, y + (noise > 0 && i > 10 ? gauss(generator) : 0), 0);
    }
}

TEST_F(BatchProcessTest, TimeConstantsOfExponentials) {
    BuildWithMethods(1, {});
    TZtLine& result = channels->GetChannel(1).ResultList().GetCurrentResult();
    Tbatchprocess batch(*host);
    struct Case {
        const char* name;
        bool rise;
        double amplitude;
        double noise;      // standard deviation relative to the amplitude
        // Ten time constants after the step, exp(-10) or about 4.5e-5 of the amplitude is still
        // missing, well within 1e-3. The noisy cases get 0.03.
        double tolerance;  // relative: the end level is the last sample, not the asymptote
    };
    const Case cases[] = {
        {"rise", true, 2.0, 0, 1e-3},
        {"negative rise", true, -3e-6, 0, 1e-3},  // the end level is the minimum
        {"decay", false, 1.5, 0, 1e-3},
        {"rise with noise", true, 2.0, 0.002, 0.03},
        {"decay with noise", false, -1.5, 0.002, 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two values lie a factor of 5000 apart, with sampling steps of 2e-6 and 0.01, so the
        // result has to follow the time axis of the data.
        for (const double tau : {1e-4, 0.5}) {
            FillTransient(result, c.rise, c.amplitude, tau, c.noise);
            const long double found =
                c.rise ? batch.RiseTimeConstant(2) : batch.DecayTimeConstant(2);
            EXPECT_NEAR(static_cast<double>(found), tau, c.tolerance * tau);
        }
    }

    // Too few points after the step: the sampling interval.
    result.SetCount(0);
    // Only rows 11 and 12 follow the step. The spacing of 0.25 is exact in binary, which allows
    // the exact comparison below.
    for (int i = 1; i <= 12; ++i) result.Append(0.25 * i, i > 10 ? 1 : 0, 0);
    EXPECT_EQ(batch.RiseTimeConstant(2), 0.25L);
    EXPECT_EQ(batch.DecayTimeConstant(2), 0.25L);
}

}  // namespace
