#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The catalogue of techniques: six method groups, each with its techniques in the order of
// their indices. A method's "Method" parameter holds the group index and its "Technique"
// parameter the technique index; the technique word is the technique index in the low byte and
// the group index in the high byte.
namespace technique_catalogue {

inline constexpr int kGroupCount = 6;
inline constexpr int kSlots = 9;

inline constexpr int kLinearSweep = 0;
inline constexpr int kCyclicVoltammetry = 1;
inline constexpr int kTransients = 2;
inline constexpr int kElectroAnalysis = 3;
inline constexpr int kImpedance = 4;
inline constexpr int kCorrosion = 5;

// Techniques of the transients group that record both the current and the potential.
inline constexpr int kMixedMode = 2;
inline constexpr int kElectrochemicalNoise = 3;

struct Group {
    std::string_view name;
    int count;
    std::array<std::string_view, kSlots> techniques;
};

inline constexpr std::array<Group, kGroupCount> kGroups = {{
    {"LinearSweep", 4, {"Standard", "CurrentAveraging", "TrueLinear", "Galvanostatic"}},
    {"CyclicVoltammetry", 4, {"Standard", "CurrentAveraging", "TrueLinear", "Galvanostatic"}},
    {"Transients",
     4,
     {"ChronoAmperometry", "ChronoPotentiometry", "Mixed Mode", "Electrochemical Noise"}},
    {"ElectroAnalysis",
     8,
     {"Amperometric Detection", "Differential Pulse", "Square Wave", "AC Voltammetry",
      "Potentiometric Stripping", "AC Detection", "Normal Pulse Voltammetry",
      "Voltammetric Pulse Builder"}},
    {"Impedance", 4, {"Constant E", "Constant I", "PotentialScan", "CurrentScan"}},
    {"Corrosion",
     7,
     {"Eoc monitor", "Polarization Resistance", "Tafel Plot", "Potentiodynamic",
      "Cyclic Polarization", "Galvanic Corrosion", "Corrosion Rate Monitor"}},
}};

// True while technique lies inside group's part of the catalogue.
constexpr bool IsCatalogued(int group, int technique) {
    return group >= 0 && group < kGroupCount && technique >= 0 &&
           technique < kGroups[static_cast<std::size_t>(group)].count;
}

constexpr std::uint16_t TechniqueWord(int group, int technique) {
    return static_cast<std::uint16_t>(technique + 256 * group);
}

}  // namespace technique_catalogue
