/*
 * Runs whole scans between the host code and the simulated instrument, then compares what the host
 * stored with currents, impedances and point counts worked out from the cell and the method. A
 * test gives the model a cell, fills the method tree, lets Run or Start send it, and reads back
 * the result list, the model's refusal and the state of the link. ReadCalibration must come before
 * a run whose values are to match, because the host converts words with its own record. The result
 * list outlives a run, so loops that count or compare points clear it first. The last test needs
 * no run: it decodes hand-written method arrays.
 */
#include "simulator/run_model.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/i_config.h"
#include "instrument/link_host.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/usb_drv1.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/simulated_instrument.h"
#include "tests/data/tmeasdata_man_test_support.h"
#include "tests/instrument/translator_test_support.h"
#include "tests/simulator/run_model_fixture.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/temp_dir.h"

namespace simulator {
namespace {

namespace layout = envoption_layout;
using namespace run_model_test;

// The expected currents come from the potentials the DAC really gives, not from the nominal volts,
// so rounding to a DAC code does not count as an error. The resistor has no memory, while the two
// cells with a capacitor depend on every earlier step. The series R-C cell has 1000 ohm x 100 uF =
// 0.1 s, as long as one step, so a step that is lost or late shifts the points after it.
TEST_F(RunModelTest, LinearSweepGivesEachCellsStaircaseCurrent) {
    const struct {
        const char* name;
        CellModel cell;
    } cases[] = {
        {"resistor", CellModel::Resistor(1500)},
        {"series RC", CellModel::SeriesRc(1000, 100e-6)},
        {"Randles", CellModel::Randles(200, 1500, 200e-6)},
    };
    ASSERT_TRUE(ReadCalibration());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->Clear();
        model->SetCell(c.cell);
        LinearSweep(*method_);
        Run();
        EXPECT_EQ(instrument->LastMethod(), All());
        // An ASSERT, because back() must not be called on an empty container.
        ASSERT_FALSE(instrument->Frames().empty());
        EXPECT_EQ(instrument->Frames().back(), (HostFrame{'R', {0, 0}}));
        const std::vector<long double> levels = LinearSweepLevels(conf_);
        // 1 V in steps of 10 mV is 100 steps, and the start level adds one point.
        ASSERT_EQ(levels.size(), 101u);
        ExpectPoints(LinearSweepXs(conf_, levels.size()), StaircaseCurrents(c.cell, levels, 0.1L),
                     kRange1mA);
        EXPECT_EQ(channel.state, ChannelState::Idle);
        EXPECT_FALSE(model->Running());
    }
}

// The cell's time constant is (100 ohm parallel to 1000 ohm) x 1 mF, about 0.09 s, close to the
// 0.1 s step. Each current therefore still holds part of the step before it, and the order of the
// turns matters, not only the potentials.
TEST_F(RunModelTest, CyclicVoltammogramRunsTwoCyclesIntoTwoResults) {
    ASSERT_TRUE(ReadCalibration());
    const CellModel cell = CellModel::Randles(100, 1000, 1e-3);
    model->SetCell(cell);
    CyclicVoltammogram(*method_);
    Run();
    EXPECT_EQ(instrument->LastMethod(), All());

    const std::vector<long double> cycle = CycleLevels(conf_);
    ASSERT_EQ(cycle.size(), 101u);  // 30 steps up, 50 down, 20 up
    std::vector<long double> levels = cycle;
    // The second cycle brings its own start level, so 0 V stands twice in a row where the cycles
    // meet and the run has 202 points. The currents are computed over both cycles in one go, so
    // the second starts with the charge the first left on the capacitor.
    levels.insert(levels.end(), cycle.begin(), cycle.end());
    // The set values follow the direction flags from the start of each cycle.
    ExpectPoints(levels, StaircaseCurrents(cell, levels, 0.1L), kRange1mA);
    // One run has to be split into one result per cycle, each with all 101 points, although the
    // comparison above takes the points as a single series.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetResult(1).Name, "cycle 1");
    EXPECT_EQ(list->GetResult(2).Name, "cycle 2");
    EXPECT_EQ(list->GetResult(2).Count(), 101);
    EXPECT_EQ(channel.state, ChannelState::Idle);
}

TEST_F(RunModelTest, ChronoamperometryHoldsEachLevel) {
    ASSERT_TRUE(ReadCalibration());
    // R C is 1000 ohm x 50 uF = 50 ms, five intervals of 10 ms, so within a level the current
    // falls by a factor exp(-0.2) = 0.82 from point to point. A point sampled one interval early
    // or late would miss its value clearly.
    const CellModel cell = CellModel::SeriesRc(1000, 50e-6);
    model->SetCell(cell);
    Chronoamperometry(*method_);
    Run();
    EXPECT_EQ(instrument->LastMethod(), All());
    ExpectPoints(Times(150, 0.01L), StaircaseCurrents(cell, ChronoamperometryLevels(conf_), 0.01L),
                 kRange1mA);
    EXPECT_EQ(manager->LevelNumber(), 2);  // the second level's first point carries the flag
    EXPECT_EQ(channel.state, ChannelState::Idle);
}

// A run's point records carry the current-overload bit above the record's threshold (3.072
// full scales), not only where the converter clips; the stored points read the current up to
// the clip. Chronoamperometry at 0.2 V on a resistor, on two ranges.
TEST_F(RunModelTest, PointsAboveTheOverloadThresholdCarryTheOverloadBit) {
    ASSERT_TRUE(ReadCalibration());
    std::vector<std::uint8_t> statuses;
    // Collects the status byte of each point as the host handles it. The stored points alone would
    // not show the overload bit.
    manager->WatchStatus([&](std::uint8_t status, std::uint8_t) { statuses.push_back(status); });
    // The multiples lie on both sides of the two limits: 0.5 is below the threshold, 3.6 is above
    // it but still inside the converter's span, and 5.0 is beyond the span. Running them on two
    // ranges shows that the threshold scales with the range.
    const struct {
        std::uint8_t range;
        long double fullScaleA;
        long double multiple;
        bool flagged;
    } cases[] = {
        {kRange1mA, 1e-3L, 0.5L, false}, {kRange1mA, 1e-3L, 3.6L, true},
        {kRange1mA, 1e-3L, 5.0L, true},  {3, 1e-2L, 0.5L, false},
        {3, 1e-2L, 3.6L, true},          {3, 1e-2L, 5.0L, true},
    };
    // The potential after rounding to a DAC code, so that the resistor chosen from it gives the
    // wanted multiple of full scale.
    const long double appliedV = conf_.DacToPotential(conf_.PotentialToDac(0.2L));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.range)) + " at " +
                     std::to_string(static_cast<double>(c.multiple)) + " full scales");
        // R = E / I: for 3.6 full scales of 1 mA at 0.2 V this is about 55.6 ohm, and for 5 full
        // scales of 10 mA it is 4 ohm.
        model->SetCell(CellModel::Resistor(appliedV / (c.multiple * c.fullScaleA)));
        Chronoamperometry(*method_);
        // The second level is put at 0.2 V so that one expected flag holds for all 150 points of
        // the run.
        translator_test::ParamAt(*method_, "Levels.E[2]").Working.Value = 0.2;
        translator_test::ParamAt(*method_, "Current Range").Working.Index = c.range;
        list->Clear();
        statuses.clear();
        Run();
        ASSERT_EQ(statuses.size(), 150u);
        for (const std::uint8_t status : statuses) EXPECT_EQ((status & 0x04) != 0, c.flagged);
        const long double scales = Stored().front().current / c.fullScaleA;
        // Below the clip the current reads back as it is, even with the overload bit set: 3.6 full
        // scales read as 3.6. At 5.0 the converter stands at its end, so the stored value lies
        // just above 4 full scales whatever the real current is.
        if (c.multiple < 4)
            EXPECT_NEAR(static_cast<double>(scales), static_cast<double>(c.multiple), 1e-3);
        else
            EXPECT_TRUE(scales > 4.0L && scales < 4.2L) << static_cast<double>(scales);
    }
}

