#pragma once

// Axis transforms: the 38 kinds, the program-wide values they read, and the forward and
// reverse routines. The point cursor that applies them to curves is in z_strans_cursor.h.

#include <cstdint>

#include "graph/one_based_array.h"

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

// The three values of one curve row: 1 X, 2 Y, 3 Z (for impedance data Z', Z'' and the
// frequency in Hz). 1-based like the columns.
using TZpoint = OneBasedArray<long double, 3>;

// The values the transforms read besides the point. One object for the program (Program()):
// whoever transforms installs what the transform needs first (a cursor its constants, and per
// curve the curve's data options). Tests call Reset(). GUI thread only.
class TransformValues {
public:
    static TransformValues& Program();

    long double TransOffset = 1;
    long double TransSlope = 0;
    long double TransXSlope = 0;
    long double ECorrection = 0;  // curve data option 1
    long double AreaValue = 1;    // curve data option 2
    long double Cap0Value = 1;    // curve data option 3

    // Back to the start values above.
    void Reset() { *this = TransformValues(); }
};

// Angle of re + j im in degrees, -180 < angle <= 180 (the imaginary part comes first).
long double PhaseDegrees(long double im, long double re);

// Replaces v by its transformed value (kind and point P); reads and may write (Cap0Value)
// the program's TransformValues. Never throws; divisions by zero give infinities or NaN.
void TransformValue(ttransform kind, const TZpoint& point, long double& v);

// Changes the stored point so that axis `axis` (1 X, 2 Y, 3 Z) shows v under `kind`. Kinds
// without a reverse leave the point alone. platform::RangeError for an axis outside 1..3.
void ReverseTransform(std::int32_t axis, ttransform kind, TZpoint& point, long double v);
