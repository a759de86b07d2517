#pragma once

#include <cstdint>

class TZtLine;
class Tztlinelist;

// Whole-curve cleaning of data lines in place: spike rejection and Savitzky-Golay smoothing,
// and the smoothing of every result of a result list. Used by the main window's tool buttons,
// the "Smooth all data" action, the calibration steps and the "Edit data" window
// (smooth_editor.h). Rows are 1-based (column 1 x, 2 y, 3 z). GUI thread only.

// The program-wide smoothing level 0..3 (0 none, 1, 2, 3 = 5, 11, 25 points): the level last
// chosen in any "Edit data" window, which SmoothResultList uses and every new window starts
// with. Tests call Reset().
class SmoothingLevel {
public:
    static SmoothingLevel& Program();

    std::int32_t Level() const { return level_; }
    // Throws platform::RangeError for a level outside 0..3; the level is unchanged then.
    void SetLevel(std::int32_t level);
    // Back to the start level 2.
    void Reset() { level_ = kStartLevel; }

private:
    static constexpr std::int32_t kStartLevel = 2;
    std::int32_t level_ = kStartLevel;
};

// Spike rejection of column 2 and then column 1 at every row 3..Count-2 in ascending order.
// A point that lies above both means of its two neighbours on each side (or at or below both)
// and whose excess 2v - mL - mR is larger than the spread of those pairs becomes the mean of
// the two means. Corrections feed forward: later rows see the corrected values. Lines of fewer
// than 5 rows are left unchanged.
void RemoveSpikes(TZtLine& line);

// The spike rejection of column 2 at rows first+2..last-2; nothing for fewer than 5 rows.
void RemoveSpikesRange(std::int32_t first, std::int32_t last, TZtLine& line);

// Savitzky-Golay smoothing of column 2 at level 1, 2 or 3 (see SmoothLineSG); any other level
// and lines of no more than two half windows are left unchanged.
void SmoothY(TZtLine& line, std::int32_t level);

// As SmoothY for columns 1 and 2, both computed from the unchanged values.
void SmoothLine(TZtLine& line, std::int32_t level);

// For every result 1..Count of the list: spike rejection of column 2 over all its rows, then
// SmoothY at the program-wide level.
void SmoothResultList(Tztlinelist& results);
