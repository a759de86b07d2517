/*
 * Evaluates smoothing weights, derivatives, straight-line and polynomial fits, and shape tests on
 * sampled curves. Every straight-line fit gathers its points in one sum structure and solves them
 * with one formula, so the treatment of degenerate x is the same for all of them. Derivatives
 * slide a five-point parabola along the curve, after mapping each window to a well-scaled range.
 * Polynomial fitting builds a power basis, reduces it to normal equations and solves these by
 * elimination. Baseline tightening repeats a chord test and uses the position that test reports to
 * decide which end moves.
 */
#include "numerics/k_arithm.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "graph/z_data.h"
#include "numerics/checked_array.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/rounding.h"

namespace {

// Savitzky-Golay weights of a quadratic over 2m+1 points,
// 3 (3m^2 + 3m - 1 - 5i^2) / ((2m+1)(4m^2 + 4m - 3)), as the published integer tables.
constexpr std::array<long double, 5> kWeights5 = {-3.0L / 35.0L, 12.0L / 35.0L, 17.0L / 35.0L,
                                                  12.0L / 35.0L, -3.0L / 35.0L};
// The centre weight follows from the formula with m = 5, i = 0: 3 * 89 / (11 * 117) = 267/1287 =
// 89/429. The numerators add up to 429, so smoothing leaves a constant curve unchanged.
constexpr std::array<long double, 11> kWeights11 = {
    -36.0L / 429.0L, 9.0L / 429.0L,  44.0L / 429.0L, 69.0L / 429.0L, 84.0L / 429.0L, 89.0L / 429.0L,
    84.0L / 429.0L,  69.0L / 429.0L, 44.0L / 429.0L, 9.0L / 429.0L,  -36.0L / 429.0L};
constexpr std::array<long double, 25> kWeights25 = {
    -253.0L / 5175.0L, -138.0L / 5175.0L, -33.0L / 5175.0L, 62.0L / 5175.0L,   147.0L / 5175.0L,
    222.0L / 5175.0L,  287.0L / 5175.0L,  342.0L / 5175.0L, 387.0L / 5175.0L,  422.0L / 5175.0L,
    447.0L / 5175.0L,  462.0L / 5175.0L,  467.0L / 5175.0L, 462.0L / 5175.0L,  447.0L / 5175.0L,
    422.0L / 5175.0L,  387.0L / 5175.0L,  342.0L / 5175.0L, 287.0L / 5175.0L,  222.0L / 5175.0L,
    147.0L / 5175.0L,  62.0L / 5175.0L,   -33.0L / 5175.0L, -138.0L / 5175.0L, -253.0L / 5175.0L};

// An absolute limit, not one relative to the size of x: two points 1e-8 apart give a determinant
// of 1e-16 and are treated like identical x.
constexpr long double kDeterminantFloor = 1e-15L;
constexpr long double kSumXFloor = 1e-32L;
constexpr long double kZeroSlope = 1e-18L;

// Running sums of one straight-line fit. The number of points is not kept here; the caller passes
// it to LineFromSums and it must match the number of Add calls.
struct Sums {
    long double sx = 0.0L;
    long double sy = 0.0L;
    long double sxy = 0.0L;
    long double sxx = 0.0L;

    void Add(long double x, long double y) {
        sx = CheckedValue(sx + x);
        sy = CheckedValue(sy + y);
        sxy = CheckedValue(sxy + x * y);
        sxx = CheckedValue(sxx + x * x);
    }
};

// The straight line of the regression formulas, with the determinant floor that keeps
// identical x from dividing by zero.
LineCoefficients LineFromSums(long double n, const Sums& s) {
    // For the points (1,3), (2,5), (3,7) the sums are sx = 6, sy = 15, sxy = 34, sxx = 14. Then d
    // = 42 - 36 = 6, the slope is (102 - 90) / 6 = 2 and the intercept (210 - 204) / 6 = 1.
    long double d = CheckedValue(n * s.sxx - s.sx * s.sx);
    // The sign is dropped too: a tiny negative d left by rounding also becomes the positive floor.
    if (std::fabs(d) < kDeterminantFloor) d = kDeterminantFloor;
    LineCoefficients line;
    line.slope = CheckedDivide(n * s.sxy - s.sx * s.sy, d);
    line.intercept = CheckedDivide(s.sxx * s.sy - s.sx * s.sxy, d);
    return line;
}

}  // namespace

