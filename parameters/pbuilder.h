#pragma once

#include <span>

class Tmethodparameter;

// The window-free side of a multi-level pulse: a delay period followed by up to five levels,
// each sampled once per pulse. The definition is the child set of a method's group parameter
// "PulseDefinition"; its periods and its delay are held in milliseconds. Both operations
// rebuild the child set's path index first. GUI thread only.
namespace Pbuilder {

// Derives from the stored values "interval" (pulse repetition interval in seconds: delay plus
// the periods of levels 1..Nlevels, levels beyond 5 adding nothing) and "PulseTime" (the
// shortest of the delay and those periods, in milliseconds; the delay alone with no level).
// Nothing happens when the parameter has no child set.
void UpdatePulseTiming(Tmethodparameter& pulseDefinition);

// One result value from the samples of one pulse: samples[0] is the delay period's sample,
// samples[i] level i's. Sample i (i = 0..Nlevels, only those present) is weighted by its
// "Xdata"i choice: 0 or below +1 (an unselected choice stores -1), 1 -1, 2 ignored, 3 +0.5,
// 4 -0.5, 5 and above ignored. 0 when the parameter has no child set.
double CombineLevelSamples(Tmethodparameter& pulseDefinition, std::span<const double> samples);

}  // namespace Pbuilder
