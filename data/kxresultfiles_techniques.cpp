/*
 * Turns a group number and a technique number into display text by looking them up in constant
 * tables. The three public functions pass their numbers through one bounds check before a table is
 * touched, and the two technique lookups share a helper that picks the row by group and the column
 * by technique. The returned views point at string literals, so they stay valid for the whole run.
 */
#include "data/kxresultfiles_techniques.h"

#include <array>
#include <cstddef>

#include "platform/errors.h"

namespace {

using NameRow = std::array<std::string_view, kTechniquesPerGroup>;

constexpr std::array<std::string_view, kTechniqueGroups> kGroupNames = {"LSV", "CV",  "TR",
                                                                        "EA",  "EIS", "COR"};

// Shorter rows are filled up with empty views, so group 0 with technique 5 gives an empty name,
// while technique 8 throws.
constexpr std::array<NameRow, kTechniqueGroups> kTechniqueNames = {{
    {"LSV Std", "LSV Iav", "LSV True", "LSV Galv"},
    {"CV Std", "CV Iav", "CV True", "CV Galv"},
    {"TR CA", "TR CP", "TR MM", "TR ECN"},
    {"EA AD", "EA DPP", "EA SQRwv", "EA ACV", "EA PSA", "EA ACD", "EA NPV", "EA VPB"},
    {"EIS Estat", "EIS Istat", "EIS Escan", "EIS Iscan", "EIS Etime", "EIS Itime"},
    {"CR Eoc", "CR Rp", "COR Tafel", "COR Edyn", "COR Cpol", "COR Galv", "COR Mon"},
}};

constexpr std::array<NameRow, kTechniqueGroups> kShortNames = {{
    {"Std", "Cur Av", "TrueLin", "Galv"},
    {"Std", "Cur Av", "TrueLin", "Galv"},
    {"CA", "CP", "MxMode", "ECN"},
    {"AD", "DPP", "SQRwv", "ACV", "PSA", "ACD", "NPV", "VPBuilder"},
    {"Estat", "Istat", "Escan", "Iscan", "Etime", "Itime"},
    {"Eoc", "Rp", "Tafel", "Edyn", "Cpol", "Galv", "Cor Mon"},
}};

std::size_t CheckedIndex(std::int32_t value, std::int32_t size) {
    // Tested while still signed: after the cast, -1 would be a huge index.
    if (value < 0 || value >= size) throw platform::RangeError();
    return static_cast<std::size_t>(value);
}

std::string_view Cell(const std::array<NameRow, kTechniqueGroups>& table, std::int32_t group,
                      std::int32_t technique) {
    return table[CheckedIndex(group, kTechniqueGroups)]
                [CheckedIndex(technique, kTechniquesPerGroup)];
}

}  // namespace

std::string_view TechniqueGroupName(std::int32_t group) {
    return kGroupNames[CheckedIndex(group, kTechniqueGroups)];
}

std::string_view TechniqueName(std::int32_t group, std::int32_t technique) {
    return Cell(kTechniqueNames, group, technique);
}

std::string_view TechniqueShortName(std::int32_t group, std::int32_t technique) {
    return Cell(kShortNames, group, technique);
}