// 159.155 Hz is 1000 rad/s, where w Rct Cdl = 1000 x 1000 x 1e-6 = 1. That is the top of the
// semicircle: Z = 100 + 1000 / (1 + j) = 600 - 500j ohm. The other frequencies run from nearly Rs
// alone at 10 kHz to nearly Rs + Rct at 1 Hz, so both ends of the arc are covered.
TEST_F(RunModelTest, ImpedanceGivesTheRandlesImpedanceWithCorrectionsOff) {
    ASSERT_TRUE(ReadCalibration());
    const long double rs = 100, rct = 1000, cdl = 1e-6;
    model->SetCell(CellModel::Randles(rs, rct, cdl));
    const std::vector<double> hz = {10000, 1000, 159.155, 100, 10, 1};
    ImpedanceScan(*method_, hz);
    Run();
    EXPECT_EQ(instrument->LastMethod(), All());

    const TZtLine& line = list->GetResult(list->Count());
    ASSERT_EQ(line.Count(), static_cast<std::int32_t>(hz.size()));
    // Rows count from 1 and the frequency vector from 0, hence row - 1 below. Columns 1 and 2 hold
    // the two parts of the impedance and column 3 the frequency.
    for (std::int32_t row = 1; row <= line.Count(); ++row) {
        const long double f = line.Get(3, row);
        EXPECT_NEAR(static_cast<double>(f), hz[static_cast<std::size_t>(row - 1)], 1e-9);
        ExpectRandlesImpedance(f, line.Get(1, row), line.Get(2, row), rs, rct, cdl);
    }
    EXPECT_EQ(channel.state, ChannelState::Idle);
}

// An impedance scan over potentials, as the E-scan sheet reads it: a result per potential,
// each with one point per frequency holding Z', Z'' and that frequency. Without the level
// record every block landed in one result, and the frequencies after the first level read 0.
TEST_F(RunModelTest, AnImpedancePotentialScanGivesAResultPerPotential) {
    ASSERT_TRUE(ReadCalibration());
    // With 10 uF the top of the semicircle lies at 1 / (2 pi x 1000 x 1e-5) = 15.9 Hz, between the
    // scan's 10 and 100 Hz, so the three points differ clearly and a swapped or repeated block
    // would show.
    const long double rs = 100, rct = 1000, cdl = 1e-5L;
    model->SetCell(CellModel::Randles(rs, rct, cdl));
    const std::vector<double> hz = {1000, 100, 10};
    // -0.2 V to 0 V in steps of 0.1 V gives three potentials, each measured at three frequencies.
    ImpedancePotentialScan(*method_, -0.2, 0.0, 0.1, hz);
    Run();
    const char* names[] = {"E = -0.200", "E = -0.100", "E = 0.000"};
    ASSERT_EQ(list->Count(), 3);
    for (std::int32_t r = 1; r <= list->Count(); ++r) {
        SCOPED_TRACE(names[r - 1]);
        const TZtLine& line = list->GetResult(r);
        EXPECT_EQ(line.Name, names[r - 1]);
        ASSERT_EQ(line.Count(), static_cast<std::int32_t>(hz.size()));
        for (std::int32_t p = 1; p <= line.Count(); ++p) {
            EXPECT_NEAR(static_cast<double>(line.Get(3, p)), hz[static_cast<std::size_t>(p - 1)],
                        1e-9);
            ExpectRandlesImpedance(line.Get(3, p), line.Get(1, p), line.Get(2, p), rs, rct, cdl);
        }
    }
    EXPECT_EQ(channel.state, ChannelState::Idle);
}

