/*
 * Derives corrosion potential, current, resistance and rate from a polarisation curve in three
 * ways: a line around zero current, two logarithmic branch lines, or a fitted two-exponential
 * model. StartAnalysis sets the mode, then either places markers itself or waits for
 * GraphPointPicked to collect them; both routes end in Analyse. The markers hold the row numbers
 * that bound the fits, and must be in ascending row order by then. Results go to the table as text
 * and, while the parameter set's results switch is on, to that set. SetData has to come first,
 * since it supplies the curve, the constants and the set.
 */
#include "analysis/corrosion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "numerics/checked_exp_ln.h"
#include "numerics/k_arithm.h"
#include "parameters/g_database.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

// ASTM G102 constant for Icorr in A, EW in g, d in g/cm^3, A in cm^2 and the rate in mm/y.
constexpr long double kRateConstant = 3272.0L;
// The figure is millimetres per mil, so a rate in mm is divided by it to give mils.
constexpr long double kMilsPerMm = 0.0254L;
// The fitted lines reach 25 mV beyond their data rows.
constexpr long double kLineOverhang = 0.025L;

// Indexed by table column - 1 and table row - 1. A null marks a figure the slope analysis does not
// store, so readers must test for it.
constexpr const char* kResultKeys[3][7] = {
    {"Slope_Ecorr", nullptr, nullptr, "Slope_Rp", nullptr, nullptr, nullptr},
    {"Tafel_Ecorr", "Tafel_Icorr", "Tafel_Idcorr", "Tafel_Rp", "Tafel_ba", "Tafel_bc",
     "Tafel_crate"},
    {"Model_Ecorr", "Model_Icorr", "Model_Idcorr", "Model_Rp", "Model_ba", "Model_bc",
     "Model_crate"},
};

// Table text of row 1..7: Ecorr with 4 decimals, the Tafel slopes with 3, the rest with 4
// significant digits.
std::string FormatResult(std::int32_t row, long double value) {
    if (row == 1) return platform::FormatFloat("0.0000", value);
    if (row == 5 || row == 6) return platform::FormatFloat("0.000", value);
    return platform::FloatToStrF(value, platform::FloatFormat::General, 4, 2);
}

std::string ResultPath(const char* key) { return std::string("Corrosion results.") + key; }

std::string FormatPotential(long double e) { return platform::FormatFloat("0.000", e); }

// The seven figures of a column: Ecorr, Icorr, Icorr / A, Rp, ba, bc, rate.
using Figures = std::array<long double, 7>;

}  // namespace

long double CorrosionRate(long double icorr, const CorrosionConstants& constants, bool inches) {
    const long double rate = CheckedDivide(kRateConstant * icorr * constants.equivalentWeight,
                                           constants.density * constants.area);
    return inches ? rate / kMilsPerMm : rate;
}

// Row 0 and column 0 of the table hold the captions; results occupy rows 1 to 7 of columns 1 to 3.
CorrosionAnalysis::CorrosionAnalysis(platform::IMessageSink& messages)
    : messages_(messages), table_{} {
    table_[0] = {"", "Pol. Res.", "Tafel data", "Model data"};
    const char* labels[] = {"E. corr  V", "i cor.  A", "I cor. A/cm^2", "Rp  Ohm",
                            "ba  V/dec",  "bc  V/dec", "C. Rate mm/y"};
    for (std::int32_t row = 1; row <= 7; ++row) table_[row][0] = labels[row - 1];
}

