#pragma once

// The run model's unit of planning, shared by its parts.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "simulator/run_model.h"

namespace simulator {

// A run of points that step by one code each: a sweep branch, a level or a stage.
struct RunModel::Ramp {
    static constexpr std::size_t kNext = static_cast<std::size_t>(-1);

    std::int32_t start = 0;  // DAC code of the first point
    std::int32_t step = 0;   // signed code step per point
    std::uint32_t count = 0;
    std::uint16_t cycle = 0;  // carried in the record (cyclic sweeps), else 0
    bool levelMark = false;   // the first point opens a new level
    bool rising = false;      // the direction flag of cyclic sweeps
    Control control = Control::Potential;
    bool silent = false;           // held before the scan, without records
    std::uint64_t intervalNs = 0;  // per point; 0 for the method's point interval
    // Mixed-mode stages: the level counts from where the last stage ended; the stage ends
    // early once the current (potential control) or the potential (otherwise) passes a code.
    bool relative = false;
    bool stopsAbove = false;
    bool stopsBelow = false;
    std::uint16_t above = 0;
    std::uint16_t below = 0;
    bool exitsScan = false;
    std::size_t afterStop = kNext;  // the ramp a stop continues at
    bool fromRest = false;          // its levels count from the last open-circuit potential
    bool endsWaveform = false;      // its last point closes a repeated sweep
    // A return branch: from where the last ramp ended towards this code, by the method's step.
    std::optional<std::int32_t> returnTo;
};

}  // namespace simulator
