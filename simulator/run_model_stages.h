#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace simulator {

struct MethodEntry;

// One stage of a mixed-mode array as the instrument reads it, still as codes: its control
// mode, its level, and either a hold of a number of points or a sweep towards an end level by
// a step per point.
struct MixedStage {
    enum class Control : std::uint8_t { Potential, Current, OpenCell, Resistance };

    Control control = Control::Potential;
    std::uint16_t level = 32768;  // DAC code; the last level entry of the stage counts
    std::uint32_t points = 1;     // of a hold
    std::uint16_t sweepStep = 0;  // DAC codes per point; 0 for a hold
    std::uint16_t sweepEnd = 0;   // DAC code a sweep ends at
    std::uint16_t modeWord = 0;
    std::uint16_t options = 0;
    std::uint16_t repeats = 0;           // passes of a sequence that starts here
    std::uint16_t above = 0, below = 0;  // ADC codes of the "until" thresholds above and below

    bool Relative() const { return (modeWord & 0x8000) != 0; }
    bool StopsAbove() const { return (modeWord & 0x0020) != 0; }
    bool StopsBelow() const { return (modeWord & 0x0040) != 0; }
    bool SequenceStart() const { return (options & 64) != 0; }
    bool SequenceEnd() const { return (options & 128) != 0; }
    bool ExitsSequence() const { return (options & 16) != 0; }
    bool ExitsScan() const { return (options & 32) != 0; }
};

// The stages of a mixed-mode array body (the entries between header and terminator), in
// order. Throws std::invalid_argument for a stage numbered 0 or beyond the stage count.
std::vector<MixedStage> DecodeStages(std::span<const MethodEntry> body);

// What these stages ask that the model does not give ("AC excitation in a mixed-mode stage
// is not simulated", ...); empty when it runs them all.
std::string UnmodelledStageSetting(std::span<const MixedStage> stages);

}  // namespace simulator
