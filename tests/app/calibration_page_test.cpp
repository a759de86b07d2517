/*
 * Checks the path of calibration constants from the instrument record into text grids and back,
 * the bit mask built from checked corrections, and the timed calibration sequences. The grid tests
 * compare the record byte by byte, so a constant that is merely rounded counts as a change. The
 * sequence tests use a virtual clock that is shared between the code under test and a recording
 * command sink. Each recorded call therefore carries the virtual time at which it was made, and
 * the waits between calls can be checked exactly.
 */
#include "app/calibration_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "platform/clock.h"

namespace {

namespace layout = envoption_layout;

class CalibrationPageTest : public testing::Test {
protected:
    CalibrationPageTest() {
        conf_.SetRecord(record_);
        calc_.SetCalibration(record_, conf_);
        // Constants no grid pattern shows in full.
        record_.Set(layout::kCp, 3.14159265358979e-12L);
        // These values have more digits than the grids display. If an apply parsed the shown text
        // of an untouched cell, the digits that were cut off would be lost and the byte comparison
        // would notice.
        record_.Set(layout::kCurrentRangeGain[3], 1.00012345678L);
        record_.Set(layout::kInputChannelX.gain[4], 0.999876543219L);
        record_.Set(layout::kAcCalStage[7], -2.71828182845L);
        record_.Set(layout::kBiStatRangeOffset[2], 0.0012345678912L);
    }
    // The records reset here are not members of the fixture, so without this step their state
    // could carry over into the next test.
    ~CalibrationPageTest() override { InstrumentRecords().Reset(); }

    std::vector<std::uint8_t> Bytes() const {
        // Returns a copy, so a snapshot taken before an apply does not follow later changes to the
        // record.
        return {record_.Image().begin(), record_.Image().end()};
    }

    // Declared ahead of conf_ and calc_, which are set up from it, so it is constructed first and
    // destroyed last of the three.
    TEnvoptionfile record_;
    Tdevice_conf conf_;
    Tdatacalc calc_{1};
    CalibrationGrids grids_;
};

TEST_F(CalibrationPageTest, ShowThenApplyLeavesTheRecordAlone) {
    const std::vector<std::uint8_t> before = Bytes();
    ShowCalibration(calc_, grids_);
    ApplyCalibration(calc_, grids_);
    EXPECT_EQ(Bytes(), before);
}

TEST_F(CalibrationPageTest, ABadCellStoresNothing) {
    ShowCalibration(calc_, grids_);
    const std::vector<std::uint8_t> before = Bytes();
    // A good edit in the first grid, a bad one in the last: neither is stored.
    grids_.general.SetCell(1, 1, "42");
    grids_.frequency.SetCell(2, 3, "1,5");
    EXPECT_THAT([&] { ApplyCalibration(calc_, grids_); },
                testing::ThrowsMessage<CalibrationCellError>(testing::StrEq(
                    "calibration grid \"AC cal\", column 2, row 3: '1,5' is not a number; "
                    "nothing was stored (correct the cell and apply again)")));
    EXPECT_EQ(Bytes(), before);

    // Correcting the bad cell is enough: the "42" is still in its grid, so this apply has a real
    // change to store.
    grids_.frequency.SetCell(2, 3, "1.5");
    ApplyCalibration(calc_, grids_);
    EXPECT_NE(Bytes(), before);
}

// The mask starts with all 16 bits set and a checked item clears its own bit. Items 0 and 7 clear
// bits 0 and 12: 65535 - 1 - 4096 = 61438. With all eight checked, bits 0 to 2 and 8 to 12 go,
// which leaves 0xE0F8; the other bits stay set whatever is checked.
TEST(CalibrationMask, CheckedItemsClearTheirBits) {
    struct Case {
        std::array<bool, 8> checked;
        std::uint16_t mask;
    };
    const Case cases[] = {
        {{}, 65535},
        {{true, false, false, false, false, false, false, true}, 61438},  // ldacX, Cp
        {{true, true, true, true, true, true, true, true}, 0xE0F8},
        {{false, false, false, true, false, false, false, false}, 0xFEFF},  // Cfb
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(CorrectionMask(c.checked), c.mask);
    }
}

// Records what was sent and when, in virtual milliseconds.
class RecordingCommands : public ICalibrationCommands {
public:
    // Keeps a reference, so the clock must outlive this object. It also has to be the clock given
    // to the sequence, or the recorded times would not show its waits.
    explicit RecordingCommands(platform::IClock& clock) : clock_(clock) {}
    void RunCalibration(std::uint16_t routine, std::uint16_t argument) override {
        sent.push_back({routine, argument, clock_.TickCount()});
    }
    void Synchronize(int mode) override { synchronized.push_back({mode, clock_.TickCount()}); }

