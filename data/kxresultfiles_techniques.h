#pragma once

#include <cstdint>
#include <string_view>

// Names of the technique groups (the method parameter "Method", 0..5) and of the techniques
// within a group (the method's second parameter, 0..7). Cells without a technique hold "".
// Every accessor throws platform::RangeError for a group or technique outside its table, as
// a value read from a damaged file can be.

inline constexpr std::int32_t kTechniqueGroups = 6;
inline constexpr std::int32_t kTechniquesPerGroup = 8;

// "LSV", "CV", "TR", "EA", "EIS", "COR".
std::string_view TechniqueGroupName(std::int32_t group);
// "CV Galv", "EIS Estat", ...; the first two of group 5 begin with "CR".
std::string_view TechniqueName(std::int32_t group, std::int32_t technique);
// "Galv", "Estat", ...
std::string_view TechniqueShortName(std::int32_t group, std::int32_t technique);
