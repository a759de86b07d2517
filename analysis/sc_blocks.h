#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The element kinds of the circuit drawing, their letters, the codes under which a drawing is
// stored in the "Circuit" list, and the per-kind numbering of the elements.

namespace sc_kind {
inline constexpr std::uint8_t kEmpty = 0;
inline constexpr std::uint8_t kR = 1;
inline constexpr std::uint8_t kC = 2;
inline constexpr std::uint8_t kW = 3;
inline constexpr std::uint8_t kQ = 4;
inline constexpr std::uint8_t kL = 5;
inline constexpr std::uint8_t kWire = 6;
// What KindFromCode gives for code 10: a kind no cell takes, so that loading leaves the cell.
inline constexpr std::uint8_t kUnchanged = 7;
inline constexpr std::uint8_t kT = 8;
inline constexpr std::uint8_t kO = 9;
inline constexpr std::uint8_t kG = 10;
}  // namespace sc_kind

// Kind of a stored code: 1..5 the same, 6 T, 7 O, 8 G, 9 wire, 10 sc_kind::kUnchanged,
// anything else empty.
std::uint8_t KindFromCode(std::int32_t code);
// Stored code of a kind (0 for empty and unknown kinds).
std::int32_t CodeFromKind(std::uint8_t kind);
// Letter of the circuit language ("-" for a wire), empty for an empty or unknown kind.
std::string_view KindLetter(std::uint8_t kind);

// One counter per element kind, so that each drawing numbers R1, R2, C1 ... afresh.
class ElementCounters {
public:
    void Clear() { counts_ = {}; }
    // 1 for the first element of a kind; 0, counting nothing, for empty cells and wires.
    std::int32_t Next(std::uint8_t kind);

private:
    std::array<std::int32_t, 11> counts_{};
};