void CorrosionAnalysis::SetData(const TZtLine& curve, Tmethodparameter* corrosionSwitch,
                                Tmethodparameters* methodSet) {
    // Assigned before anything else because AnalysisSet finds its set through this switch.
    corrosionSwitch_ = corrosionSwitch;
    if (Tmethodparameters* set = AnalysisSet()) set->RebuildIndex();
    data_.Assign(curve);
    ClearMarkers();
    if (Tmethodparameters* set = AnalysisSet()) {
        Constants.area = set->ParamByName("Area").Working.Value;
        Constants.equivalentWeight = set->ParamByName("Equivalent weight").Working.Value;
        Constants.density = set->ParamByName("Density").Working.Value;
    }
    ShowResults();
    markersPlaced_ = 0;
    // The slopes ba and bc come only from the method's data options; without those they keep their
    // previous values.
    if (methodSet && methodSet->Exists("Data Options")) {
        Constants.ba = methodSet->ParamByName("Data Options.Ba").Working.Value;
        Constants.bc = methodSet->ParamByName("Data Options.Bc").Working.Value;
    }
}

// Replaces the three cell constants but not ba and bc. Figures already in the table stay as they
// are; the new constants take effect, and reach the analysis set, with the next analysis.
void CorrosionAnalysis::CopyValuesFromDataOptions(Tmethodparameters& methodSet) {
    if (!methodSet.Exists("Data Options")) return;
    Constants.area = methodSet.ParamByName("Data Options.Area").Working.Value;
    Constants.density = methodSet.ParamByName("Data Options.Density").Working.Value;
    Constants.equivalentWeight =
        methodSet.ParamByName("Data Options.Equivalent Weight").Working.Value;
}

// The inches argument counts only on the automatic route. With manual markers the analysis runs
// later, with the unit given to GraphPointPicked.
void CorrosionAnalysis::StartAnalysis(CorrosionMode mode, bool automatic, bool inches) {
    mode_ = mode;
    markersRequired_ = mode == CorrosionMode::Tafel ? 4 : 2;
    // Copied once at the start, so changing the check while markers are being picked does not
    // alter the analysis under way.
    if (mode == CorrosionMode::Model) logarithmicFit_ = LogarithmicFitChecked;
    if (!automatic) {
        if (mode == CorrosionMode::Slope)
            status_ = "Click on graph to define 2 potentials around zero current";
        else if (mode == CorrosionMode::Tafel)
            status_ = "Click on graph to define 4 potentials that define both Tafel branches";
    }
    ClearMarkers();
    if (!automatic) {
        awaitingMarkers_ = true;
        return;
    }
    // A curve of fewer than two rows has no scan direction to place markers by.
    if (data_.Count() < 2) {
        messages_.ShowMessage(platform::MessageKind::Error, kCorrosionFailureText);
        return;
    }
    PlaceMarkersAutomatically();
    Analyse(inches);
}

// The direction is judged from the first two rows alone; equal potentials count as falling.
bool CorrosionAnalysis::ScanRises() const { return data_.Count() >= 2 && E(2) > E(1); }

// Returns the first row, from row 2 on, whose current has the sign expected after the crossing:
// positive on a rising scan, negative on a falling one. Without such a row the last one is
// returned, so the result does not prove that a crossing exists.
std::int32_t CorrosionAnalysis::ZeroCrossing() const {
    const std::int32_t n = data_.Count();
    const bool rises = ScanRises();
    std::int32_t i = 1;
    do {
        ++i;
    } while (!(i >= n || (rises ? I(i) > 0 : I(i) < 0)));
    return i;
}

// Markers are placed relative to the crossing row i, with integer division. For 100 rows and i =
// 40, Slope takes rows 32 and 48, Tafel 10, 26, 60 and 85, and Model 10 and 85. Slope falls back
// to the first or last row when 8 rows do not fit on a side.
void CorrosionAnalysis::PlaceMarkersAutomatically() {
    const std::int32_t n = data_.Count();
    const std::int32_t i = ZeroCrossing();
    std::vector<std::int32_t> rows;
    switch (mode_) {
        case CorrosionMode::Slope:
            rows = {i > 8 ? i - 8 : 1, n - 8 > i ? i + 8 : n};
            break;
        case CorrosionMode::Tafel:
            rows = {i / 4, (2 * i) / 3, i + (n - i) / 3, i + (3 * (n - i)) / 4};
            break;
        case CorrosionMode::Model:
            rows = {i / 4, i + (3 * (n - i)) / 4};
            break;
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SetMarker(static_cast<std::int32_t>(k) + 1, rows[k]);
        ShowMarker(static_cast<std::int32_t>(k) + 1);
    }
    // No sorting is needed on this route: the rows above are already listed in ascending order.
    markersPlaced_ = markersRequired_;
}

