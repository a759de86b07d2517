#pragma once

// The phase rule shared by the instrument link, the data manager, the graph's transforms and
// the analyses.
namespace platform {

// Phase angle of re + j*im in degrees, -180 < angle <= 180; 180 on the negative real axis
// and 0 for 0 + j0.
long double PhaseDegrees(long double re, long double im);

}  // namespace platform
