/*
 * Moves calibration constants between a calculator's record and the page's grids, and runs
 * calibration routines on the instrument. Applying takes two passes, a check over all grids and
 * then the stores. A routine sequence sends one routine at a time, waits after each, and
 * synchronizes last. The standard sequence blocks while it waits, whereas the internal one pumps
 * events and reports its progress.
 */
#include "app/calibration_page.h"

#include <iterator>
#include <span>

#include "channel/torvane0.h"
#include "data/tdatacalc.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace {

// Bit numbers parallel to kCorrectionItems: the fourth item, "Cfb", has bit 8. An item added there
// without a bit here would compile, take the zero fill and share bit 0 with "ldacX".
constexpr std::array<std::uint16_t, kCorrectionItems.size()> kCorrectionBits = {0, 1,  2,  8,
                                                                                9, 10, 11, 12};

void CheckCells(const char* name, const CalibrationGrid& grid) {
    for (std::int32_t row = 0; row < grid.RowCount(); ++row)
        for (std::int32_t column = 0; column < grid.ColumnCount(); ++column) {
            // Text in an unedited or non-value cell is never parsed, so captions and untouched
            // cells cannot block an apply. Column and row in the message count from 0.
            if (!grid.IsValueCell(column, row) || !grid.Edited(column, row)) continue;
            long double value = 0;
            const std::string& text = grid.Cell(column, row);
            if (!platform::TryStrToFloat(text, value))
                throw CalibrationCellError(
                    std::string("calibration grid \"") + name + "\", column " +
                    platform::IntToStr(column) + ", row " + platform::IntToStr(row) + ": '" + text +
                    "' is not a number; nothing was stored (correct the cell and apply "
                    "again)");
        }
}

struct CalibrationStep {
    std::uint16_t routine;
    std::uint32_t waitMs;
};

void RunCalibrationSteps(ICalibrationCommands& commands, platform::IClock& clock,
                         std::span<const CalibrationStep> steps, int synchronizeMode) {
    // The wait follows the last routine too, so Synchronize is not sent before that one has had
    // its time. An exception from a command skips all the remaining steps.
    for (const CalibrationStep& step : steps) {
        commands.RunCalibration(step.routine, 0);
        clock.Sleep(step.waitMs);
    }
    commands.Synchronize(synchronizeMode);
}

}  // namespace

void ShowCalibration(const Tdatacalc& calc, CalibrationGrids& grids) {
    calc.ShowGeneralCalibration(grids.general);
    calc.ShowGainCalibration(grids.gain);
    calc.ShowRangeCalibration(grids.range);
    calc.ShowWE2RangeCalibration(grids.we2Range);
    calc.ShowFrequencyCalibration(grids.frequency);
}

void ApplyCalibration(Tdatacalc& calc, const CalibrationGrids& grids) {
    // All five checks come before the first store; checking each grid just before storing it would
    // leave the record half changed when a later grid holds a bad cell.
    CheckCells("general", grids.general);
    CheckCells("gains", grids.gain);
    CheckCells("CR", grids.range);
    CheckCells("CRbistat", grids.we2Range);
    CheckCells("AC cal", grids.frequency);
    calc.StoreGeneralCalibration(grids.general);
    calc.StoreGainCalibration(grids.gain);
    calc.StoreRangeCalibration(grids.range);
    calc.StoreWE2RangeCalibration(grids.we2Range);
    calc.StoreFrequencyCalibration(grids.frequency);
}

std::uint16_t CorrectionMask(const std::array<bool, kCorrectionItems.size()>& checked) {
    std::uint16_t mask = 0xFFFF;
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (checked[i]) mask = static_cast<std::uint16_t>(mask & ~(1u << kCorrectionBits[i]));
    return mask;
}

void RunStandardCalibration(ICalibrationCommands& commands, platform::IClock& clock) {
    // Each routine needs the instrument's settling time before the next; the gain stages take
    // longer, and the last routine longest.
    constexpr CalibrationStep kSteps[] = {{1, 400}, {11, 400}, {2, 400}, {12, 1200}, {15, 2000}};
    RunCalibrationSteps(commands, clock, kSteps, synchronize_mode::kCalibrationRead);
}

std::string CalibratingText(std::uint16_t routine, std::size_t step, std::size_t steps) {
    // The number stands in for a routine that has no caption in the table. Routine 12 as step 3 of
    // 4 reads "Calibrating PGAgains (3 of 4)".
    std::string name = "routine " + platform::IntToStr(routine);
    for (const CalibrationRoutine& known : kCalibrationRoutines)
        if (known.routine == routine) name = known.caption;
    return "Calibrating " + name + " (" + platform::IntToStr(static_cast<std::int64_t>(step)) +
           " of " + platform::IntToStr(static_cast<std::int64_t>(steps)) + ")";
}

void RunInternalCalibration(ICalibrationCommands& commands, platform::IClock& clock,
                            const std::function<void(const std::string& text)>& showStatus) {
    // Unlike the standard sequence this leaves out routine 2 and gives routine 12 only 400 ms, so
    // the waits add up to 3.2 s instead of 4.4 s.
    constexpr CalibrationStep kSteps[] = {{1, 400}, {11, 400}, {12, 400}, {15, 2000}};
    try {
        std::size_t step = 0;
        for (const CalibrationStep& calibration : kSteps) {
            showStatus(CalibratingText(calibration.routine, ++step, std::size(kSteps)));
            commands.RunCalibration(calibration.routine, 0);
            // The condition never becomes true, so the wait is not cut short and lasts the full
            // settling time.
            platform::WaitUntil(clock, calibration.waitMs, [] { return false; });
        }
        // Inside the try block, so a failed synchronization is also shown as a failed calibration.
        commands.Synchronize(synchronize_mode::kConnect);
    } catch (...) {
        showStatus(kCalibrationFailedText);
        // Rethrows the original exception, so the caller still learns the cause and the finished
        // text below is not shown.
        throw;
    }
    showStatus(kCalibrationFinishedText);
}

// The two commands take different paths of the same channel: routines go through its instrument
// control, synchronization through its direct control.
void ChannelCalibrationCommands::RunCalibration(std::uint16_t routine, std::uint16_t argument) {
    channel_.InstrumentControl().RunCalibration(routine, argument);
}

void ChannelCalibrationCommands::Synchronize(int mode) {
    channel_.DirectControl().Synchronize(mode);
}