// Ignored unless a manual analysis is waiting. The click's potential is read from the axis that
// carries it, and its current is not used: the marker takes the measured row's own values.
void CorrosionAnalysis::GraphPointPicked(long double x, long double y, bool eVersusI, bool inches) {
    if (!awaitingMarkers_) return;
    const long double p = eVersusI ? y : x;
    const bool rises = ScanRises();
    std::int32_t row = 0;
    for (std::int32_t r = 1; r <= data_.Count(); ++r) {
        // Takes the first row strictly beyond the click in scan direction: with rows at 0.00, 0.01
        // and 0.02 V, a click at 0.014 V selects row 3. A click beyond the whole curve finds no
        // row and is dropped.
        if (rises ? E(r) > p : E(r) < p) {
            row = r;
            break;
        }
    }
    if (row == 0) return;
    markersPlaced_ = markersPlaced_ < markersRequired_ ? markersPlaced_ + 1 : 1;
    SetMarker(markersPlaced_, row);
    ShowMarker(markersPlaced_);
    // Sorting must precede Analyse, because FitLineSegment rejects a range whose last row lies
    // before its first.
    SortMarkers();
    Redraw();
    if (markersPlaced_ == markersRequired_) Analyse(inches);
}

// Fitted lines go together with the markers, since they were computed from them.
void CorrosionAnalysis::ClearMarkers() {
    markers_.Clear();
    fittedLines_.Clear();
    markerTexts_ = {};
    Redraw();
    markersPlaced_ = 0;
}

// A marker is a line with a single row: potential, current and, in the third column, the curve row
// it came from. MarkerRow reads that number back, so the three must be written together.
void CorrosionAnalysis::SetMarker(std::int32_t k, std::int32_t row) {
    TZtLine& marker = *markers_.GetLine(k);
    marker.Clear();
    marker.Append(E(row), I(row), static_cast<long double>(row));
}

// Exchanges all three columns, so the row number moves along with its point.
void CorrosionAnalysis::SwapMarkers(std::int32_t a, std::int32_t b) {
    TZtLine& first = *markers_.GetLine(a);
    TZtLine& second = *markers_.GetLine(b);
    for (std::int32_t c = 1; c <= 3; ++c) {
        const long double v = first.Get(c, 1);
        first.Put(c, 1, second.Get(c, 1));
        second.Put(c, 1, v);
    }
}

std::int32_t CorrosionAnalysis::MarkerRow(std::int32_t k) const {
    return static_cast<std::int32_t>(platform::Round(markers_.Items(k)->Get(3, 1)));
}

// The earlier markers are already in order, so one pass down from the newest is enough. Rows 10,
// 60, 85 followed by 26 swap twice and become 10, 26, 60, 85. Equal rows are left in place.
void CorrosionAnalysis::SortMarkers() {
    // One insertion step per placed marker keeps the set ordered as clicks arrive.
    for (std::int32_t k = markersPlaced_; k >= 2; --k) {
        if (markersPlaced_ < 2) break;
        if (MarkerRow(k) < MarkerRow(k - 1)) SwapMarkers(k, k - 1);
    }
    if (markersRequired_ == 2) {
        if (markersPlaced_ == 2) {
            ShowMarker(1);
            ShowMarker(2);
        }
        return;
    }
    // An insertion can shift several markers, so the texts of all those placed are rewritten.
    for (std::int32_t k = 1; k <= markersPlaced_; ++k) ShowMarker(k);
}

void CorrosionAnalysis::ShowMarker(std::int32_t k) {
    // With two markers they are Ea1 and Ec2; with four Ea1, Ea2, Ec1, Ec2.
    const std::size_t edit = markersRequired_ == 2 ? (k == 1 ? 0 : 3) : std::size_t(k - 1);
    markerTexts_[edit] = FormatPotential(markers_.GetItem(k)->Get(1, 1));
}

