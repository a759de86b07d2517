#pragma once

#include <cstdint>
#include <vector>

#include "numerics/k_analysis.h"

class TZtLine;
class Tmethodparameters;

// Where the stored peaks of one result lie on its curve, taken before the curve's y values
// change (smoothing), so that each peak can be measured again at its own place afterwards.
// A peak's place is the row of the curve, on the sweep it was found or marked on, whose point
// lies nearest its stored top (and likewise its ends): a voltammogram's x repeats on its two
// sweeps, and only the current tells them apart. GUI thread only.
class PeakPlaces {
public:
    // Locates every peak of `peaks` (not changed) on the line (column 1 x, 2 y). `settings` is
    // the result's peak search set, with which its searched peaks were found. Throws EMathError
    // when the line holds a NaN or infinite value (the search's message).
    PeakPlaces(const TZtLine& line, Tpeaklist& peaks, Tmethodparameters& settings);

    // Empties `peaks` and fills it with every located peak measured again on the line, in the
    // stored order. The line must have the rows and x values it had when located; only y may
    // have changed. A peak that the search measures where it stands (its ends are the
    // search's) is measured as the search does; any other (added by hand) keeps its ends and
    // top rows and is measured from them as a marked peak is, keeping its stored sign
    // conventions. A peak that cannot be placed keeps its stored values. Throws EMathError for
    // a NaN or infinite value; `peaks` is unchanged then.
    void MeasureAgain(const TZtLine& line, Tpeaklist& peaks, Tmethodparameters& settings) const;

private:
    struct Place {
        Tpeak stored;
        bool located = false;
        bool searched = false;   // measured as the search measures a found top
        std::int32_t first = 0;  // the rows of the peak's sweep on the working curve
        std::int32_t last = 0;
        std::int32_t left = 0;  // rows of the working curve
        std::int32_t top = 0;
        std::int32_t right = 0;
    };
    std::vector<Place> places_;
};
