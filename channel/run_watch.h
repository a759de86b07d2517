#pragma once

#include <cstdint>

class Tmethodparameters;

// How long a channel waits for its instrument during a run before it ends the run itself.

// A run ends on the host side when the instrument sent no record for this long (ms): three
// times the longest wait the method makes between two records, at least kMinSilenceMs. The
// longest wait is the longest of the method's time settings in use and of its row lists
// (intervals, equilibration, level and pretreatment times; not the run time), its sweep's
// point interval (step / scan rate) and four periods of its lowest listed frequency.
std::uint32_t SilenceBoundMs(Tmethodparameters& method);

inline constexpr std::uint32_t kMinSilenceMs = 10'000;
// After Abort, the instrument's end record may take this long (ms) before the host ends the
// run without it.
inline constexpr std::uint32_t kAbortGraceMs = 2'000;