// Regresses current on potential over rows first to last, both included. In Tafel mode log10 of
// the absolute current is used instead, so that slope is in decades per volt and the line drawn
// here is in logarithmic units until AnalyseTafel replaces it.
void CorrosionAnalysis::FitLineSegment(std::int32_t line, std::int32_t first, std::int32_t last,
                                       long double& intercept, long double& slope) {
    const std::int32_t m = last - first + 1;
    if (m < 1)
        throw platform::RangeError("corrosion line segment: last row " + platform::IntToStr(last) +
                                   " lies before first row " + platform::IntToStr(first));
    std::vector<long double> x(static_cast<std::size_t>(m));
    std::vector<long double> y(x.size());
    for (std::int32_t r = first; r <= last; ++r) {
        const std::size_t p = static_cast<std::size_t>(r - first);
        x[p] = E(r);
        y[p] = mode_ == CorrosionMode::Tafel ? CheckedLog10(std::fabs(I(r))) : I(r);
    }
    const LineCoefficients fit = LinearRegression(m, x, y);
    slope = fit.slope;
    intercept = fit.intercept;
    TZtLine& drawn = *fittedLines_.GetLine(line);
    drawn.Clear();
    const long double x1 = x.front() - kLineOverhang;
    const long double x2 = x.back() + kLineOverhang;
    drawn.Append(x1, slope * x1 + intercept, 0.0L);
    drawn.Append(x2, slope * x2 + intercept, 0.0L);
}

