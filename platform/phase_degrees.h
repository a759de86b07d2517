#pragma once

// The phase rule shared by the instrument link and the graph's transforms. It keeps the
// namespace of the instrument rules it was first written for, so their callers are unchanged.
namespace I_config {

// Phase angle of re + j*im in degrees, -180 < angle <= 180; 180 on the negative real axis
// and 0 for 0 + j0.
long double PhaseDegrees(long double re, long double im);

}  // namespace I_config
