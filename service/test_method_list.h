#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The stored calibration and test methods of the program's container as the chooser lists
// them, in the container's order: the three-digit method number, one or two blanks, a short
// name. The Dunmere variants 144 to 148 of methods 134 to 138 carry the model's name.
inline constexpr std::size_t kTestMethodCount = 81;
const std::array<std::string_view, kTestMethodCount>& TestMethodItems();

// The method number of a list item (its first three characters), -1 when they are no number.
std::int32_t TestMethodNumber(std::string_view item);

class IServiceHost;

// The chooser's choice loaded into the active channel's current method from the stored
// entries; the results stay and nothing starts. The grid and the technique tree show it. A
// number the build does not carry is told through the host's messages ("this build carries
// no stored entry <n>") and changes nothing: false.
bool LoadStoredTestMethod(IServiceHost& host, std::int32_t number);