// Fits I = a1 exp(a3 E) - a2 exp(-a4 E) to the rows between the markers. Start values come from a
// few points of the curve, then the fitter refines them. On return a holds the four coefficients
// themselves, not the roots the fitter works with.
void CorrosionAnalysis::ModelFit(std::int32_t first, std::int32_t last, TLMVector& a) {
    fittedLines_.Clear();
    // The start values and the model read the range in ascending potential: on a falling scan
    // the curve is read from its end, so the crossing search below finds the anodic side.
    const std::int32_t count = data_.Count();
    const bool reversed = !ScanRises();
    const auto row = [&](std::int32_t r) { return reversed ? count + 1 - r : r; };
    const auto e = [&](std::int32_t r) { return E(row(r)); };
    const auto i = [&](std::int32_t r) { return I(row(r)); };
    // Mirrors the range and swaps its ends: for 100 rows, 10 to 85 becomes 16 to 91. From here on
    // first, last and j are mirrored numbers, valid only through e() and i().
    if (reversed) {
        const std::int32_t f = count + 1 - last;
        last = count + 1 - first;
        first = f;
    }
    const std::int32_t n = last - first + 1;

    std::int32_t j = 1;
    do {
        ++j;
    } while (!(j >= last || i(j) > 0));
    // Each branch is sampled at its outer end and halfway to the crossing: first 10, crossing 40
    // and last 85 give rows 10 and 25, then 62 and 85.
    const std::int32_t r1 = first;
    const std::int32_t m1 = first + (j - first) / 2;
    const std::int32_t m2 = j + (last - j) / 2;
    const std::int32_t r2 = last;

    // Estimates an exponent as |ln(ratio)| / dE: a tenfold current change over 0.1 V gives about
    // 23 per volt. Points 20 mV apart or less are too close for that and get 10; the result is
    // capped at 99.
    const auto exponent = [](long double ratio, long double dE) {
        const long double coefficient =
            dE > 0.02L ? CheckedDivide(std::fabs(CheckedLn(std::fabs(ratio))), dE) : 10.0L;
        return coefficient > 99.0L ? 99.0L : coefficient;
    };
    long double a4 = exponent(CheckedDivide(i(r1), i(m1)), e(m1) - e(r1));
    // The prefactor is chosen so that the cathodic term alone reproduces the current at r1; a1
    // below does the same for the anodic term at r2.
    long double a2 = std::fabs(i(r1) * CheckedExp(a4 * e(r1)));
    long double a3 = exponent(CheckedDivide(i(m2), i(r2)), e(r2) - e(m2));
    long double a1 = std::fabs(i(r2) * CheckedExp(-a3 * e(r2)));
    // The exponentials are matched where the current crosses zero between rows j - 1 and j,
    // not at the sample j: a model whose zero sits on a sample makes that sample's logarithmic
    // residual infinite, and the logarithmic fit cannot move its zero past it.
    long double crossing = e(j);
    // Linear interpolation between the two rows: -2e-6 A at -0.500 V and 6e-6 A at -0.490 V put
    // the crossing a quarter of the way, at -0.4975 V. Without a sign change here, the potential
    // of row j is kept.
    if (j > 1 && i(j - 1) < 0 && i(j) > 0)
        crossing = e(j - 1) + (e(j) - e(j - 1)) * CheckedDivide(-i(j - 1), i(j) - i(j - 1));
    // The side with more rows keeps its prefactor, and the other is recomputed so that both terms
    // are equal at the crossing, which makes the starting model's current zero there.
    if (j - first > last - j)
        a1 = a2 * CheckedExp(-(a3 + a4) * crossing);
    else
        a2 = a1 * CheckedExp((a3 + a4) * crossing);
    // The fitter varies square roots, and the model squares them again, so no coefficient can turn
    // negative whatever step is tried.
    a[1] = std::sqrt(a1);
    a[2] = std::sqrt(a2);
    a[3] = std::sqrt(a3);
    a[4] = std::sqrt(a4);

    TZtLine& model = *fittedLines_.GetLine(1);
    model.EnsureCapacity(n + 1);
    // The fitter counts points from 1, so point 1 maps to row first of the mirrored numbering.
    const std::int32_t offset = first - 1;
    const bool logarithmic = logarithmicFit_;
    // Called for one point at a time: it returns the residual dy (measured minus model) and the
    // derivatives with respect to the four roots, hence the factor 2 in each. A sig of 1 gives the
    // points equal weight.
    const TLMModelProc corrosionModel = [&](std::uint16_t point, const TLMVector& p,
                                            TLMVector& dyda, long double& dy, long double& sig) {
        const std::int32_t r = point + offset;
        const long double potential = e(r);
        const long double current = i(r);
        sig = 1.0L;
        const long double ea = CheckedExp(p[3] * p[3] * potential);
        const long double ec = CheckedExp(-p[4] * p[4] * potential);
        long double imod = CheckedValue(p[1] * p[1] * ea - p[2] * p[2] * ec);
        dyda[1] = 2.0L * p[1] * ea;
        dyda[2] = -2.0L * p[2] * ec;
        dyda[3] = CheckedValue(2.0L * p[1] * p[1] * p[3] * potential * ea);
        dyda[4] = CheckedValue(2.0L * p[2] * p[2] * p[4] * potential * ec);
        // Keeps the model current away from zero, where the logarithm and the division below have
        // no value.
        if (std::fabs(imod) < 1e-18L) imod = 1e-18L;
        if (logarithmic) {
            // The derivative of ln|f| is f'/f, which also holds for negative f, so the sign of
            // imod must be kept here.
            for (std::int32_t k = 1; k <= 4; ++k) dyda[k] = CheckedDivide(dyda[k], imod);
            dy = CheckedLn(std::fabs(current)) - CheckedLn(std::fabs(imod));
        } else {
            dy = current - imod;
        }
        // Rows are overwritten at each evaluation, so the drawn curve is that of whichever
        // evaluation came last.
        model.Put(1, point, potential);
        model.Put(2, point, imod);
    };
    fitter_.NoProgressLimit = 25;
    fitter_.Run(4, n, corrosionModel, a, 0);
    // The second run goes on from the roots the first one left in a.
    fitter_.Run(4, n, corrosionModel, a, 0);
    // Turns the roots into the coefficients that AnalyseModel expects; this must come after the
    // last run.
    for (std::int32_t k = 1; k <= 4; ++k) a[k] = a[k] * a[k];
    Redraw();
}

