/*
 * Derives start values for a circuit fit directly from the measured points, without iterating.
 * Classify reduces a circuit code to a kind, and Estimate copies the data into Points and applies
 * the formulas of that kind. Circuits with a series resistor in front first have it subtracted,
 * and the remainder is treated like the plain parallel circuit. The formulas use means and
 * straight-line regressions on the impedance Z or on the admittance 1/Z.
 */
#include "analysis/equistartvalues.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "graph/z_lists.h"
#include "numerics/checked_exp_ln.h"
#include "numerics/complex_math.h"
#include "numerics/k_arithm.h"
#include "platform/ascii_text.h"
#include "platform/checked_math.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
// Several means leave out the first and last point, so three points are the fewest that leave one
// to average.
constexpr std::size_t kMinimumPoints = 3;

// Codes in the order the table lists them, with their kind.
constexpr struct {
    // Spellings that only swap elements or sides share a kind. Kinds 6 and 7 are recognised here,
    // but Estimate has no formulas for them and returns false.
    const char* code;
    std::int32_t kind;
} kTopologies[] = {
    {"RC", 0},       {"(RC)", 1},     {"RQ", 2},       {"(RQ)", 3},     {"R(RC)", 4},
    {"R(RQ)", 5},    {"R([RW]C)", 6}, {"R([RW]Q)", 7}, {"CR", 0},       {"(CR)", 1},
    {"QR", 2},       {"(QR)", 3},     {"R(CR)", 4},    {"R(QR)", 5},    {"R([WR]C)", 6},
    {"R([WR]Q)", 7}, {"(RC)R", 4},    {"(RQ)R", 5},    {"([RW]C)R", 6}, {"([RW]Q)R", 7},
    {"(CR)R", 4},    {"(QR)R", 5},    {"([WR]C)R", 6}, {"([WR]Q)R", 7}, {"R(C[RW])", 6},
    {"R(Q[RW])", 7}, {"(C[RW])R", 6}, {"(Q[RW])R", 7},
};

// The data points as working arrays; w is the angular frequency.
struct Points {
    std::vector<long double> re;
    std::vector<long double> im;
    std::vector<long double> f;

    std::size_t Count() const { return re.size(); }
    long double W(std::size_t i) const { return 2 * kPi * f[i]; }
    long double ModulusSquared(std::size_t i) const {
        return CheckedValue(re[i] * re[i] + im[i] * im[i]);
    }
    // Real part of the admittance, and the negative of its imaginary part.
    long double G(std::size_t i) const { return CheckedDivide(re[i], ModulusSquared(i)); }
    // The admittance is G - jB, so capacitive data have a negative B. For Z = 3 - 4j the squared
    // modulus is 25, G is 0.12 and B is -0.16.
    long double B(std::size_t i) const { return CheckedDivide(im[i], ModulusSquared(i)); }

    // Changes the points in place, so G, B and the modulus describe the remaining circuit from
    // here on.
    void SubtractSeries(long double r) {
        for (long double& x : re) x -= r;
    }
    void RemoveParallel(long double r) {
        const long double y = CheckedDivide(1.0L, r);
        for (std::size_t i = 0; i < Count(); ++i) {
            const long double g = G(i) - y;
            const long double b = B(i);
            const long double d = CheckedValue(g * g + b * b);
            re[i] = CheckedDivide(g, d);
            im[i] = CheckedDivide(b, d);
        }
    }
    // The point of the highest (lowest) frequency; the search starts at the second point.
    std::size_t HighestFrequency() const { return Extreme(true); }
    std::size_t LowestFrequency() const { return Extreme(false); }

private:
    std::size_t Extreme(bool highest) const {
        // Needs at least two points. The comparison is strict, so on a tie the index found earlier
        // stays: for 100, 100 and 10 Hz the highest is index 1.
        std::size_t best = 1;
        for (std::size_t i = 0; i < Count(); ++i)
            if (highest ? f[i] > f[best] : f[i] < f[best]) best = i;
        return best;
    }
};

// Mean of term(i) over the points first..last (0-based, inclusive).
template <class Term>
long double Mean(std::size_t first, std::size_t last, Term term) {
    // first must not lie above last, because the count is formed from unsigned values.
    long double sum = 0.0L;
    for (std::size_t i = first; i <= last; ++i) sum = CheckedValue(sum + term(i));
    return CheckedDivide(sum, static_cast<long double>(last - first + 1));
}

LineCoefficients Line(const std::vector<long double>& x, const std::vector<long double>& y) {
    return LinearRegression(static_cast<int>(x.size()), x, y);
}

// Q and N of (j w Q)^N and 1/R of R parallel to it, from the admittance G - jB: -B = (w Q)^N
// sin(N pi/2) does not depend on R, so a line through (ln w, ln(-B)) has the slope N and the
// intercept N ln Q + ln sin(N pi/2); 1/R is what G holds beyond the element's share at the
// lowest frequency. Data that are not capacitive everywhere (-B <= 0) raise from the logarithm.
struct ParallelCpe {
    long double inverseR;
    long double q;
    long double n;
};
ParallelCpe CpeOfAdmittance(const Points& p) {
    std::vector<long double> lnW(p.Count());
    std::vector<long double> lnB(p.Count());
    for (std::size_t i = 0; i < p.Count(); ++i) {
        lnW[i] = CheckedLn(p.W(i));
        lnB[i] = CheckedLn(-p.B(i));
    }
    const LineCoefficients line = Line(lnW, lnB);
    const long double n = line.slope;
    // Solves the intercept for q. With n = 1 the sine is 1 and its logarithm 0, so q is simply
    // exp(intercept).
    const long double q =
        CheckedExp(CheckedDivide(line.intercept - CheckedLn(std::sin(n * kPi / 2)), n));
    const std::size_t low = p.LowestFrequency();
    // For a positive n the element's share grows with frequency, so 1/R stands out best at the
    // lowest one. With n = 1 the cosine is practically 0 and G alone gives 1/R.
    const long double inverseR = p.G(low) - RealPower(p.W(low) * q, n) * std::cos(n * kPi / 2);
    return {inverseR, q, n};
}

}  // namespace

