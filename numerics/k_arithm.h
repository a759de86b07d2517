#pragma once

#include <span>
#include <vector>

class TZtLine;

// Shared numeric routines of the analysis tools, the peak search, the production tests and the
// measurement side. Everything is stateless and computes in extended precision. Arrays are
// 0-based; a position outside an array raises platform::RangeError before anything is written
// at or after it. Numeric failures raise EMathError (platform/checked_math.h).

// Rows (0-based) of equal length; row i, column j.
using ExtendedMatrix = std::vector<std::vector<long double>>;

// y = slope * x + intercept.
struct LineCoefficients {
    long double slope = 0.0L;
    long double intercept = 0.0L;
};

// y = a * x^2 + b * x + c.
struct ParabolaCoefficients {
    long double c = 0.0L;
    long double b = 0.0L;
    long double a = 0.0L;
};

// Savitzky-Golay smoothing weight of a quadratic fit over 5, 11 or 25 points (level 1, 2, 3)
// at offset -m..m from the centre; level 0 gives 1 for any offset. Throws platform::RangeError
// for an offset outside the level's window or a level outside 0..3.
long double SavGolWeight(int level, int offset);

// Parabola through positions i-2..i+2 of x and y by least squares.
ParabolaCoefficients QuadraticFit5(int i, std::span<const long double> x,
                                   std::span<const long double> y);

// d[p] := dy/dx at position p for p = 0..n-1, from the parabola over five points around p
// (the two first and two last points share the parabola of their neighbour). Fewer than 5
// points write nothing.
void Derivative5(int n, std::span<const long double> x, std::span<const long double> y,
                 std::span<long double> d);

// Least-squares straight line through positions 0..n-1. A vanishing determinant is replaced
// by 1e-15, so identical x give a finite (meaningless) line instead of an error.
LineCoefficients LinearRegression(int n, std::span<const long double> x,
                                  std::span<const long double> y);

// Local slope of column 2 against column 1 over the five rows i-2..i+2 (1-based), with i first
// limited to 3..Count-3. An exactly zero slope is returned as 1e-18 so that callers may divide
// by it. On lines of fewer than 6 rows the window starts before row 1, whose rows read as 1e-12.
long double SlopeAtPoint(const TZtLine& line, int i);

// The rows SlopeAtPoint(line, i) fits on a line of count rows (1-based, both included).
struct RowSpan {
    int first = 0;
    int last = 0;
};
RowSpan SlopeAtPointRows(int count, int i);

// Straight line through the positions Round(H*fStart)..Round(H*fEnd) of y (H its last
// position), never using the last position.
LineCoefficients RangeRegression(std::span<const long double> x, std::span<const long double> y,
                                 long double fStart, long double fEnd);

// Whether y rises over the window of w points centred at position c (regression slope > 0).
// The window stops at the first position outside y, so a window starting before 0 is false.
bool IsRising(int c, int w, std::span<const long double> y);

// Whether a point of y at positions left+1..right lies strictly below the chord from `left` to
// `right`. k receives the first such position, or `right` when there is none; k is unchanged
// when left < 0 or right <= left (then the result is false).
bool PointBelowChord(int left, int right, std::span<const long double> y, int& k);

// Moves left and right inward while points of y lie below their chord, stopping when the
// offending point lies within two positions of `top` or its side cannot move.
void TightenBaseline(int& left, int& right, int top, std::span<const long double> y);

// Normal equations of a least-squares fit: m (nTerms x nTerms) and r (nTerms) from the basis
// (nPoints rows by nTerms columns) and y.
void NormalEquations(const ExtendedMatrix& basis, std::span<const long double> y, int nTerms,
                     int nPoints, ExtendedMatrix& m, std::vector<long double>& r);

// Solves a x = b (n x n) by Gauss-Jordan elimination with full pivoting; a becomes its
// inverse. A singular matrix sets `singular` and throws EMathError ("Error in GaussJordan:
// matrix is singular" or "Error in GaussJordan2: matrix is singular"); x is then unchanged.
void GaussJordan(ExtendedMatrix& a, std::span<const long double> b, std::span<long double> x, int n,
                 bool& singular);

// Least-squares polynomial c[0] + c[1] x + ... + c[nTerms-1] x^(nTerms-1) through the first
// nPoints points; coefficients is resized to nTerms. r = sqrt(1 - SSres/SStot), 0 when
// SSres >= SStot. Throws EMathError for nTerms < 1 or nPoints < 2 and the errors of GaussJordan;
// coefficients and r are unchanged then.
void PolyFit(std::span<const long double> x, std::span<const long double> y,
             std::vector<long double>& coefficients, long double& r, int nPoints, int nTerms);

// c[0] + c[1] x + ... + c[n-1] x^(n-1) by Horner's rule; 0 for no coefficients.
long double PolynomialValue(std::span<const long double> coefficients, long double x);
