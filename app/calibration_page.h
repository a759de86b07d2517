#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "data/calibration_grids.h"

class Tdatacalc;
class Ttorvane0;

namespace platform {
class IClock;
}

// The calibration page's rules: the five grids of a channel's calibration constants, the
// correction mask of its "AC cal" sheet, the instrument's calibration routines and the
// standard calibration sequence. GUI thread only.

// The five grids of the page, sized as the form has them.
struct CalibrationGrids {
    CalibrationGrid general{kGeneralGridColumns, kGeneralGridRows};
    CalibrationGrid gain{kGainGridColumns, kGainGridRows};
    CalibrationGrid range{kRangeGridColumns, kRangeGridRows};
    CalibrationGrid we2Range{kWE2RangeGridColumns, kWE2RangeGridRows};
    CalibrationGrid frequency{kFrequencyGridColumns, kFrequencyGridRows};
};

// A grid cell whose text is not a number; nothing was stored.
class CalibrationCellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Show": every grid from the calculator's record.
void ShowCalibration(const Tdatacalc& calc, CalibrationGrids& grids);
// "Apply": checks every edited value cell of the five grids, then stores the edited cells into
// the record. Throws CalibrationCellError naming the grid, the cell and its text when one is
// not a number; the record is then as it was.
void ApplyCalibration(Tdatacalc& calc, const CalibrationGrids& grids);

// The "AC cal" check list's items in order; a checked item switches its correction on.
inline constexpr std::array<const char*, 8> kCorrectionItems = {"ldacX", "ldacY", "Resid", "Cfb",
                                                                "Cel",   "C10",   "Ls",    "Cp"};
// The correction mask (a set bit switches a correction off) of the checked items.
std::uint16_t CorrectionMask(const std::array<bool, kCorrectionItems.size()>& checked);

// A button of the calibration tool bar and the instrument routine it starts.
struct CalibrationRoutine {
    const char* caption;
    std::uint16_t routine;
};
inline constexpr std::array<CalibrationRoutine, 15> kCalibrationRoutines = {{
    {"PGAoffset", 1},
    {"pDACoffset", 2},
    {"ElmeterOffset", 3},
    {"CRoffsets", 5},
    {"CRBistatoffs", 6},
    {"PGAgain1", 11},
    {"PGAgains", 12},
    {"Elmetergain", 13},
    {"Ioutgains", 15},
    {"Bistatgains", 16},
    {"BiStatDAC", 18},
    {"acDACoffs", 19},
    {"ADCext", 20},
    {"ADCpda", 21},
    {"acDACgain", 22},
}};

// What the standard calibration asks of the instrument.
class ICalibrationCommands {
public:
    virtual ~ICalibrationCommands() = default;
    virtual void RunCalibration(std::uint16_t routine, std::uint16_t argument) = 0;
    // 4: the instrument's calibration block is read back into the record.
    virtual void Synchronize(int mode) = 0;
};

// The service subsystem's calibration sequences: each runs stored methods on the active
// channel, waits with message pumping and writes its results into the channel's record.
// The service subsystem provides them; without them the page and the options dialog keep their
// buttons for them disabled. A sequence the build cannot run says so and changes nothing.
// Throws what the sequence raises. GUI thread only.
class ICalibrationSequences {
public:
    virtual ~ICalibrationSequences() = default;
    // "ACresid": the AC gains.
    virtual void CalibrateACGains() = 0;
    // "ACfrontend": the AC current ranges.
    virtual void CalibrateACRanges() = 0;
    // "accal": the record's factory options set to their defaults and sent, then the FRA.
    // Refused like the others before any option changes.
    virtual void CalibrateFRA() = 0;
    // The options dialog's "Calibrate FastScan": the mDAC gain, then the ADC calibration.
    virtual void CalibrateFastScan() = 0;
};

// Routines 1, 11, 2, 12 and 15 with the instrument's settling waits between them, then the
// calibration block read back. The waits block (no message pumping): the routines run inside
// the instrument and nothing may be sent meanwhile.
void RunStandardCalibration(ICalibrationCommands& commands, platform::IClock& clock);

// The status texts of "Calibrate": before each routine, at the end and after a failure.
std::string CalibratingText(std::uint16_t routine, std::size_t step, std::size_t steps);
inline constexpr char kCalibrationFinishedText[] = "Calibration finished";
inline constexpr char kCalibrationFailedText[] = "Calibration failed";

// "Calibrate" of the command actions: the instrument-internal calibration, routines 1, 11, 12
// and 15 with their settling waits, then the instrument and the record brought into step
// (mode 0). The waits pump events, so the window stays alive; the caller keeps the user's
// commands away from the instrument meanwhile. showStatus gets CalibratingText before each
// routine and kCalibrationFinishedText at the end, or kCalibrationFailedText before what a
// command throws is passed on.
void RunInternalCalibration(ICalibrationCommands& commands, platform::IClock& clock,
                            const std::function<void(const std::string& text)>& showStatus);

// The calibration commands sent over a channel's link; the channel outlives it.
class ChannelCalibrationCommands : public ICalibrationCommands {
public:
    explicit ChannelCalibrationCommands(Ttorvane0& channel) : channel_(channel) {}
    void RunCalibration(std::uint16_t routine, std::uint16_t argument) override;
    void Synchronize(int mode) override;

private:
    Ttorvane0& channel_;
};