Tfindstartvalues::Tfindstartvalues() { FillTopologies(); }

void Tfindstartvalues::FillTopologies() {
    topologies_.clear();
    for (const auto& row : kTopologies) topologies_.push_back({row.code, row.kind});
}

// Digits are dropped so that numbered elements match: R1(R2C1) becomes R(RC), which is kind 4.
// Case does not matter, and a code not in the table gives -1.
std::int32_t Tfindstartvalues::Classify(std::string_view code) const {
    std::string stripped;
    for (char c : code)
        if (c < '0' || c > '9') stripped += c;
    for (const Topology& topology : topologies_)
        if (platform::SameTextIgnoringCase(topology.code, stripped)) return topology.kind;
    return -1;
}

bool Tfindstartvalues::Estimate(std::string_view code, const TZtextendedList& data,
                                Estimates& values) const {
    const std::int32_t kind = Classify(code);
    if (kind < 0 || kind > 5) return false;
    Points p;
    for (std::int32_t r = 1; r <= data.Count(); ++r) {
        p.re.push_back(data.Get(1, r));
        p.im.push_back(data.Get(2, r));
        p.f.push_back(data.Get(3, r));
    }
    const std::size_t n = p.Count();
    if (n < kMinimumPoints) return false;
    const std::size_t last = n - 1;

    // The work is done on a copy, so an exception from a checked operation leaves the caller's
    // values unchanged. Entries that a kind does not set keep what the caller passed in.
    Estimates out = values;
    switch (kind) {
        case 0:
            out[0] = Mean(0, last, [&](std::size_t i) { return p.re[i]; });
            // The imaginary part of a series circuit is -1/(w C). With w = 100 and -10 ohm this
            // gives C = 0.001 F.
            out[1] = -Mean(1, last - 1,
                           [&](std::size_t i) { return CheckedDivide(1.0L, p.W(i) * p.im[i]); });
            break;
        case 1:
            out[0] = Mean(1, last - 1, [&](std::size_t i) { return CheckedDivide(1.0L, p.G(i)); });
            // For R parallel to C the admittance is 1/R + jwC, so 1/G gives R and -B/w gives C at
            // each point.
            out[1] = -Mean(0, last, [&](std::size_t i) { return CheckedDivide(p.B(i), p.W(i)); });
            break;
        case 2: {
            const LineCoefficients line = Line(p.re, p.im);
            // In the complex plane these points form a straight line that meets the real axis at
            // the series resistance, which is where the regression line has the imaginary part 0.
            const long double r = -CheckedDivide(line.intercept, line.slope);
            p.SubtractSeries(r);
            // The slope is -tan(N pi/2). A slope of -1 gives atan(-1) = -pi/4 and so an exponent
            // of 0.5.
            const long double nExp =
                1.0L + (2.0L / kPi) * std::atan(CheckedDivide(1.0L, line.slope));
            out[0] = r;
            // Inverts |Z| = (w Q)^-N at each point. This holds only for the element alone, so the
            // resistance has to be subtracted first.
            out[1] = Mean(0, last, [&](std::size_t i) {
                return CheckedDivide(1.0L,
                                     p.W(i) * RealPower(p.ModulusSquared(i), 1.0L / (2 * nExp)));
            });
            out[2] = nExp;
            break;
        }
        case 3: {
            const ParallelCpe cpe = CpeOfAdmittance(p);
            out[0] = CheckedDivide(1.0L, cpe.inverseR);
            out[1] = cpe.q;
            out[2] = cpe.n;
            break;
        }
        case 4: {
            // At high frequency the capacitor bridges its parallel resistor, which leaves the
            // series resistance as the real part.
            const long double rs = p.re[p.HighestFrequency()];
            p.SubtractSeries(rs);
            out[0] = rs;
            // The point that supplied rs now has a real part of 0 and no usable 1/G. In data
            // ordered by frequency it lies at one end, which this mean leaves out.
            out[1] = Mean(1, last - 1, [&](std::size_t i) { return CheckedDivide(1.0L, p.G(i)); });
            out[2] = -Mean(0, last, [&](std::size_t i) { return CheckedDivide(p.B(i), p.W(i)); });
            break;
        }
        // Only kind 5 arrives here, since larger kinds were turned away above. The series
        // resistance is removed as for kind 4, and the rest is solved as for kind 3.
        default: {  // 5
            const long double rs = p.re[p.HighestFrequency()];
            p.SubtractSeries(rs);
            const ParallelCpe cpe = CpeOfAdmittance(p);
            out[0] = rs;
            out[1] = CheckedDivide(1.0L, cpe.inverseR);
            out[2] = cpe.q;
            out[3] = cpe.n;
        }
    }
    values = out;
    return true;
}

Tfindstartvalues& FindStartValues() {
    // Built on the first call and shared by all callers afterwards.
    static Tfindstartvalues instance;
    return instance;
}