// Common end of both marker routes. The constants are stored before the figures are attempted, so
// they are kept even when the analysis fails.
void CorrosionAnalysis::Analyse(bool inches) {
    if (corrosionSwitch_) {
        corrosionSwitch_->Working.Flag = true;
        if (Tmethodparameters* set = AnalysisSet()) {
            // Switched on before any figure is stored, because Store writes nothing while this
            // flag is off.
            set->ParamByName("Corrosion results").Working.Flag = true;
            set->RebuildIndex();
        }
    }
    table_[7][0] = inches ? "C. Rate mpy" : "C. Rate mm/y";
    awaitingMarkers_ = false;
    StoreConstants();
    // Every figure is computed before anything is shown or stored, so a failure leaves both.
    try {
        switch (mode_) {
            case CorrosionMode::Slope:
                AnalyseSlope(inches);
                break;
            case CorrosionMode::Tafel:
                AnalyseTafel(inches);
                break;
            case CorrosionMode::Model:
                AnalyseModel(inches);
                break;
        }
    } catch (const CorrosionCurveError& error) {
        // A curve error carries a text that tells the user what to change; other exceptions get
        // the general failure text. The specific handler has to stand first.
        messages_.ShowMessage(platform::MessageKind::Error, error.what());
    } catch (const std::exception&) {
        messages_.ShowMessage(platform::MessageKind::Error, kCorrosionFailureText);
    }
}

// The line's slope is 1/Rp, and its zero gives Ecorr. The current needs ba and bc, which this
// method cannot measure and takes from Constants: 0.12 V each and Rp = 1000 Ohm give 0.0144 /
// (2.3026 * 1000 * 0.24), about 2.6e-5 A.
void CorrosionAnalysis::AnalyseSlope(bool inches) {
    long double b = 0.0L;
    long double a = 0.0L;
    FitLineSegment(1, MarkerRow(1), MarkerRow(2), b, a);
    const long double rp = CheckedDivide(1.0L, a);
    const long double ecorr = CheckedDivide(-b, a);
    const long double ba = Constants.ba;
    const long double bc = Constants.bc;
    const long double icorr = CheckedDivide(ba * bc, kLn10 * rp * (ba + bc));
    const long double idcorr = CheckedDivide(icorr, Constants.area);
    const long double rate = CorrosionRate(icorr, Constants, inches);
    const std::pair<std::int32_t, long double> shown[] = {
        {1, ecorr}, {2, icorr}, {3, idcorr}, {4, rp}, {7, rate}};
    // The rows for ba and bc are left out, since they are inputs here. All five values are shown,
    // but only Ecorr and Rp are stored.
    for (const auto& [row, value] : shown) table_[row][1] = FormatResult(row, value);
    Store("Slope_Ecorr", ecorr);
    Store("Slope_Rp", rp);
    status_ = "Slope Analysis";
}