// Shifts the offset by the half width of the window to get a table index: level 1 with offset -2
// reads index 0, and offset 0 reads the centre, index 2. The sum is formed in 64 bits so that an
// extreme offset cannot overflow before At checks it.
long double SavGolWeight(int level, int offset) {
    switch (level) {
        case 0:
            return 1.0L;
        case 1:
            return At(std::span<const long double>(kWeights5), std::int64_t{offset} + 2);
        case 2:
            return At(std::span<const long double>(kWeights11), std::int64_t{offset} + 5);
        case 3:
            return At(std::span<const long double>(kWeights25), std::int64_t{offset} + 12);
        default:
            throw platform::RangeError();
    }
}

// Solves the three normal equations by hand. Dividing the x and x^2 equations by s1 and s2 and
// subtracting the mean of y eliminates c, which leaves two equations in a and b.
ParabolaCoefficients QuadraticFit5(int i, std::span<const long double> x,
                                   std::span<const long double> y) {
    long double s1 = 0.0L;
    long double s2 = 0.0L;
    long double s3 = 0.0L;
    long double s4 = 0.0L;
    long double sxy = 0.0L;
    long double sx2y = 0.0L;
    long double sy = 0.0L;
    for (std::int64_t p = std::int64_t{i} - 2; p <= std::int64_t{i} + 2; ++p) {
        const long double xp = At(x, p);
        const long double yp = At(y, p);
        const long double x2 = xp * xp;
        s1 += xp;
        s2 += x2;
        s3 += x2 * xp;
        s4 += x2 * x2;
        sxy += xp * yp;
        sx2y += x2 * yp;
        sy += yp;
    }
    // One check after the loop is enough, because an infinity or NaN that enters a sum never turns
    // finite again.
    s1 = CheckedValue(s1);
    s2 = CheckedValue(s2);
    s3 = CheckedValue(s3);
    s4 = CheckedValue(s4);
    sxy = CheckedValue(sxy);
    sx2y = CheckedValue(sx2y);
    sy = CheckedValue(sy);
    // x placed symmetrically about 0 gives s1 = 0. With the floor, u and g both grow by the same
    // huge factor, which cancels in b: for x = -2..2, b comes out as sxy / 10.
    if (std::fabs(s1) < kSumXFloor) s1 = kSumXFloor;

    // After elimination the two equations read a = u + b * g and a = v + b * e. For x = 1..5 and y
    // = x^2, p = 15 - 11 = 4 and q = 17.8 - 11 = 6.8, so u = v = 1, which gives b = 0, a = 1 and c
    // = 0.
    const long double p = CheckedDivide(s3, s1) - s2 / 5.0L;
    const long double q = CheckedDivide(s4, s2) - s2 / 5.0L;
    const long double u = CheckedDivide(CheckedDivide(sxy, s1) - sy / 5.0L, p);
    const long double v = CheckedDivide(CheckedDivide(sx2y, s2) - sy / 5.0L, q);
    const long double g = CheckedDivide(s1 / 5.0L - CheckedDivide(s2, s1), p);
    const long double e = CheckedDivide(s1 / 5.0L - CheckedDivide(s3, s2), q);

    ParabolaCoefficients parabola;
    parabola.b = CheckedDivide(v - u, g - e);
    parabola.a = CheckedValue(parabola.b * e + v);
    parabola.c = CheckedValue((sy - parabola.a * s2 - parabola.b * s1) / 5.0L);
    return parabola;
}

// The output must not share storage with x or y, since d[i] is written while later windows still
// have to read position i. With n = 5 the single window at i = 2 supplies all five values.
void Derivative5(int n, std::span<const long double> x, std::span<const long double> y,
                 std::span<long double> d) {
    if (n < 5) return;
    for (int i = 2; i <= n - 3; ++i) {
        // The parabola's sums lose every digit when the window is narrow beside its distance
        // from 0 (4 uV steps near 1 V give a division by zero), so the window is mapped onto
        // u = 1..5 first. The least-squares slope does not depend on that map.
        const long double origin = At(x, std::int64_t{i} - 2);
        // Four steps separate the ends of the window, so they land on 1 and 5; inner points fall
        // on 2, 3 and 4 only if x is evenly spaced. When both ends coincide there is no usable
        // scale and the fit runs on the raw x.
        const long double scale = (At(x, std::int64_t{i} + 2) - origin) / 4.0L;
        const bool mapped = scale != 0.0L && std::isfinite(scale);
        const auto toU = [&](long double v) { return mapped ? (v - origin) / scale + 1.0L : v; };
        std::array<long double, 5> u{};
        std::array<long double, 5> w{};
        for (int k = 0; k < 5; ++k) {
            u[static_cast<std::size_t>(k)] = toU(At(x, std::int64_t{i} - 2 + k));
            w[static_cast<std::size_t>(k)] = At(y, std::int64_t{i} - 2 + k);
        }
        const ParabolaCoefficients parabola = QuadraticFit5(2, u, w);
        const auto slopeAt = [&](int p) {
            // The parabola's slope is taken with respect to u; since du/dx = 1 / scale, it is
            // divided by scale to become dy/dx.
            const long double slope = 2.0L * parabola.a * toU(At(x, p)) + parabola.b;
            return CheckedValue(mapped ? slope / scale : slope);
        };
        At(d, i) = slopeAt(i);
        if (i == 2) {
            At(d, 0) = slopeAt(0);
            At(d, 1) = slopeAt(1);
        }
        if (i == n - 3) {
            At(d, n - 2) = slopeAt(n - 2);
            At(d, n - 1) = slopeAt(n - 1);
        }
    }
}

