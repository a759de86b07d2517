#pragma once

#include <cstddef>
#include <vector>

#include "simulator/cell_models.h"

namespace simulator {

// How the instrument holds the cell: at a potential, or at a current (0 A is the open cell).
struct CellHold {
    bool currentControlled = false;
    long double value = 0.0L;  // V, or A under current control
};

// One sample of a trace: amperes through and volts across the cell, noise included.
struct TraceSample {
    long double amperes = 0.0L;
    long double volts = 0.0L;
};

// How a cell came to its present hold: it had settled under `from`, and has been under the
// present hold for sinceS seconds (0 or more). From the present hold itself it has settled.
struct CellHistory {
    CellHold from;
    long double sinceS = 0.0L;
};

// The current-interrupt transient of a cell under hold after its history: count samples
// intervalS apart, the first lastHeld of them still held; right after sample lastHeld
// (1-based) the instrument opens the cell, so the current stops, the ohmic drop across the
// solution goes with it at once, and the interface relaxes through its own faradaic path.
// With lastHeld >= count it is the signal trace of the held cell. intervalS > 0; each sample
// is read over its interval, with the cell's noise.
std::vector<TraceSample> InterruptTransient(const CellModel& cell, const CellHistory& history,
                                            const CellHold& hold, std::size_t count,
                                            std::size_t lastHeld, long double intervalS);

// The cell under hold now, after its history, without noise.
TraceSample PresentState(const CellModel& cell, const CellHistory& history, const CellHold& hold);

}  // namespace simulator