void CorrosionAnalysis::AnalyseTafel(bool inches) {
    // Checked before the fits, so that a one-sided curve gets its own explanation and not the
    // message about badly placed markers.
    RequireZeroCrossing();
    struct Branch {
        long double intercept = 0.0L;
        long double slope = 0.0L;
        long double low = 0.0L;   // potential of its lower marker
        long double high = 0.0L;  // and of its upper one
        bool anodic = false;      // both markers on positive currents
        bool cathodic = false;    // both on negative ones
    };
    // Fits the line through markers k and k + 1 and notes on which side of zero current both lie.
    // Markers on different sides, or one on exactly zero, make the branch neither anodic nor
    // cathodic.
    const auto branch = [&](std::int32_t line, std::int32_t k) {
        Branch b;
        FitLineSegment(line, MarkerRow(k), MarkerRow(k + 1), b.intercept, b.slope);
        const TZtLine* one = markers_.GetItem(k);
        const TZtLine* other = markers_.GetItem(k + 1);
        b.low = std::min(one->Get(1, 1), other->Get(1, 1));
        b.high = std::max(one->Get(1, 1), other->Get(1, 1));
        b.anodic = one->Get(2, 1) > 0 && other->Get(2, 1) > 0;
        b.cathodic = one->Get(2, 1) < 0 && other->Get(2, 1) < 0;
        return b;
    };
    const Branch first = branch(1, 1);
    const Branch second = branch(2, 3);
    // The cathodic branch lies below the corrosion potential, where the current is negative,
    // and the anodic one above it, whatever the order in which the scan measured them.
    const bool firstIsCathodic = first.cathodic && second.anodic && first.high < second.low;
    const bool secondIsCathodic = second.cathodic && first.anodic && second.high < first.low;
    // Also reached when the branches have the right signs but their potential ranges touch or
    // overlap.
    if (!firstIsCathodic && !secondIsCathodic) throw CorrosionCurveError(kTafelBranchesText);
    const Branch& cathodicBranch = firstIsCathodic ? first : second;
    const Branch& anodicBranch = firstIsCathodic ? second : first;
    const long double a1 = cathodicBranch.slope;
    const long double b1 = cathodicBranch.intercept;
    const long double a2 = anodicBranch.slope;
    const long double b2 = anodicBranch.intercept;
    // The cathodic slope is negative, so the minus sign makes bc positive: a slope of -8 decades
    // per volt gives 0.125 V per decade.
    const long double bc = CheckedDivide(-1.0L, a1);
    const long double ba = CheckedDivide(1.0L, a2);
    // Ecorr is where the two lines meet, and Icorr the current there. With a1 = -8, b1 = -9, a2 =
    // 10 and b2 = 0, Ecorr is 9 / -18 = -0.5 V and log10 of Icorr is -5, so Icorr is 1e-5 A.
    const long double ecorr = CheckedDivide(b2 - b1, a1 - a2);
    const long double icorr = CheckedValue(std::pow(10.0L, a1 * ecorr + b1));
    const long double rp = CheckedDivide(ba * bc, (ba + bc) * kLn10 * icorr);
    const Figures figures = {ecorr, icorr, CheckedDivide(icorr, Constants.area),   rp,
                             ba,    bc,    CorrosionRate(icorr, Constants, inches)};

    // The fitted lines are drawn again in current units, from the outer markers to Ecorr.
    fittedLines_.Clear();
    long double lowest = markers_.GetItem(1)->Get(1, 1);
    long double highest = lowest;
    for (std::int32_t k = 2; k <= 4; ++k) {
        lowest = std::min(lowest, markers_.GetItem(k)->Get(1, 1));
        highest = std::max(highest, markers_.GetItem(k)->Get(1, 1));
    }
    // Two points suffice for a line that is straight in logarithmic current. Powers of ten are
    // positive, so the cathodic branch is drawn by magnitude.
    TZtLine& cathodic = *fittedLines_.GetLine(1);
    for (const long double x : {lowest - kLineOverhang, ecorr + kLineOverhang})
        cathodic.Append(x, std::pow(10.0L, a1 * x + b1), 0.0L);
    TZtLine& anodic = *fittedLines_.GetLine(2);
    for (const long double x : {highest + kLineOverhang, ecorr - kLineOverhang})
        anodic.Append(x, std::pow(10.0L, a2 * x + b2), 0.0L);
    Redraw();

    for (std::int32_t row = 1; row <= 7; ++row) {
        table_[row][2] = FormatResult(row, figures[row - 1]);
        Store(kResultKeys[1][row - 1], figures[row - 1]);
    }
    status_ = "Tafel Analysis";
}

// Examines the whole curve, not just the marked rows. A current of exactly zero counts for neither
// sign.
void CorrosionAnalysis::RequireZeroCrossing() const {
    bool negative = false;
    bool positive = false;
    for (std::int32_t row = 1; row <= data_.Count(); ++row) {
        negative = negative || I(row) < 0;
        positive = positive || I(row) > 0;
    }
    if (!negative || !positive)
        throw CorrosionCurveError(
            "The current does not change sign on this curve, so it has no corrosion potential "
            "for the Tafel lines to meet at: measure a potential range on both sides of the "
            "open-circuit potential");
}