// With n = 0 the sums stay zero and the floored determinant yields slope 0 and intercept 0.
LineCoefficients LinearRegression(int n, std::span<const long double> x,
                                  std::span<const long double> y) {
    Sums sums;
    for (int p = 0; p < n; ++p) sums.Add(At(x, p), At(y, p));
    return LineFromSums(static_cast<long double>(n), sums);
}

// The upper limit is applied last and therefore wins on short lines. With count = 10, i = 1 gives
// rows 1..5 and i = 10 gives rows 5..9, so the last row is not fitted; with count = 5 the rows are
// 0..4.
RowSpan SlopeAtPointRows(int count, int i) {
    if (i < 3) i = 3;
    if (i > count - 3) i = count - 3;
    return {i - 2, i + 2};
}

long double SlopeAtPoint(const TZtLine& line, int i) {
    const RowSpan rows = SlopeAtPointRows(line.Count(), i);
    Sums sums;
    for (int row = rows.first; row <= rows.last; ++row)
        sums.Add(line.Get(1, row), line.Get(2, row));
    const long double slope = LineFromSums(5.0L, sums).slope;
    return slope == 0.0L ? kZeroSlope : slope;
}

// With 101 values, fStart = 0.2 and fEnd = 0.8 select positions 20..80, which is 61 points. The
// range is sized by y, so x must reach as far. A range that ends before it starts adds no points
// and gives a zero line.
LineCoefficients RangeRegression(std::span<const long double> x, std::span<const long double> y,
                                 long double fStart, long double fEnd) {
    const std::int64_t last = static_cast<std::int64_t>(y.size()) - 1;
    std::int64_t first = platform::Round(static_cast<long double>(last) * fStart);
    std::int64_t stop = platform::Round(static_cast<long double>(last) * fEnd);
    if (first < 0) first = 0;
    if (stop > last - 1) stop = last - 1;
    Sums sums;
    for (std::int64_t p = first; p <= stop && p <= last; ++p) sums.Add(At(x, p), At(y, p));
    return LineFromSums(static_cast<long double>(stop - first + 1), sums);
}

// Tests only the numerator of the regression slope, since the denominator is positive for two or
// more distinct positions. An even w is widened to the next odd size (4 becomes 5), and w = 1
// gives a numerator of 0, hence false.
bool IsRising(int c, int w, std::span<const long double> y) {
    const std::int64_t h = w / 2;
    const std::int64_t m = 2 * h + 1;
    const std::int64_t last = static_cast<std::int64_t>(y.size()) - 1;
    long double sj = 0.0L;
    long double sy = 0.0L;
    long double sjy = 0.0L;
    for (std::int64_t j = c - h; j <= c + h; ++j) {
        if (j < 0 || j > last) break;
        const long double yj = y[static_cast<std::size_t>(j)];
        sj += static_cast<long double>(j);
        sy += yj;
        sjy += static_cast<long double>(j) * yj;
    }
    return CheckedValue(static_cast<long double>(m) * CheckedValue(sjy) - sj * CheckedValue(sy)) >
           0.0L;
}

bool PointBelowChord(int left, int right, std::span<const long double> y, int& k) {
    // Nothing lies between the ends of an empty or reversed chord; skipping the slope also
    // keeps left == right from dividing 0 by 0.
    if (left < 0 || right <= left) return false;
    const long double yRight = At(y, right);
    const long double s =
        CheckedDivide(yRight - At(y, left), static_cast<long double>(right - left));
    for (int j = left + 1; j <= right; ++j) {
        k = j;
        // The chord is evaluated from its right end. For y = 0, -1, 4 between positions 0 and 2, s
        // = 2 and the chord at 1 is 2, so -1 lies below it. A point exactly on the chord does not
        // count.
        if (At(y, j) < yRight - s * right + s * j) return true;
    }
    return false;
}

