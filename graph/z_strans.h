#pragma once

#include <cstdint>

// The axis transforms. The ordinal is stored in axis settings, so the order is fixed and new
// kinds can only be appended.
enum class ttransform : std::uint8_t {
    _linear,
    _ln,
    _log10,
    _log10Y,
    _sqrt,
    _sqr,
    _rsqrt,
    _user,
    _linearX,
    _linearY,
    _LinearZ,
    _Z1,
    _Z2,
    _Y1,
    _Y2,
    _Y1w,
    _Y2w,
    _Rs,
    _Cs,
    _Y,
    _logfreq,
    _degrees,
    _logZ,
    _Z2c,
    _Y2c,
    _translin,
    _transexp,
    _trans10exp,
    _translinX,
    _forward,
    _backward,
    _phaseselective,
    _currentdensity,
    _ecorrected,
    _Tan,
    _epsreal,
    _epsimaginary,
    _CsC0,
};

constexpr int kTransformCount = 38;
