#include "simulator/cell_traces.h"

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

std::unique_ptr<CellSimulation> Settled(const CellModel& cell, const CellHold& hold) {
    std::unique_ptr<CellSimulation> simulation = SimulateCell(cell);
    Hold(*simulation, hold, kSettleS);
    return simulation;
}

TraceSample SampleOf(const CellReading& reading) { return {reading.current, reading.potential}; }

}  // namespace

std::vector<TraceSample> InterruptTransient(const CellModel& cell, const CellHold& hold,
                                            std::size_t count, std::size_t lastHeld,
                                            long double intervalS) {
    const std::unique_ptr<CellSimulation> simulation = Settled(cell, hold);
    const CellHold open{true, 0.0L};
    std::vector<TraceSample> samples;
    samples.reserve(count);
    for (std::size_t k = 1; k <= count; ++k)
        samples.push_back(SampleOf(Hold(*simulation, k <= lastHeld ? hold : open, intervalS)));
    return samples;
}

}  // namespace simulator