void TightenBaseline(int& left, int& right, int top, std::span<const long double> y) {
    const std::int64_t last = static_cast<std::int64_t>(y.size()) - 1;
    int k = 0;
    bool moved = true;
    // The chord test comes first because it refreshes k. Each round moves one end by one position
    // and the chord is then recomputed, as its slope has changed; a round without movement ends
    // the loop. With top = 10, k = 7 moves left, k = 13 moves right, and 8..12 stops.
    while (PointBelowChord(left, right, y, k) && moved) {
        moved = false;
        if (k < top - 2 && left < last) {
            ++left;
            moved = true;
        }
        if (k > top + 2 && right > 1) {
            --right;
            moved = true;
        }
    }
}

// Forms the basis transposed times itself, which is symmetric, so only j <= i is summed and then
// mirrored. For rows (1, x) with x = 1, 2, 3 and y = 3, 5, 7, m is {3, 6}, {6, 14} and r is {15,
// 34}.
void NormalEquations(const ExtendedMatrix& basis, std::span<const long double> y, int nTerms,
                     int nPoints, ExtendedMatrix& m, std::vector<long double>& r) {
    const std::size_t terms = nTerms > 0 ? static_cast<std::size_t>(nTerms) : 0;
    ExtendedMatrix normal(terms, std::vector<long double>(terms, 0.0L));
    std::vector<long double> rhs(terms, 0.0L);
    for (int i = 0; i < nTerms; ++i) {
        for (int j = 0; j <= i; ++j) {
            long double sum = 0.0L;
            for (int k = 0; k < nPoints; ++k) {
                const std::vector<long double>& row = At(basis, k);
                sum += At(row, j) * At(row, i);
            }
            normal[i][j] = CheckedValue(sum);
            normal[j][i] = normal[i][j];
        }
        long double sum = 0.0L;
        for (int k = 0; k < nPoints; ++k) sum += At(y, k) * At(At(basis, k), i);
        rhs[i] = CheckedValue(sum);
    }
    // The results are handed over only after every sum has passed its check, so a failure leaves m
    // and r as they were.
    m = std::move(normal);
    r = std::move(rhs);
}

// Each pass takes the largest remaining element as pivot, moves it to the diagonal and clears its
// column in all other rows. The inverse is built in the space of the cleared columns, so a is
// already altered if a later pass throws.
void GaussJordan(ExtendedMatrix& a, std::span<const long double> b, std::span<long double> x, int n,
                 bool& singular) {
    singular = false;
    if (n <= 0) return;
    const std::size_t size = static_cast<std::size_t>(n);
    // Every row a pass touches must exist with n columns before anything changes.
    for (int row = 0; row < n; ++row)
        if (At(a, row).size() < size) throw platform::RangeError();
    // Reads the last needed element only for its range check, so that a short x fails before a is
    // changed.
    At(x, n - 1);
    // Working on a copy lets b and x share storage and keeps x untouched until the solution is
    // complete.
    std::vector<long double> work(size);
    for (int j = 0; j < n; ++j) work[j] = At(b, j);

    std::vector<int> pivotRow(size, 0);
    std::vector<int> pivotColumn(size, 0);
    std::vector<int> uses(size, -1);  // per column: -1 unused, 0 used once, above 0 reused
    int row = -1;
    int column = -1;
    for (int pass = 0; pass < n; ++pass) {
        long double best = 0.0L;
        for (int j = 0; j < n; ++j) {
            if (uses[j] == 0) continue;
            for (int k = 0; k < n; ++k) {
                if (uses[k] > 0) {
                    singular = true;
                    throw EMathError("Error in GaussJordan2: matrix is singular");
                }
                if (uses[k] < 0 && std::fabs(a[j][k]) > best) {
                    best = std::fabs(a[j][k]);
                    row = j;
                    column = k;
                }
            }
        }
        // A zero matrix leaves the first pass without a pivot and without a previous one to
        // reuse; that is as singular as it gets.
        if (column < 0) {
            singular = true;
            throw EMathError("Error in GaussJordan: matrix is singular");
        }
        // A pass that finds only zeros among its candidates keeps the row and column of the
        // previous pass. The count then rises above 0, which is how the scan above and the check
        // at the end recognise a singular matrix.
        ++uses[column];
        pivotRow[pass] = row;
        pivotColumn[pass] = column;
        if (row != column) {
            // The right-hand side moves along with its row. Columns are not exchanged here, so
            // work ends up in the order of the unknowns and needs no reordering.
            for (int l = 0; l < n; ++l) std::swap(a[row][l], a[column][l]);
            std::swap(work[row], work[column]);
        }
        std::vector<long double>& pivotLine = a[column];
        const long double pivot = pivotLine[column];
        // Set to 1 before the division, so that this place receives 1 / pivot, an element of the
        // inverse. The zero stored in the other rows below serves the same purpose.
        pivotLine[column] = 1.0L;
        for (int l = 0; l < n; ++l) pivotLine[l] = CheckedDivide(pivotLine[l], pivot);
        work[column] = CheckedDivide(work[column], pivot);
        for (int l = 0; l < n; ++l) {
            if (l == column) continue;
            std::vector<long double>& line = a[l];
            const long double f = line[column];
            line[column] = 0.0L;
            for (int k = 0; k < n; ++k) line[k] = CheckedValue(line[k] - f * pivotLine[k]);
            work[l] = CheckedValue(work[l] - f * work[column]);
        }
    }
    // Row exchanges of a matrix appear as column exchanges in its inverse. They must be undone in
    // reverse order, because later exchanges act on the result of earlier ones.
    for (int pass = n - 1; pass >= 0; --pass) {
        if (pivotRow[pass] == pivotColumn[pass]) continue;
        for (int k = 0; k < n; ++k) std::swap(a[k][pivotRow[pass]], a[k][pivotColumn[pass]]);
    }
    for (int j = 0; j < n; ++j) {
        if (uses[j] != 0) {
            singular = true;
            throw EMathError("Error in GaussJordan: matrix is singular");
        }
    }
    for (int j = 0; j < n; ++j) x[j] = work[j];
}