    struct Sent {
        std::uint16_t routine;
        std::uint16_t argument;
        std::uint32_t at;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
    std::vector<std::pair<int, std::uint32_t>> synchronized;

private:
    platform::IClock& clock_;
};

// The standard calibration of the page and "Calibrate" of the command actions: each routine
// goes out only after the settling wait of the one before, then the record is brought into
// step.
TEST(CalibrationSequences, RoutinesInOrderWithTheirWaits) {
    struct Case {
        const char* name;
        // A plain function pointer, so a lambda put here may not capture. The one below adapts the
        // sequence that takes a progress callback by passing it an empty one.
        void (*run)(ICalibrationCommands&, platform::IClock&);
        std::vector<RecordingCommands::Sent> sent;
        std::pair<int, std::uint32_t> synchronized;
    };
    // Times are offsets in milliseconds from the start. The two sequences differ in more than
    // routine 2: after routine 12 the standard one waits 1200 ms (1200 to 2400), the other 400 ms
    // (800 to 1200). Both wait 2000 ms after routine 15 before they synchronize, with mode 4 and
    // mode 0.
    const Case cases[] = {
        {"standard",
         RunStandardCalibration,
         {{1, 0, 0}, {11, 0, 400}, {2, 0, 800}, {12, 0, 1200}, {15, 0, 2400}},
         {4, 4400}},
        {"Calibrate",
         [](ICalibrationCommands& commands, platform::IClock& clock) {
             RunInternalCalibration(commands, clock, [](const std::string&) {});
         },
         {{1, 0, 0}, {11, 0, 400}, {12, 0, 800}, {15, 0, 1200}},
         {0, 3200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::VirtualClock clock;
        RecordingCommands commands(clock);
        const std::uint32_t start = clock.TickCount();
        c.run(commands, clock);
        std::vector<RecordingCommands::Sent> expected = c.sent;
        // Shifts the offsets by the clock's first reading, so the table holds whatever tick the
        // clock starts from.
        for (auto& e : expected) e.at += start;
        EXPECT_EQ(commands.sent, expected);
        EXPECT_EQ(commands.synchronized,
                  (std::vector<std::pair<int, std::uint32_t>>{
                      {c.synchronized.first, start + c.synchronized.second}}));
    }
}

// A clock that counts its event pumps.
class PumpCountingClock : public platform::VirtualClock {
public:
    void ProcessMessages() override {
        // Counts first and then hands on to the base class, so the clock otherwise behaves as the
        // plain virtual one.
        ++pumps;
        VirtualClock::ProcessMessages();
    }
    std::int32_t pumps = 0;
};

// "Calibrate" says which routine runs, keeps the window's events going through every wait and
// tells its end, or that it failed.
TEST(CalibrationSequences, CalibrateTellsEachRoutineAndItsEndAndPumpsEventsWhileItWaits) {
    PumpCountingClock clock;
    RecordingCommands commands(clock);
    struct Shown {
        std::string text;
        std::uint32_t at;
        std::int32_t pumps;
    };
    std::vector<Shown> shown;
    RunInternalCalibration(commands, clock, [&](const std::string& text) {
        // Takes the time and the pump count at the moment a text appears, so the difference
        // between two entries covers exactly the wait between them.
        shown.push_back({text, clock.TickCount(), clock.pumps});
    });
    ASSERT_EQ(shown.size(), 5u);
    const char* texts[] = {"Calibrating PGAoffset (1 of 4)", "Calibrating PGAgain1 (2 of 4)",
                           "Calibrating PGAgains (3 of 4)", "Calibrating Ioutgains (4 of 4)",
                           "Calibration finished"};
    const std::uint32_t at[] = {0, 400, 800, 1200, 3200};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].text, texts[i]);
        EXPECT_EQ(shown[i].at, at[i]);
        // The 400 and 2000 ms waits run the events at least every few milliseconds.
        if (i > 0) {
            // A 400 ms wait needs at least 100 pumps and the final 2000 ms wait at least 500.
            EXPECT_GE(shown[i].pumps - shown[i - 1].pumps, (at[i] - at[i - 1]) / 4);
        }
    }

    // Routine 12 is the third of the four, so two routines go out before the failure. The third
    // text still appears because a routine is announced before it is sent. The exception reaches
    // the caller after "Calibration failed" is shown, and the record is not synchronized.
    struct Refusing : RecordingCommands {
        using RecordingCommands::RecordingCommands;
        void RunCalibration(std::uint16_t routine, std::uint16_t argument) override {
            if (routine == 12) throw std::runtime_error("the link is closed");
            RecordingCommands::RunCalibration(routine, argument);
        }
    } refusing(clock);
    std::vector<std::string> failedTexts;
    EXPECT_THROW(
        RunInternalCalibration(refusing, clock,
                               [&](const std::string& text) { failedTexts.push_back(text); }),
        std::runtime_error);
    EXPECT_THAT(failedTexts, testing::ElementsAre(
                                 "Calibrating PGAoffset (1 of 4)", "Calibrating PGAgain1 (2 of 4)",
                                 "Calibrating PGAgains (3 of 4)", "Calibration failed"));
    EXPECT_TRUE(refusing.synchronized.empty());
}

}  // namespace