// Reads the figures off the fitted model. Ecorr is where the two terms cancel, Icorr is the size
// of either term there, and Rp is the inverse of the curve's slope at that point. With a3 = a4 =
// 20 and Icorr = 1e-5 A, ba is about 0.115 V per decade and Rp is 1 / (40 * 1e-5) = 2500 Ohm.
void CorrosionAnalysis::AnalyseModel(bool inches) {
    TLMVector a{};
    ModelFit(MarkerRow(1), MarkerRow(2), a);
    const long double ba = CheckedDivide(kLn10, a[3]);
    const long double bc = CheckedDivide(kLn10, a[4]);
    const long double ecorr = CheckedDivide(-CheckedLn(CheckedDivide(a[1], a[2])), a[3] + a[4]);
    const long double icorr = a[1] * CheckedExp(a[3] * ecorr);
    const long double rp = CheckedDivide(
        1.0L, a[1] * a[3] * CheckedExp(a[3] * ecorr) + a[2] * a[4] * CheckedExp(-a[4] * ecorr));
    const Figures figures = {ecorr, icorr, CheckedDivide(icorr, Constants.area),   rp,
                             ba,    bc,    CorrosionRate(icorr, Constants, inches)};
    for (std::int32_t row = 1; row <= 7; ++row) {
        table_[row][3] = FormatResult(row, figures[row - 1]);
        Store(kResultKeys[2][row - 1], figures[row - 1]);
    }
    status_ = "Numerical Analysis with corrosion model";
}

// ba and bc are not written back. Without an analysis set this does nothing, and the analysis
// still runs.
void CorrosionAnalysis::StoreConstants() {
    Tmethodparameters* set = AnalysisSet();
    if (!set) return;
    set->ParamByName("Area").Working.Value = static_cast<double>(Constants.area);
    set->ParamByName("Equivalent weight").Working.Value =
        static_cast<double>(Constants.equivalentWeight);
    set->ParamByName("Density").Working.Value = static_cast<double>(Constants.density);
}

// Fills the table from stored figures. Cells without a key, and the whole table when results are
// switched off, keep their present text.
void CorrosionAnalysis::ShowResults() {
    Tmethodparameters* set = ResultSet();
    if (!set) return;
    for (std::int32_t column = 1; column <= 3; ++column) {
        for (std::int32_t row = 1; row <= 7; ++row) {
            const char* key = kResultKeys[column - 1][row - 1];
            if (key)
                table_[row][column] =
                    FormatResult(row, set->ParamByName(ResultPath(key)).Working.Value);
        }
    }
}

// Empties the table text only; captions and the figures stored in the parameter set remain.
void CorrosionAnalysis::ClearResults() {
    for (std::int32_t row = 1; row <= 7; ++row)
        for (std::int32_t column = 1; column <= 3; ++column) table_[row][column].clear();
}

// Looked up afresh on each call and null without a switch, so callers have to test the result.
Tmethodparameters* CorrosionAnalysis::AnalysisSet() const {
    return corrosionSwitch_ ? corrosionSwitch_->ChildSet.get() : nullptr;
}

// The analysis set while its "Corrosion results" switch is on; the figures are reached by
// their paths below that switch.
Tmethodparameters* CorrosionAnalysis::ResultSet() const {
    Tmethodparameters* set = AnalysisSet();
    if (!set || !set->ParamByName("Corrosion results").Working.Flag) return nullptr;
    return set;
}

// Silently does nothing when no result set is available, which lets an analysis fill the table
// without one.
void CorrosionAnalysis::Store(const char* key, long double value) {
    if (Tmethodparameters* set = ResultSet())
        set->ParamByName(ResultPath(key)).Working.Value = static_cast<double>(value);
}

void CorrosionAnalysis::Redraw() {
    if (OnRedraw) OnRedraw();
}