// Fits by way of the normal equations, then measures r against the same basis. Fewer distinct x
// than nTerms make the equations singular, apart from rounding.
void PolyFit(std::span<const long double> x, std::span<const long double> y,
             std::vector<long double>& coefficients, long double& r, int nPoints, int nTerms) {
    if (nTerms < 1) throw EMathError("PolyFit called with less than one term");
    if (nPoints < 2) throw EMathError("PolyFit called with less than two points");
    const std::size_t terms = static_cast<std::size_t>(nTerms);
    ExtendedMatrix basis(static_cast<std::size_t>(nPoints), std::vector<long double>(terms));
    for (int k = 0; k < nPoints; ++k) {
        const long double xk = At(x, k);
        std::vector<long double>& row = basis[k];
        row[0] = 1.0L;
        for (std::size_t j = 1; j < terms; ++j) row[j] = CheckedValue(row[j - 1] * xk);
    }
    ExtendedMatrix normal;
    std::vector<long double> rhs;
    NormalEquations(basis, y, nTerms, nPoints, normal, rhs);
    std::vector<long double> c(terms, 0.0L);
    bool singular = false;
    GaussJordan(normal, rhs, c, nTerms, singular);

    long double ssRes = 0.0L;
    long double sy = 0.0L;
    long double syy = 0.0L;
    for (int k = 0; k < nPoints; ++k) {
        long double fit = 0.0L;
        for (std::size_t j = 0; j < terms; ++j) fit += c[j] * basis[k][j];
        // Unchecked access is valid here because NormalEquations has already read y at each of
        // these positions through At.
        const long double yk = y[k];
        ssRes = CheckedValue(ssRes + (fit - yk) * (fit - yk));
        sy = CheckedValue(sy + yk);
        syy = CheckedValue(syy + yk * yk);
    }
    // For y = 3, 5, 7 this is 83 - 225 / 3 = 8, the sum of squared distances from the mean 5.
    const long double ssTot = CheckedValue(syy - sy * sy / nPoints);
    // Constant y leaves no variance to explain; the fit then counts as uncorrelated rather
    // than dividing by zero (SSres >= SStot covers SStot = 0).
    r = ssRes < ssTot ? CheckedSqrt(1.0L - ssRes / ssTot) : 0.0L;
    coefficients = std::move(c);
}

long double PolynomialValue(std::span<const long double> coefficients, long double x) {
    long double value = 0.0L;
    // The test compares k before decrementing it, so the unsigned index runs from size - 1 down to
    // 0 and an empty span skips the loop. Coefficients 1, 2, 3 at x = 2 give 3, then 8, then 17.
    for (std::size_t k = coefficients.size(); k-- > 0;) value = value * x + coefficients[k];
    return value;
}
