#include "platform/phase_degrees.h"

#include <cmath>

namespace platform {

long double PhaseDegrees(long double re, long double im) {
    // A zero imaginary part of either sign lies on the real axis: +180 on its negative half.
    // A zero real part of either sign is no negative real axis: 0 + j0 stays at 0.
    if (im == 0) im = 0.0L;
    if (re == 0) re = 0.0L;
    return std::atan2(im, re) * 180 / std::acos(-1.0L);
}

}  // namespace platform
