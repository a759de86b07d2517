/*
 * Runs the calibration page's sequences against a simulated instrument and judges them by the
 * frames that arrive there. Routine starts are 'B' frames, tones 'C', calibration read-backs 'Q'
 * and block writes 'P'; the helpers pick them out of the fixture's log. What the page shows is
 * collected through OnBusy in busyLog.
 */
#include "service/calibrate_tab.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "tests/service/loads_channel_fixture.h"

namespace {

using loads_test::LoadsChannelTest;
using loads_test::TimedFrame;

class CalibrateTabTest : public LoadsChannelTest {
protected:
    void SetUp() override {
        LoadsChannelTest::SetUp();
        // Clears the flags derived from the instrument, so a test that needs one sets it itself.
        Channel().Record().Flags() = DerivedFlags{};
        tab = std::make_unique<CalibrateTab>(Channel(), clock);
        // Notes TestRun at the moment of the call, so the log also shows that it is on when the
        // busy text appears and off by the time of "Done".
        tab->OnBusy = [this](bool busy, std::string_view text) {
            busyLog.push_back((busy ? "busy " : "idle ") + std::string(text) + " testrun " +
                              (Channel().DeviceConf().TestRun() ? "1" : "0"));
        };
    }
    void TearDown() override {
        // The tab was built on the fixture's channel, so it goes before the base class takes that
        // down.
        tab.reset();
        LoadsChannelTest::TearDown();
    }
    // The routines started, with the time each arrived.
    std::vector<TimedFrame> Routines() const { return Frames('B', 1); }
    std::vector<int> RoutineNumbers() const {
        std::vector<int> numbers;
        // The routine number follows the leading 1 of the body, low byte first.
        for (const TimedFrame& f : Routines()) numbers.push_back(f.body[1] | f.body[2] << 8);
        return numbers;
    }
    // Tones as frequency in Hz, with volume and duration bytes checked.
    std::vector<int> Tones() const {
        std::vector<int> hz;
        for (const TimedFrame& f : Frames('C', direct_command::kPlayTone)) {
            EXPECT_EQ(f.body[3], 128);
            EXPECT_EQ(f.body[4], 10);
            // Low byte first as well: 500 Hz arrives as 244, 1 and 6500 Hz as 100, 25.
            hz.push_back(f.body[1] | f.body[2] << 8);
        }
        return hz;
    }
    std::size_t CalibrationReads() const {
        return Frames('Q', direct_query::kReadCalibration).size();
    }

