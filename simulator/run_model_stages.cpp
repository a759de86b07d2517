/*
 * Turns the body of a mixed-mode method into a list of stages and lays these out as the ramps the
 * run steps through. DecodeStages fills the stages from the coded entries. PlanMixed reads them
 * from method_, has UnmodelledStageSetting look for a setting the model lacks, and only then lets
 * PlanStages unroll cycles and sequences, with AddStage appending to ramps_. The check has to come
 * first, because AddStage translates control modes without refusing any.
 */
#include "simulator/run_model_stages.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "instrument/method_array_codes.h"
#include "simulator/run_model.h"
#include "simulator/run_model_ramp.h"
#include "simulator/simulated_instrument.h"

namespace simulator {

namespace {

constexpr std::uint8_t kModeWord = 51;
constexpr std::uint8_t kAboveThreshold = 52;
constexpr std::uint8_t kBelowThreshold = 53;
constexpr std::uint8_t kSweepStep = 63;
constexpr std::uint8_t kOptions = 101;
constexpr std::uint8_t kRepeatCount = 107;

// Options the model gives no meaning to beyond what they set outside the cell: the analog and
// digital outputs.
constexpr std::uint16_t kAcOption = 4;
constexpr std::uint16_t kPowerOption = 8;
// Mode-word bits of the stop conditions beyond the two value thresholds, and of recorded AC.
constexpr std::uint16_t kRecordAcBit = 0x0010;
// Bits 7 to 14. The relative bit 15 and the two threshold bits 5 and 6 stay outside the mask, so
// stages using them pass.
constexpr std::uint16_t kOtherConditions = 0x7F80;

}  // namespace

std::vector<MixedStage> DecodeStages(std::span<const MethodEntry> body) {
    std::vector<MixedStage> stages;
    std::vector<std::uint32_t> counts;  // the words of command 47 and 48 of each stage
    // Stages are numbered from 1. Until the row count entry has sized the list, every number is
    // out of range and throws.
    const auto stage = [&](std::uint8_t argument) -> MixedStage& {
        if (argument == 0 || argument > stages.size())
            throw std::invalid_argument("mixed-mode stage " + std::to_string(argument) +
                                        " outside the stage count");
        return stages[argument - 1u];
    };
    for (const MethodEntry& e : body) {
        // Has to precede the stage entries; a second count would start over with default stages.
        if (e.command == method_array::kRowCount && e.argument == 0) {
            stages.assign(e.value, MixedStage{});
            counts.assign(e.value, 0);
            continue;
        }
        if (e.argument == 0) continue;
        switch (e.command) {
            case method_array::kRowLevel:
                stage(e.argument).level = e.value;
                break;
            case method_array::kRowPoints:
                // Called only for its range check, which the direct indexing of counts below
                // relies on.
                stage(e.argument);
                // Replaces one half and keeps the other, so the two words may come in either
                // order: low word 2 and high word 1 make 65538.
                counts[e.argument - 1u] = (counts[e.argument - 1u] & 0xFFFF0000u) | e.value;
                break;
            case method_array::kRowPointsHigh:
                stage(e.argument);
                counts[e.argument - 1u] = (counts[e.argument - 1u] & 0xFFFFu) |
                                          (static_cast<std::uint32_t>(e.value) << 16);
                break;
            case kModeWord:
                stage(e.argument).modeWord = e.value;
                // The low two bits cover exactly the four enumerators, 0 for potential to 3 for
                // resistance.
                stage(e.argument).control = static_cast<MixedStage::Control>(e.value & 3);
                break;
            case kAboveThreshold:
                stage(e.argument).above = e.value;
                break;
            case kBelowThreshold:
                stage(e.argument).below = e.value;
                break;
            case kSweepStep:
                stage(e.argument).sweepStep = e.value;
                break;
            case kOptions:
                stage(e.argument).options = e.value;
                break;
            case kRepeatCount:
                stage(e.argument).repeats = e.value;
                break;
            default:
                break;
        }
    }
    // Command 47 carries a sweep's end level and a hold's point count.
    for (std::size_t i = 0; i < stages.size(); ++i) {
        // Decided after all entries are read, since the step may follow the count. A sweep takes
        // the low word alone; a hold without a count entry gets 0 points, not the default 1.
        if (stages[i].sweepStep != 0)
            stages[i].sweepEnd = static_cast<std::uint16_t>(counts[i]);
        else
            stages[i].points = counts[i];
    }
    return stages;
}

std::string UnmodelledStageSetting(std::span<const MixedStage> stages) {
    for (const MixedStage& s : stages) {
        if ((s.options & kAcOption) != 0 || (s.modeWord & kRecordAcBit) != 0)
            return "AC excitation in a mixed-mode stage is not simulated";
        if ((s.options & kPowerOption) != 0) return "power control is not simulated";
        if (s.control == MixedStage::Control::Resistance)
            return "resistance control is not simulated";
        if ((s.modeWord & kOtherConditions) != 0)
            return "stop conditions other than the potential and current limits are not "
                   "simulated";
    }
    return {};
}

// The stages of a mixed-mode array, each under its own control. Returns why they cannot run,
// or an empty text.
std::string RunModel::PlanMixed() {
    const std::string unmodelled = UnmodelledStageSetting(method_.stages);
    if (!unmodelled.empty()) return unmodelled;
    PlanStages();
    return {};
}

// Each cycle runs the stages in order; a sequence runs its stages as many times as its first
// stage says, and a limit met in it leaves the sequence when its last stage says so.
void RunModel::PlanStages() {
    const std::vector<MixedStage>& stages = method_.stages;
    const std::uint16_t cycles = std::max<std::uint16_t>(method_.cycles, 1);
    // Counted wider than a cycle number, which reaches 65535.
    for (std::uint32_t n = 1; n <= cycles; ++n) {
        const auto cycle = static_cast<std::uint16_t>(n);
        for (std::size_t i = 0; i < stages.size(); ++i) {
            if (!stages[i].SequenceStart()) {
                AddStage(stages[i], cycle, i == 0, cycles > 1);
                continue;
            }
            // A sequence without an end mark runs to the last stage, and a start mark inside it
            // has no effect. With A, then B starting with 3 repeats and C ending it, a cycle runs
            // A B C B C B C.
            std::size_t last = i;
            while (last + 1 < stages.size() && !stages[last].SequenceEnd()) ++last;
            const std::size_t firstRamp = ramps_.size();
            const std::uint16_t passes = std::max<std::uint16_t>(stages[i].repeats, 1);
            for (std::uint16_t pass = 0; pass < passes; ++pass)
                for (std::size_t k = i; k <= last; ++k)
                    AddStage(stages[k], cycle, k == 0 && pass == 0, cycles > 1);
            // Set once all passes are added, so that a stop in any pass skips the remaining ones:
            // if the sequence fills ramps 1 to 6, each continues at 7.
            if (stages[last].ExitsSequence())
                for (std::size_t r = firstRamp; r < ramps_.size(); ++r)
                    ramps_[r].afterStop = ramps_.size();
            // The loop's own increment then moves on to the stage after the sequence.
            i = last;
        }
    }
}

void RunModel::AddStage(const MixedStage& stage, std::uint16_t cycle, bool first, bool cycled) {
    Ramp ramp;
    ramp.start = stage.level;
    ramp.count = stage.points;
    if (stage.sweepStep != 0) {
        const std::int32_t distance = stage.sweepEnd - static_cast<std::int32_t>(stage.level);
        ramp.step = (distance >= 0 ? 1 : -1) * stage.sweepStep;
        // Whole steps only, plus the starting point: from 32768 to 32000 by 100 gives 768 / 100 +
        // 1 = 8 points, the last at 32068, short of the end level.
        ramp.count = static_cast<std::uint32_t>(std::abs(distance) / stage.sweepStep + 1);
    }
    switch (stage.control) {
        case MixedStage::Control::Potential:
            ramp.control = Control::Potential;
            break;
        case MixedStage::Control::OpenCell:
            ramp.control = Control::OpenCell;
            break;
        // Resistance would land here too, but PlanMixed has already turned it down.
        default:
            ramp.control = Control::Current;
            break;
    }
    // Only the opening stage of the first cycle goes unmarked; the opening stage of each later
    // cycle also gets the direction flag.
    ramp.levelMark = !(first && cycle == 1);
    ramp.rising = cycle > 1 && first;
    ramp.cycle = cycled ? cycle : 0;
    ramp.relative = stage.Relative();
    ramp.stopsAbove = stage.StopsAbove();
    ramp.stopsBelow = stage.StopsBelow();
    ramp.above = stage.above;
    ramp.below = stage.below;
    ramp.exitsScan = stage.ExitsScan();
    // EmitPoint handles a ramp's first point without looking at its count, so a hold of 0 points
    // must not become a ramp.
    if (ramp.count > 0) ramps_.push_back(ramp);
}

}  // namespace simulator
