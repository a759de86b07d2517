#include "simulator/cell_traces.h"

#include <algorithm>
#include <memory>

#include "simulator/cell_simulation.h"

namespace simulator {

namespace {

// Long enough for every transient of the cells to die; a couple under semi-infinite
// diffusion has then no current left worth a count.
constexpr long double kSettleS = 1e6L;

const CellReading& Hold(CellSimulation& simulation, const CellHold& hold, long double seconds) {
    return hold.currentControlled ? simulation.HoldCurrent(hold.value, seconds)
                                  : simulation.HoldPotential(hold.value, seconds);
}

// The clock counts whole milliseconds, and the converter's reading in the millisecond of a
// step is the one that ends in the next: a reading comes at least this long after its step.
constexpr long double kLeastSinceS = 2e-3L;

std::unique_ptr<CellSimulation> Present(const CellModel& cell, const CellHistory& history,
                                        const CellHold& hold) {
    std::unique_ptr<CellSimulation> simulation = SimulateCell(cell);
    Hold(*simulation, history.from, kSettleS);
    if (history.from.currentControlled != hold.currentControlled ||
        history.from.value != hold.value)
        Hold(*simulation, hold, std::max(history.sinceS, kLeastSinceS));
    return simulation;
}

TraceSample SampleOf(const CellReading& reading) { return {reading.current, reading.potential}; }

}  // namespace

std::vector<TraceSample> InterruptTransient(const CellModel& cell, const CellHistory& history,
                                            const CellHold& hold, std::size_t count,
                                            std::size_t lastHeld, long double intervalS) {
    const std::unique_ptr<CellSimulation> simulation = Present(cell, history, hold);
    const CellHold open{true, 0.0L};
    std::vector<TraceSample> samples;
    samples.reserve(count);
    for (std::size_t k = 1; k <= count; ++k)
        samples.push_back(SampleOf(Hold(*simulation, k <= lastHeld ? hold : open, intervalS)));
    return samples;
}

TraceSample PresentState(const CellModel& cell, const CellHistory& history, const CellHold& hold) {
    return SampleOf(Present(cell.WithNoise(CellNoise{}), history, hold)->Last());
}

}  // namespace simulator