    std::unique_ptr<CalibrateTab> tab;
    std::vector<std::string> busyLog;
};

TEST_F(CalibrateTabTest, GeneralDcRunsItsRoutinesFourHundredMillisecondsApart) {
    tab->GeneralDc();
    EXPECT_EQ(RoutineNumbers(), (std::vector<int>{1, 11, 2, 12, 19, 22, 15}));
    const auto routines = Routines();
    for (std::size_t i = 1; i < routines.size(); ++i)
        EXPECT_GE(routines[i].ms - routines[i - 1].ms, 400u) << i;
    EXPECT_EQ(CalibrationReads(), 1u);
    // The read-back has to follow the last routine, or it would fetch values from before the
    // calibration was complete.
    EXPECT_GE(Frames('Q', direct_query::kReadCalibration).front().ms, routines.back().ms);
    EXPECT_EQ(Tones(), std::vector<int>{500});
    EXPECT_THAT(busyLog, testing::ElementsAre("busy Calibrating DC, please wait testrun 1",
                                              "idle Done testrun 0"));
}

TEST_F(CalibrateTabTest, MirloSkipsRoutineTwoButKeepsItsWait) {
    Channel().Record().Flags().IsMirlo = Channel().Record().Flags().IsBrisane = true;
    tab->GeneralDc();
    EXPECT_EQ(RoutineNumbers(), (std::vector<int>{1, 11, 12, 19, 22, 15}));
    const auto routines = Routines();
    // Routines 11 and 12 are now neighbours; two waits of 400 between them show that the one
    // belonging to routine 2 was kept.
    EXPECT_GE(routines[2].ms - routines[1].ms, 800u);
}

// An abort handled while routine 2 runs: the next check ends the sequence, no read-back and no
// tone, the page shows "Done". A stale abort from before is cleared when a calibration begins.
TEST_F(CalibrateTabTest, AbortBeforeAStepLeavesTheRestOut) {
    tab->abort = true;
    instruments.front()->OnCommand = nullptr;
    // A copy of the fixture's handler, since OnFrame is replaced next. The new handler passes each
    // frame on to it, so the instrument still replies as before.
    auto frames = instruments.front()->OnFrame;
    instruments.front()->OnFrame = [&, frames](const simulator::HostFrame& frame) {
        if (frame.lead == 'B' && frame.body[0] == 1 && frame.body[1] == 2) tab->abort = true;
        return frames(frame);
    };
    tab->GeneralDc();
    // Routine 2 had already been sent when the abort came, so it is listed; 12 and the rest are
    // not.
    EXPECT_EQ(RoutineNumbers(), (std::vector<int>{1, 11, 2}));
    EXPECT_EQ(CalibrationReads(), 0u);
    EXPECT_TRUE(Tones().empty());
    EXPECT_EQ(busyLog.back(), "idle Done testrun 0");
}

TEST_F(CalibrateTabTest, SingleRoutineCalibrationsReadBackAndSoundTheirTone) {
    struct Case {
        const char* name;
        void (CalibrateTab::*run)();
        int routine;
        int hz;
        const char* caption;
    };
    const Case cases[] = {
        {"electrometer", &CalibrateTab::Electrometer, 3, 500,
         "busy Calibrating Electrometer, please wait testrun 1"},
        {"BiStat", &CalibrateTab::BiStat, 18, 6500,
         "busy Calibrating BiStat, please wait testrun 1"},
        {"LinScan", &CalibrateTab::LinScan, 22, 500,
         "busy Calibrating LinScan, please wait testrun 1"},
    };
    int cellModes = 0;
    tab->ApplyCellMode = [&] { ++cellModes; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame helpers read the whole log, so without this the counts would include the
        // earlier cases.
        log.clear();
        busyLog.clear();
        (tab.get()->*c.run)();
        EXPECT_EQ(RoutineNumbers(), std::vector<int>{c.routine});
        EXPECT_EQ(CalibrationReads(), 1u);
        EXPECT_EQ(Tones(), std::vector<int>{c.hz});
        EXPECT_THAT(busyLog, testing::ElementsAre(c.caption, "idle Done testrun 0"));
    }
    EXPECT_EQ(cellModes, 1);  // the electrometer calibration switches the cell off
}

// The impedance calibration sends the fitted block and sounds its tone; a sequence refused
// before it changed anything sends nothing more.
TEST_F(CalibrateTabTest, ImpedanceSendsTheBlockOnlyAfterTheSequenceRan) {
    EXPECT_FALSE(tab->ImpedanceAvailable());
    bool carries = false;
    int runs = 0;
    // Takes carries by reference, so the same callback refuses in the first run and succeeds in
    // the second.
    tab->CalibrateFra = [&] {
        ++runs;
        return carries;
    };
    tab->Impedance();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Frames('P').empty());
    EXPECT_TRUE(Tones().empty());
    EXPECT_THAT(busyLog, testing::ElementsAre("busy Calibrating FRA, please wait testrun 1",
                                              "idle Done testrun 0"));
    carries = true;
    tab->Impedance();
    // The log is not cleared between the runs; the first left no 'P' frame, so this one belongs to
    // the second.
    EXPECT_EQ(Frames('P').size(), 1u);
    EXPECT_EQ(Tones(), std::vector<int>{500});
}

TEST_F(CalibrateTabTest, OffsetTrimStartsRoutineSeventyAlone) {
    // Starts the routine and nothing more: no read-back, tone or busy text.
    tab->OffsetTrim();
    EXPECT_EQ(RoutineNumbers(), std::vector<int>{70});
    EXPECT_EQ(CalibrationReads(), 0u);
    EXPECT_TRUE(Tones().empty());
    EXPECT_TRUE(busyLog.empty());
}

// "Apply new values" reads the instrument's block into the record; "Set default" writes the
// record's defaults to the instrument (block 3). Both send the new checksum as identity.
TEST_F(CalibrateTabTest, ApplyReadsTheBlockAndSetDefaultWritesDefaults) {
    // XOR with a non-zero value changes the byte whatever it held, so the record is sure to differ
    // from before.
    Channel().Record().CalibrationBlock()[10] ^= 0x5A;
    tab->ApplyNewValues();
    EXPECT_EQ(CalibrationReads(), 1u);
    EXPECT_TRUE(Frames('P').empty());

    log.clear();
    Channel().Record().CalibrationBlock()[10] ^= 0x5A;
    // Built apart from the tab, as the reference for what SetDefault has to leave in the record.
    TEnvoptionfile defaults;
    defaults.SetCalibrationDefaults();
    tab->SetDefault();
    EXPECT_TRUE(
        std::ranges::equal(Channel().Record().CalibrationBlock(), defaults.CalibrationBlock()));
    EXPECT_FALSE(Frames('P').empty());
    EXPECT_EQ(CalibrationReads(), 0u);
}

}  // namespace