// The counterpart of the tests that call ReadCalibration. All 101 points still arrive, but their
// currents are wrong, which shows that the instrument's calibration differs enough from the
// defaults for the other tests to notice when it has not been read.
TEST_F(RunModelTest, AHostWithTheDefaultCalibrationMisreadsThePoints) {
    // The instrument's calibration never read: the record's defaults convert the words.
    model->SetCell(CellModel::Resistor(1500));
    LinearSweep(*method_);
    Run();
    const std::vector<Point> points = Stored();
    ASSERT_EQ(points.size(), 101u);
    const long double count = conf_.CurrentPerCount(kRange1mA);
    // The last level of the sweep, about 0.5 V, over 1500 ohm: some 333 uA.
    const long double expected = conf_.DacToPotential(conf_.PotentialToDac(0.5)) / 1500;
    EXPECT_GT(std::fabs(points.back().current - expected), 3 * count);
}

TEST_F(RunModelTest, QueriesAnswerTheInstrumentsOwnRecord) {
    const TEnvoptionfile defaults;
    const layout::InputChannelLayout& x = layout::kInputChannelX;
    // Preconditions. If the instrument's calibration equalled the defaults, the comparison after
    // ReadCalibration would hold even if nothing had been read.
    ASSERT_NE(model->Record().Get(x.adcGain), defaults.Get(x.adcGain));
    ASSERT_NE(model->Record().Get(layout::kElOffset), defaults.Get(layout::kElOffset));
    ASSERT_NE(model->Record().Get(layout::kCurrentRangeGain[kRange1mA]),
              defaults.Get(layout::kCurrentRangeGain[kRange1mA]));
    ASSERT_TRUE(ReadCalibration());
    EXPECT_TRUE(std::equal(record_.CalibrationBlock().begin(), record_.CalibrationBlock().end(),
                           model->Record().CalibrationBlock().begin()));

    // Values that only the instrument's record holds, so that finding them in the host's record
    // proves they were transferred. ServeRecord follows the changes, before the host asks again.
    model->Record().Set(layout::kInstrumentOptionWord, 0x0846);
    model->Record().Flags().PowerEdition = 2;
    model->ServeRecord();
    // The check reports a mismatch and still leaves the instrument's values in the host's record,
    // its serial included, as the lines below require.
    EXPECT_FALSE(despatch->CheckSynchronized());  // the host record has another serial
    EXPECT_EQ(record_.Get(layout::kInstrumentOptionWord), 0x0846);
    EXPECT_EQ(record_.Flags().PowerEdition, 2);
    EXPECT_EQ(record_.GetText(layout::kInstrumentSerial), "KXA04001");
}

TEST_F(RunModelTest, PauseHoldsTheRunAndTheAbortLineEndsIt) {
    ASSERT_TRUE(ReadCalibration());
    Chronoamperometry(*method_);
    Start();
    // Start only begins the run, and the polls carry it on. The method asks for 150 points at 10
    // ms, 1.5 s in all, so 300 ms leaves the run well short of its end.
    PollFor(300);
    // A point every 10 ms, and the polls' own waits move time on a little.
    const std::uint64_t before = model->RecordsSent();
    EXPECT_GE(before, 25u);
    EXPECT_LE(before, 60u);

    despatch->SendPauseToggle();
    PollFor(1000);
    EXPECT_TRUE(model->Paused());
    // At 10 ms a point, these 1000 ms would bring about 100 more records if the run went on. One
    // is allowed for a point already under way when the pause arrived.
    EXPECT_LE(model->RecordsSent(), before + 1);
    // Pausing and resuming use the same command, so a toggle sent once too often would hold the
    // run again.
    despatch->SendPauseToggle();
    PollFor(300);
    EXPECT_FALSE(model->Paused());
    // Another 300 ms is about 30 points, so more than 20 shows that the run goes on at its old
    // pace and did not merely send one late record.
    EXPECT_GT(model->RecordsSent(), before + 20);

    // The abort has to end the run on both sides: the model stops, the link is ready again and the
    // channel is idle.
    despatch->SetAbortLine(true);
    PollFor(200);
    EXPECT_FALSE(model->Running());
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
    EXPECT_EQ(channel.state, ChannelState::Idle);
    const std::size_t stored = Stored().size();
    // No record is lost at the abort: whatever the model sent before it stopped is stored by the
    // host. Fewer than 150 points shows that the run was really cut short.
    EXPECT_EQ(stored, model->RecordsSent());
    EXPECT_LT(stored, 150u);
    // Time runs on after the abort, but nothing more arrives.
    despatch->SetAbortLine(false);
    // Silence is checked in two ways, first with the host polling and then with the clock alone
    // moving on. Each 2 s is longer than the whole 1.5 s method, so a run that had survived the
    // abort would have sent its remaining points.
    PollFor(2000);
    clock.Advance(2000);
    EXPECT_EQ(model->RecordsSent(), stored);
}

