#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Rules of the data options dialog, which edits a method's "Data Options": the reference
// electrodes it converts potentials between, the limits of its number fields and the
// microfarad display of the reference capacitance. Plain values, no state.

// Potential in V against the normal hydrogen electrode of each item of the program's
// reference-electrode list (ProgramChoiceLists().ReferenceElectrodes), in its order: "NHE",
// "Hg/Hg2Cl2 sat KCl", "Hg/Hg2Cl2 1M KCl", "Ag/AgCl sat KCl", "Ag/AgCl 1M KCl",
// "Ag/AgCl seawater", "Hg/HgSO4 sat K2SO4", "Hg/HgSO4 0.5M H2SO4", "Cu/CuSO4 sat CuSO4".
inline constexpr std::array<long double, 9> kReferenceElectrodePotentials = {
    0.0L, 0.2412L, 0.2801L, 0.1988L, 0.235L, 0.25L, 0.64L, 0.682L, 0.316L};

// The potential offset in V that converts potentials against the actual reference electrode to
// the base one: base potential - actual potential. Indexes are 0-based into
// kReferenceElectrodePotentials; an index outside it (a drop-down without selection) counts as
// "NHE".
long double ReferenceOffset(std::int32_t baseIndex, std::int32_t actualIndex);

// "Cap0" is stored in F and shown in µF.
inline constexpr long double kMicrofaradsPerFarad = 1e6L;

// One number field of the dialog: the parameter it edits, the field's name, its limits in the
// parameter's base unit and its pattern. Each field is limited to what both the dialog and its
// parameter allow: the dialog stores without range checks, and a negative area or capacitance
// would flip the sign of every density and capacitance computed from it.
struct DataOptionEditLimits {
    std::string_view Parameter;  // name in "Data Options"
    std::string_view Control;
    long double Min;
    long double Max;
    std::string_view Format;
    // An electrode constant, which the Apply buttons copy into measured results; the others are
    // the coefficients of the peripheral plots.
    bool Electrode;
};

inline constexpr std::array<DataOptionEditLimits, 16> kDataOptionEdits = {{
    {"A_A", "A_editA", -1e20L, 1e20L, "0.0####", false},
    {"A_B", "A_editB", -1e20L, 1e20L, "0.0####", false},
    {"A_C", "A_editC", -1e20L, 1e20L, "0.0####", false},
    {"A_D", "A_editD", -1e20L, 1e20L, "0.0####", false},
    {"A_A2", "A_editA2", -1e20L, 1e20L, "0.0####", false},
    {"A_B2", "A_editB2", -1e20L, 1e20L, "0.0####", false},
    {"A_C2", "A_editC2", -1e20L, 1e20L, "0.0####", false},
    {"A_D2", "A_editD2", -1e20L, 1e20L, "0.0####", false},
    {"E_correction", "ecorredit", -5, 5, "#0.000#", true},
    {"Area", "areaedit", 0, 1e6L, "0.000E+00", true},
    {"Cap0", "Cap0edit", 0, 1, "0.000E+00", true},  // shown 0 .. 1e6 µF
    {"Equivalent Weight", "eqweightedit", 0, 200000, "#0.0##", true},
    {"Density", "densityedit", 0, 200000, "#0.0##", true},
    {"Ba", "Baedit", 0, 1, "#0.0##", true},
    {"Bc", "Bcedit", 0, 1, "#0.0##", true},
    // Shown as typed: the stored value is not converted from mAh.
    {"NominalCharge", "NominalChargeEdit", -1e6L, 1e6L, "0.000E+00", true},
}};
