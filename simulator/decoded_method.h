#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simulator/run_model_stages.h"

namespace simulator {

struct MethodEntry;

// A method array as the instrument reads it: the codes of the entries the run model acts on,
// still as codes. Entries it does not know are skipped. Throws std::invalid_argument for an
// array without header or terminator, or with a point interval of unit other than 0, 1 or 3.
struct DecodedMethod {
    struct Level {
        std::uint16_t code = 0;    // potential DAC code
        std::uint32_t points = 0;  // points of the level
    };
    struct Frequency {
        std::uint16_t mantissa = 0;  // f = mantissa / 65536 * 2^(exponent - 127)
        std::uint8_t exponent = 0;
        std::uint16_t amplitude = 0;  // AC amplitude code
    };

    std::uint8_t group = 0;
    std::uint8_t technique = 0;
    std::uint16_t configuration = 0;
    std::uint8_t currentRange = 0;
    std::uint64_t intervalNs = 0;  // 0 when the array has no point interval
    std::optional<std::uint16_t> start, end, vertex1, vertex2;  // potential DAC codes
    std::uint16_t step = 0;                                     // potential step code
    std::uint16_t scans = 1;
    std::uint16_t cycles = 1;         // repeats of a level list
    std::uint32_t samples = 0;        // points of a run time or sample count
    std::uint16_t pulseTicks = 0;     // pulse time in 10 us
    std::uint16_t pulseCode = 0;      // pulse amplitude as a potential step code
    std::uint8_t potentialRange = 0;  // gain setting of the potential input
    std::uint8_t logShift = 0;  // of logarithmic timing: each step grows by step >> shift; 0 off
    // Current limits of a sweep (ADC codes), which reverse a cyclic polarisation.
    bool limits = false;
    std::uint16_t limitAbove = 0, limitBelow = 0;
    // The open-circuit potential measured before each sweep, which its potentials count from.
    bool restRelative = false;
    std::uint32_t monitorS = 0;  // seconds at open circuit before the sweep
    // Automatic current ranging between two absolute range indices (0 = 10 A).
    bool autoRange = false;
    std::uint8_t sensitiveRange = 0, coarseRange = 0;
    std::uint16_t depositionS = 0;               // of potentiometric stripping
    std::optional<std::uint16_t> strippingCode;  // its current's DAC code; else the open cell
    bool startFromRest = true, endFromRest = true;
    // How the run leaves the cell: on at the standby level (a potential, or under current control
    // a current DAC code), else off.
    bool cellOnAfter = false;
    std::uint16_t standbyCode = 0;
    // The cell the run measures ("Connect to": 0 the cell with four electrodes, 1 with two,
    // 2 to 5 the internal dummies 1 to 4); none when the array does not say.
    std::optional<std::uint8_t> connectTo;
    // The second working electrode (the configuration's BiStat bit): its potential code
    // (2.048 V - E in steps of 2.048 V / 32768), which in scanning mode (the mode bit) is its
    // distance below the working electrode's potential, and its range (0 = 10 mA).
    bool secondElectrode = false;
    bool secondScanning = false;
    std::uint16_t secondPotentialCode = 32768;
    std::uint8_t secondRange = 0;
    std::vector<Level> levels;
    std::vector<Frequency> frequencies;
    // Held before the scan without points: the pretreatment rows (points = seconds) and the
    // equilibration at the first level.
    std::vector<Level> pretreatment;
    std::uint16_t equilibrationS = 0;
    std::vector<MixedStage> stages;  // of a mixed-mode array

    static DecodedMethod Decode(std::span<const MethodEntry> entries);
    // Hz of one frequency entry.
    static long double FrequencyOf(const Frequency& entry);
};

// What the array body (the entries between header and terminator) asks that the model does
// not give ("IR compensation is not simulated", ...); empty when nothing.
std::string UnmodelledSettingOf(std::span<const MethodEntry> body);

}  // namespace simulator