// The cable powers the instrument: pulled mid-run and plugged in again, it comes back with no
// scan running, and nothing of the old run reaches a host that opens the port again.
TEST_F(RunModelTest, AReplugStartsTheInstrumentWithoutTheRunBeforeIt) {
    ASSERT_TRUE(ReadCalibration());
    Chronoamperometry(*method_);
    Start();
    PollFor(300);
    // The cable has to be pulled in the middle of a run, otherwise the checks after the replug
    // would hold trivially.
    ASSERT_TRUE(model->Running());
    instrument->Unplug();
    clock.Advance(100);
    instrument->Replug();
    EXPECT_FALSE(model->Running());
    EXPECT_FALSE(instrument->Scanning());

    // Counted after the replug, so that a record sent from here on could only come from the old
    // run.
    const std::uint64_t sent = model->RecordsSent();
    std::vector<SlotListEntry> names;
    despatch->Port().EnumerateDevices(names);
    despatch->Port().SetOpen(true);
    ASSERT_TRUE(despatch->IsPortOpen());
    // About 1.2 s of the 1.5 s method was left when the cable was pulled, so 2 s would be enough
    // for a surviving run to send all the rest.
    clock.Advance(2000);
    EXPECT_EQ(model->RecordsSent(), sent);
    // The record count covers new points, this one bytes that were queued before the cable was
    // pulled and would otherwise reach the reopened port.
    EXPECT_EQ(bridge->PendingOutput(), 0u);
}

// A run ends with the cell as its method's "Cell after meas" says, whatever the direct control
// held before it: on at "E standby", or off with the potential DAC back at 0 V, so that the
// cell switched on again by its connection alone carries no current. An aborted run ends the
// same way.
TEST_F(RunModelTest, TheCellIsLeftAsTheMethodSaysAfterTheRun) {
    ASSERT_TRUE(ReadCalibration());
    // Both control objects below work through the same despatcher as the run, so the direct
    // commands and the scan act on one instrument. The answers object shows the cell switch as the
    // instrument holds it.
    DirectAnswers answers(*instrument, *model, clock);
    Tinstrumentcontrol control;
    control.SetDespatcher(despatch.get());
    TQVBdirectcontrol direct(record_, clock, host);
    direct.SetDespatcher(despatch.get());
    // The test sets no cell of its own, so the expected currents rely on the fixture's cell
    // drawing E / 1000 ohm.
    constexpr long double kOhms = 1000;
    const struct {
        const char* name;
        bool cellAfter;
        double standbyV;
        bool aborted;
        long double heldV;  // what the cell carries after the run
    } cases[] = {
        {"cell off after the run", false, 0, false, 0},
        {"cell on at 0.2 V after the run", true, 0.2, false, 0.2L},
        {"aborted, cell off after the run", false, 0, true, 0},
        {"aborted, cell on at -0.1 V after the run", true, -0.1, true, -0.1L},
    };
    for (const auto& c : cases) {
        // Each case starts from 0.5 V on the cell, a value that none of the cases expects
        // afterwards. If the run left the earlier setting alone, the sample would read 0.5 mA
        // instead of 0, 0.2 or -0.1 mA.
        SCOPED_TRACE(c.name);
        // The direct control held the cell on at 0.5 V.
        control.SetCurrentRange(kRange1mA);
        control.SetPotential(0.5L);
        control.SetCellConnection(1, true);
        list->Clear();
        LinearSweep(*method_);
        // In use in every case, also when the cell is to be off, so that the method itself carries
        // the choice and only the flag differs.
        Top("Cell after meas").Working.InUse = true;
        SetOn("Cell after meas", c.cellAfter);
        Set("Cell after meas.E standby", c.standbyV);
        if (c.aborted) {
            // The sweep has 101 steps of 0.1 s, about 10 s, so the abort after 300 ms comes within
            // its first few points.
            Start();
            PollFor(300);
            despatch->SetAbortLine(true);
            PollFor(200);
            despatch->SetAbortLine(false);
        } else {
            Run();
        }
        ASSERT_FALSE(model->Running());
        EXPECT_EQ(answers.Settings().cellOn, c.cellAfter);
        // The cell is connected on purpose even where the method left it off. Connecting sets no
        // potential, so the sample shows what the DAC still holds: 0 V after a run that ends with
        // the cell off, and the standby potential otherwise.
        control.SetCellConnection(1, true);
        std::uint16_t potential = 0;
        std::uint16_t current = 0;
        std::array<std::uint8_t, 4> ranges{};
        // The sample also returns the range bytes. The conversions below need ranges[2] and
        // ranges[0] for the current and ranges[1] for the potential, since a raw word has no
        // meaning without its range.
        ASSERT_TRUE(direct.Sample(potential, current, ranges));
        // One count of the current ADC, and a few of the potential ADC.
        EXPECT_NEAR(static_cast<double>(calc.RawToCurrent(current, ranges[2], ranges[0])),
                    static_cast<double>(c.heldV / kOhms),
                    static_cast<double>(conf_.CurrentPerCount(kRange1mA)));
        EXPECT_NEAR(static_cast<double>(calc.RawToPotential(potential, ranges[1])),
                    static_cast<double>(c.heldV), 1e-3);
    }
}

// Every technique the model runs, through the channel: each stores the points its method asks
// for, repeats and cycles included.
TEST_F(RunModelTest, EveryTechniqueGivesThePointsItsMethodAsksFor) {
    ASSERT_TRUE(ReadCalibration());
    model->SetCell(CellModel::Randles(100, 1000, 1e-5L));
    using translator_test::kGalvanostatic;
    // Points of a straight sweep in DAC codes, both ends included.
    const auto sweep = [&](double from, double to, double step) {
        // Counted in codes because both the span and the step are rounded to codes before the
        // instrument uses them, and the nominal volts could be off by a point. The cast drops a
        // last part step. Nominally, -0.2 V to 0.3 V in 5 mV steps gives 100 + 1 = 101.
        return static_cast<std::size_t>(
            std::abs(conf_.PotentialToDac(to) - conf_.PotentialToDac(from)) /
                conf_.PotentialStepToDac(step) +
            1);
    };
    const auto currentSweep = [&](double from, double to, double step) {
        // The same count for a current sweep, whose codes depend on the range as well. From 0 to
        // 0.2 mA in steps of 10 uA there are nominally 21 points.
        return static_cast<std::size_t>(
            std::abs(conf_.CurrentToDac(kRange1mA, to) - conf_.CurrentToDac(kRange1mA, from)) /
                conf_.CurrentStepToDac(kRange1mA, step) +
            1);
    };
    const auto potentialSweep = [&](std::int32_t group, std::int32_t technique) {
        Header(group, technique, 0);
        // Use names the parameters that are in use. Cases that extend one of these shared setups
        // call it again with the full list, not only with the additions.
        Use({"E start", "E end", "E step", "Scanrate", "Current Range"});
        Set("E start", -0.2);
        Set("E end", 0.3);
        Set("E step", 0.005);
        Set("Scanrate", 0.1);
        SetChoice("Current Range", kRange1mA);
    };
    const auto pulses = [&](std::int32_t technique) {
        // One parameter set serves the three pulse techniques. However many pulses or samples a
        // step takes, it gives one point, so their count is that of the plain staircase.
        Header(3, technique, 0);
        Use({"E start", "E end", "Pulse time", "Pulse amplitude", "E step", "Scanrate",
             "SQRWV frequency", "Current Range"});
        Set("E start", -0.2);
        Set("E end", 0.3);
        Set("Pulse time", 0.02);
        Set("Pulse amplitude", 0.025);
        Set("E step", 0.005);
        Set("Scanrate", 0.05);
        Set("SQRWV frequency", 25);
        SetChoice("Current Range", kRange1mA);
    };
    const auto galvanostaticSweep = [&](std::int32_t group) {
        Header(group, 3, kGalvanostatic);
        Use({"I start", "I end", "Ivertex 1", "Ivertex 2", "I step", "N scans", "Iscanrate",
             "Current Range"});
        Set("I start", 0);
        Set("I end", 2e-4);
        Set("Ivertex 1", 2e-4);
        Set("Ivertex 2", -1e-4);
        Set("I step", 1e-5);
        SetInt("N scans", 2);
        Set("Iscanrate", 1e-4);
        SetChoice("Current Range", kRange1mA);
    };
    const auto recording = [&](std::int32_t group, std::int32_t technique) {
        Header(group, technique, 0);
        Use({"Interval time", "Run time", "Current Range"});
        Set("Interval time", 0.01);
        Set("Run time", 0.5);
        SetChoice("Current Range", kRange1mA);
    };
    // Impedance at each of three frequencies, at one level or at each step of a scan.
    const std::vector<double> hz = {1000, 100, 10};
    const auto impedance = [&](std::int32_t technique, std::int32_t dconfig, bool scan) {
        const bool galvanostatic = dconfig == kGalvanostatic;
        // Inside this lambda the name list is the frequency table's name and hides the fixture's
        // result list.
        const std::string list = galvanostatic ? "I_Frequencies" : "Frequencies";
        Header(4, technique, dconfig);
        if (galvanostatic)
            Use({"I start", "I end", "I step", "I_Frequencies", "Current Range"});
        else
            Use({"E start", "E end", "E step", "Frequencies", "Current Range"});
        // Without end and step only the start level is left, so the expected count is the number
        // of frequencies alone. With them it is multiplied by the number of levels.
        if (!scan) At(galvanostatic ? "I end" : "E end").Working.InUse = false;
        if (!scan) At(galvanostatic ? "I step" : "E step").Working.InUse = false;
        Set("E start", -0.2);
        Set("E end", 0.3);
        Set("E step", 0.05);
        Set("I start", 0);
        Set("I end", 2e-4);
        Set("I step", 2e-5);
        SetRows(list, static_cast<std::int32_t>(hz.size()));
        for (std::size_t i = 0; i < hz.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            Set(list + ".freq[" + n + "]", hz[i]);
            Set(list + ".amp[" + n + "]", galvanostatic ? 1e-5 : 0.01);
        }
        SetChoice("Current Range", kRange1mA);
    };
    // points is what the model has to send and stored what the host has to keep. stored takes its
    // default from points and so has to be declared after it. A case states it only where the two
    // differ.
    const struct {
        const char* name;
        std::function<void()> setup;
        std::size_t points;
        std::size_t stored = points;  // the corrosion rate monitor stores one point per sweep
    } cases[] = {
        {"linear sweep", [&] { potentialSweep(0, 0); }, sweep(-0.2, 0.3, 0.005)},
        {"current-averaging sweep", [&] { potentialSweep(0, 1); }, sweep(-0.2, 0.3, 0.005)},
        {"galvanostatic sweep", [&] { galvanostaticSweep(0); }, currentSweep(0, 2e-4, 1e-5)},
        {"cyclic voltammetry of two cycles", [&] { CyclicVoltammogram(*method_); },
         2 * (sweep(0, 0.3, 0.01) + sweep(0.3, -0.2, 0.01) - 1 + sweep(-0.2, 0, 0.01) - 1)},
        {"galvanostatic cycles", [&] { galvanostaticSweep(1); },
         2 * (currentSweep(0, 2e-4, 1e-5) + currentSweep(2e-4, -1e-4, 1e-5) - 1 +
              currentSweep(-1e-4, 0, 1e-5) - 1)},
        {"chronoamperometry of three cycles",
         [&] {
             Chronoamperometry(*method_);
             Use({"Levels", "Interval time", "Current Range", "Cycles"});
             SetInt("Cycles", 3);
         },
         3 * 150},
        {"chronopotentiometry",
         [&] {
             Header(2, 1, kGalvanostatic);
             Use({"I_Levels", "Interval time", "Current Range"});
             // 0.5 s and 0.3 s at 10 ms give 50 + 30 = 80 points.
             Set("Interval time", 0.01);
             SetRows("I_Levels", 2);
             Set("I_Levels.I[1]", 1e-4);
             Set("I_Levels.time[1]", 0.5);
             Set("I_Levels.I[2]", -1e-4);
             Set("I_Levels.time[2]", 0.3);
             SetChoice("Current Range", kRange1mA);
         },
         80},
        {"amperometric detection",
         [&] {
             Header(3, 0, 0);
             Use({"E start", "Interval time", "N samples", "Current Range"});
             Set("E start", 0.1);
             Set("Interval time", 0.01);
             SetInt("N samples", 40);
             SetChoice("Current Range", kRange1mA);
         },
         40},
        {"open-circuit monitor",
         [&] {
             // 2 s at an interval of 0.05 s gives 40 points. This technique takes its interval
             // from its own parameter, not from "Interval time".
             Header(5, 0, kGalvanostatic);
             Use({"Eoc interval", "Run time", "Current Range"});
             Set("Eoc interval", 0.05);
             Set("Run time", 2);
             SetChoice("Current Range", kRange1mA);
         },
         40},
        {"electrochemical noise", [&] { recording(2, 3); }, 50},
        {"galvanic corrosion", [&] { recording(5, 5); }, 50},
        {"differential pulse", [&] { pulses(1); }, sweep(-0.2, 0.3, 0.005)},
        {"square wave", [&] { pulses(2); }, sweep(-0.2, 0.3, 0.005)},
        {"normal pulse", [&] { pulses(6); }, sweep(-0.2, 0.3, 0.005)},
        {"Tafel plot", [&] { potentialSweep(5, 2); }, sweep(-0.2, 0.3, 0.005)},
        {"true linear sweep", [&] { potentialSweep(0, 2); }, sweep(-0.2, 0.3, 0.005)},
        {"pulse builder",
         [&] {
             Header(3, 7, 0);
             Use({"PulseDefinition", "E start", "E end", "E step", "Current Range"});
             Set("E start", -0.2);
             Set("E end", 0.3);
             Set("E step", 0.005);
             SetChoice("Current Range", kRange1mA);
         },
         sweep(-0.2, 0.3, 0.005)},
        {"chronoamperometry with logarithmic timing", [&] { LogTimedChronoamperometry(*method_); },
         2 * 24},
        {"potentiometric stripping",
         [&] {
             // The count does not follow from a step or a time: the result has a fixed 1024
             // potential bins, here 0.5 V / 1024, about 0.49 mV each.
             Header(3, 4, 0);
             Use({"E start", "E end", "Deposition time", "Current stripping", "Current Range"});
             Set("E start", -0.2);
             Set("E end", 0.3);
             SetInt("Deposition time", 1);
             SetOn("Current stripping", true);
             Set("Current stripping.Stripping current", 1e-4);
             SetChoice("Current Range", kRange1mA);
         },
         1024},
        {"AC voltammetry",
         [&] {
             potentialSweep(3, 3);
             Use({"E start", "E end", "E step", "Scanrate", "Amplitude", "Frequency",
                  "Current Range"});
         },
         sweep(-0.2, 0.3, 0.005)},
        {"AC detection",
         [&] {
             recording(3, 5);
             Use({"E start", "Interval time", "Run time", "Amplitude", "Frequency",
                  "Current Range"});
         },
         50},
        {"impedance at a constant potential", [&] { impedance(0, 0, false); }, hz.size()},
        {"impedance at a constant current", [&] { impedance(1, kGalvanostatic, false); },
         hz.size()},
        {"impedance over a potential scan", [&] { impedance(2, 0, true); },
         sweep(-0.2, 0.3, 0.05) * hz.size()},
        {"impedance over a current scan", [&] { impedance(3, kGalvanostatic, true); },
         currentSweep(0, 2e-4, 2e-5) * hz.size()},
        {"polarisation resistance", [&] { potentialSweep(5, 1); }, sweep(-0.2, 0.3, 0.005)},
        {"polarisation resistance from the open-circuit potential",
         [&] {
             // The time spent watching the open-circuit potential adds no records, so the count
             // equals that of the sweep without it.
             potentialSweep(5, 1);
             Use({"vs Eoc", "E start", "E end", "E step", "Scanrate", "Current Range"});
             SetOn("vs Eoc", true);
             SetInt("vs Eoc.Monitor time", 5);
         },
         sweep(-0.2, 0.3, 0.005)},
        {"cyclic polarisation", [&] { CyclicPolarisation(*method_, -0.2, 0.3, 1e-3, 0.005, 0.1); },
         2 * sweep(-0.2, 0.3, 0.005) - 1},
        {"corrosion rate monitor of four scans",
         [&] {
             potentialSweep(5, 6);
             Use({"Duration", "Repeat interval", "E start", "E end", "E step", "Scanrate",
                  "Current Range"});
             // The 5 mV step comes from potentialSweep, so a sweep has nominally 40 / 5 + 1 = 9
             // points. Four sweeps send 36 records, of which the host keeps one value per sweep.
             Set("E start", -0.02);
             Set("E end", 0.02);
             Set("Scanrate", 0.01);
             SetInt("Duration", 1);
             SetInt("Repeat interval", 10);
         },
         4 * sweep(-0.02, 0.02, 0.005), 4},
        {"potentiodynamic", [&] { potentialSweep(5, 3); }, sweep(-0.2, 0.3, 0.005)},
        {"current-averaging cycles",
         [&] {
             CyclicVoltammogram(*method_);
             // Only the header changes, and the parameters of the cyclic voltammogram stay. The
             // expected count is therefore the same as for the ordinary cycles.
             Header(1, 1, 0);
         },
         2 * (sweep(0, 0.3, 0.01) + sweep(0.3, -0.2, 0.01) - 1 + sweep(-0.2, 0, 0.01) - 1)},
        {"true linear cycles",
         [&] {
             CyclicVoltammogram(*method_);
             Header(1, 2, 0);
         },
         2 * (sweep(0, 0.3, 0.01) + sweep(0.3, -0.2, 0.01) - 1 + sweep(-0.2, 0, 0.01) - 1)},
        {"chronoamperometry after pretreatment and equilibration",
         [&] {
             Chronoamperometry(*method_);
             Use({"Levels", "Interval time", "Current Range", "Pretreatment",
                  "Equilibration time"});
             // Two pretreatment levels and the equilibration run before the first point and give
             // no records, so the count stays at 150.
             SetRows("Pretreatment", 2);
             Set("Pretreatment.E[1]", 0.5);
             Set("Pretreatment.time[1]", 2);
             Set("Pretreatment.E[2]", -0.5);
             Set("Pretreatment.time[2]", 1);
             SetInt("Equilibration time", 5);
         },
         150},
        {"mixed mode of two cycles with a repeated sequence",
         [&] {
             Header(2, 2, 0);
             Use({"Stages", "Interval time", "Current Range", "Cycles"});
             Set("Interval time", 0.01);
             SetInt("Cycles", 2);
             // Stage 1 gives 0.05 s / 10 ms = 5 points once per cycle. Stages 2 and 3, marked as
             // start and end of the sequence, give 10 + 20 points three times. A cycle has 5 + 90
             // = 95 points, and two cycles 190.
             SetRows("Stages", 3);
             SetChoice("Stages.Mode[1]", 2);
             Set("Stages.Properties[1].Duration", 0.05);
             SetChoice("Stages.Mode[2]", 0);
             Set("Stages.Properties[2].E applied", 0.2);
             Set("Stages.Properties[2].Duration", 0.1);
             SetOn("Stages.Properties[2].SequenceStart", true);
             SetInt("Stages.Properties[2].SequenceStart.SeqRepeatCount", 3);
             SetChoice("Stages.Mode[3]", 1);
             Set("Stages.Properties[3].I applied", -1e-4);
             Set("Stages.Properties[3].Duration", 0.2);
             SetOn("Stages.Properties[3].SequenceEnd", true);
             SetChoice("Current Range", kRange1mA);
         },
         2 * (5 + 3 * (10 + 20))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->Clear();
        // A fresh tree for each case, because the setups change only what they need and would
        // otherwise inherit flags, rows and values from the case before.
        method_ = std::make_unique<Tmainmethodparameters>();
        c.setup();
        Run();
        EXPECT_EQ(model->Refusal(), "");
        // Sent and stored are checked apart: the first shows that the model ran the method's full
        // length, the second that the host kept what it should of it.
        EXPECT_EQ(Stored().size(), c.stored);
        EXPECT_EQ(model->RecordsSent(), c.points);
        EXPECT_EQ(channel.state, ChannelState::Idle);
        EXPECT_FALSE(model->Running());
    }
}

TEST_F(RunModelTest, AnArrayTheModelCannotRunEndsTheScanWithTheErrorRecord) {
    ASSERT_TRUE(ReadCalibration());
    const struct {
        const char* name;
        // A plain function pointer, so these lambdas capture nothing and get the method as an
        // argument.
        void (*method)(Tmethodparameters&);
        CellModel cell;
        std::string refusal;
    } cases[] = {
        {"a second working electrode under current control",
         [](Tmethodparameters& m) {
             LinearSweep(m);
             translator_test::SetHeader(m, 0, 3, translator_test::kGalvanostatic);
             translator_test::ParamAt(m, "BiStat").Working.InUse = true;
             translator_test::ParamAt(m, "BiStat").Working.Flag = true;
         },
         CellModel::Resistor(1000),
         "a second working electrode is simulated beside potential-controlled sweeps, levels "
         "and recordings only"},
        {"AC voltammetry without a frequency",
         [](Tmethodparameters& m) {
             // The header asks for the AC technique while the parameters remain those of a linear
             // sweep, which has no frequency.
             LinearSweep(m);
             translator_test::SetHeader(m, 3, 3, 0);
         },
         CellModel::Resistor(1000), "AC method without a frequency"},
        {"FastScan mode",
         [](Tmethodparameters& m) {
             LinearSweep(m);
             translator_test::SetHeader(m, 0, 0, translator_test::kFastScan);
             // A point per ms: the board takes no interval of 4 ms or more.
             translator_test::ParamAt(m, "Scanrate").Working.Value = 10;
         },
         CellModel::Resistor(1000), "FastScan mode is not simulated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->SetCell(c.cell);
        c.method(*method_);
        Run(1000);
        // A refused method sends no points, yet the host must not be left waiting: the link has to
        // be ready and the channel idle, as after an ordinary run.
        EXPECT_EQ(model->Refusal(), c.refusal);
        EXPECT_EQ(model->RecordsSent(), 0u);
        EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
        EXPECT_EQ(channel.state, ChannelState::Idle);
    }
}

// A sweep on a 1 kOhm cell with the second working electrode on its own range: each point
// carries the second electrode's current, E2 / 1 kOhm of its twin electrode, with E2 the BiStat
// potential, or in scanning mode that far below the sweep's potential; the first electrode's
// current stays E / 1 kOhm. Hand-worked currents, within a count of the 1 mA ranges.
TEST_F(RunModelTest, SecondWorkingElectrodeReadsItsCurrentBesideASweep) {
    ASSERT_TRUE(ReadCalibration());
    const struct {
        const char* name;
        std::int32_t mode;  // "Standard", "Scanning"
        double offsetV;
        // The expected current of the second electrode as a function of the sweep's potential. At
        // 0.5 V scanning mode gives (0.5 - 0.2) / 1000 = 0.3 mA, at -0.5 V it gives -0.7 mA, and
        // standard mode stays at 0.3 mA throughout.
        long double (*second)(long double e);
    } cases[] = {
        {"scanning 0.2 V below the sweep", 1, 0.2, [](long double e) { return (e - 0.2L) / 1000; }},
        {"standard at 0.3 V", 0, 0.3, [](long double) { return 0.3L / 1000; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->Clear();
        method_ = std::make_unique<Tmainmethodparameters>();
        LinearSweep(*method_);
        At("BiStat").Working.InUse = true;
        SetOn("BiStat", true);
        SetChoice("BiStat.Mode", c.mode);
        // The same parameter means two things: in standard mode the second electrode's potential
        // itself, in scanning mode its distance below the sweep.
        Set("BiStat.E offset", c.offsetV);
        SetChoice("BiStat.Current Range", 1);  // 1 mA
        Run();
        EXPECT_EQ(model->Refusal(), "");
        // Counted over all results, so that the loop cannot pass by finding no points to compare.
        std::size_t points = 0;
        for (std::int32_t i = 1; i <= list->Count(); ++i) {
            const TZtLine& line = list->GetResult(i);
            for (std::int32_t row = 1; row <= line.Count(); ++row, ++points) {
                // Column 1 is the sweep's potential, column 2 the first electrode's current and
                // column 3 the second's. The expected values use the stored potential of the same
                // row.
                const long double e = line.Get(1, row);
                EXPECT_NEAR(static_cast<double>(line.Get(2, row)), static_cast<double>(e / 1000),
                            5e-7);
                EXPECT_NEAR(static_cast<double>(line.Get(3, row)), static_cast<double>(c.second(e)),
                            5e-7)
                    << "at " << static_cast<double>(e) << " V";
            }
        }
        EXPECT_EQ(points, 101u);
    }
}

// An entry is a code, an index and a value. The value of the first entry is the number of entries
// less one, 14 for the 15 here, and code 254 closes the array. Index 1 or 2 of codes 46 to 48 is
// the row of the level.
TEST(DecodedMethodTest, ReadsCodesAsTheInstrumentDoes) {
    const std::vector<MethodEntry> array = {
        {2, 0, 14},   {0, 0, 0},      {1, 0, 2},  {2, 0, 0},      {3, 0, 0},
        {31, 0, 250}, {31, 1, 1},     {45, 0, 2}, {46, 1, 33068}, {47, 1, 16960},
        {48, 1, 15},  {46, 2, 32468}, {47, 2, 1}, {4, 0, 5},      {254, 0, 0},
    };
    const DecodedMethod m = DecodedMethod::Decode(array);
    EXPECT_EQ(m.group, 2);
    EXPECT_EQ(m.technique, 0);
    EXPECT_EQ(m.intervalNs, 2'500'000u);  // 250 x 10 us
    EXPECT_EQ(m.currentRange, 5);
    ASSERT_EQ(m.levels.size(), 2u);
    EXPECT_EQ(m.levels[0].code, 33068);
    EXPECT_EQ(m.levels[0].points, 1'000'000u);  // high word 15, low word 16960
    // The second level has no entry with code 48, so its high word counts as 0 and the low word
    // alone gives 1 point.
    EXPECT_EQ(m.levels[1].points, 1u);
    // The first word is a fraction of 65536 and the second an exponent with an offset of 127:
    // 64000 / 65536 x 2^(137 - 127) = 0.9765625 x 1024 = 1000, exact in binary. The second example
    // is 19661 / 65536 x 2^0 = 0.300003, hence its tolerance.
    EXPECT_EQ(DecodedMethod::FrequencyOf({64000, 137, 0}), 1000.0L);
    EXPECT_NEAR(static_cast<double>(DecodedMethod::FrequencyOf({19661, 127, 0})), 0.3, 1e-5);

    // Arrays that must be rejected instead of being decoded in part. In the third, six entries
    // claim a length of 6 where 5 would be right. The last two have a correct length, so it is the
    // interval unit and the row number, which starts at 1, that make them fail.
    const struct {
        const char* name;
        std::vector<MethodEntry> array;
    } bad[] = {
        {"no terminator", {array.begin(), array.end() - 1}},
        {"header only", {{0, 0, 1}, {254, 0, 0}}},
        {"length unlike the header",
         {{2, 0, 6}, {0, 0, 0}, {1, 0, 2}, {2, 0, 0}, {3, 0, 0}, {254, 0, 0}}},
        {"interval unit 2",
         {{2, 0, 6}, {0, 0, 0}, {1, 0, 2}, {2, 0, 0}, {3, 0, 0}, {31, 1, 2}, {254, 0, 0}}},
        {"row 0", {{2, 0, 6}, {0, 0, 0}, {1, 0, 2}, {2, 0, 0}, {3, 0, 0}, {46, 0, 1}, {254, 0, 0}}},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecodedMethod::Decode(c.array), std::invalid_argument);
    }
}

}  // namespace
}  // namespace simulator
