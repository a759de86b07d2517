#include "analysis/solarcell.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <utility>

#include "numerics/checked_exp_ln.h"
#include "numerics/k_arithm.h"
#include "parameters/g_database.h"
#include "platform/checked_math.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace {

// The maximum power point is searched on this many potentials from the first row on.
constexpr std::int32_t kPmaxGrid = 200;
constexpr long double kRsRpLimit = 1000.0L;
constexpr long double kModelFloor = 1e-18L;
// The resistive fit ends at its optimum, not where chi-square stopped falling fast.
constexpr long double kParameterProgress = 1e-10L;
// A current below this fraction of the curve's largest is beyond the digits of any curve.
constexpr long double kCurrentDigits = 1e-12L;

// Root of a decreasing function f with derivative df near x0 (scale: a first bracket width).
// Newton steps that leave the bracket fall back to bisection.
template <class F, class D>
long double SolveDecreasing(F f, D df, long double x0, long double scale, const char* what) {
    long double lo = x0 - scale;
    long double hi = x0 + scale;
    long double flo = f(lo);
    long double fhi = f(hi);
    // Forty doublings reach 1e12 times the first width; further out the terms of f cancel
    // in rounding and would show a sign change where there is none.
    for (int k = 0; k < 40 && !(flo >= 0 && fhi <= 0); ++k) {
        const long double width = hi - lo;
        if (flo < 0) lo -= width;
        if (fhi > 0) hi += width;
        flo = f(lo);
        fhi = f(hi);
    }
    if (!(flo >= 0 && fhi <= 0)) throw EMathError(what);
    long double x = x0 < lo || x0 > hi ? (lo + hi) / 2 : x0;
    for (int k = 0; k < 400; ++k) {
        const long double fx = f(x);
        if (fx == 0) return x;
        if (fx > 0)
            lo = x;
        else
            hi = x;
        const long double slope = df(x);
        long double next = slope != 0 ? x - fx / slope : lo;
        if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
        if (next == x || hi - lo <= 4 * std::numeric_limits<long double>::epsilon() *
                                        (std::fabs(lo) + std::fabs(hi)))
            return next;
        x = next;
    }
    return x;
}

}  // namespace

void FillSolarCellLine(const TZtLine& result, std::uint8_t plotMode, TZtLine& data) {
    data.Clear();
    std::int32_t potentialColumn = 0;
    std::int32_t currentColumn = 0;
    switch (plotMode) {
        case 0:
            potentialColumn = 1;
            currentColumn = 2;
            break;
        case 1:
            potentialColumn = 2;
            currentColumn = 1;
            break;
        case 2:
        case 3:
        case 7:
            potentialColumn = 3;
            currentColumn = 2;
            break;
        default:
            return;
    }
    const std::int32_t n = result.Count();
    if (n < 1) return;
    const long double sign =
        result.Get(currentColumn, 1) >= result.Get(currentColumn, n) ? 1.0L : -1.0L;
    for (std::int32_t k = 1; k <= n; ++k) {
        const long double e = result.Get(potentialColumn, k);
        const long double i = sign * result.Get(currentColumn, k);
        data.Append(e, i, e * i);
    }
}

long double SeriesParallelCurrent(long double v, long double iph, long double i0, long double b,
                                  long double rs, long double rp) {
    const long double g = rp == 0 ? 0 : CheckedDivide(1, rp);
    const auto f = [&](long double i) {
        const long double vd = v + i * rs;
        return iph - i0 * (CheckedExp(b * vd) - 1) - vd * g - i;
    };
    const auto df = [&](long double i) {
        const long double vd = v + i * rs;
        return -i0 * b * rs * CheckedExp(b * vd) - rs * g - 1;
    };
    const long double guess = iph - i0 * (CheckedExp(b * v) - 1) - v * g;
    const long double scale = std::fabs(iph) + std::fabs(guess) + 1e-12L;
    return SolveDecreasing(f, df, guess, scale,
                           "The series/parallel model has no current at a potential of the "
                           "curve: fit with the basic model");
}

SolarCellAnalysis::SolarCellAnalysis(platform::IClock& clock, platform::IMessageSink& messages)
    : clock_(clock), messages_(messages) {}

void SolarCellAnalysis::SetData(const TZtLine& result, std::uint8_t plotMode,
                                Tmethodparameter* solarSwitch) {
    switch_ = solarSwitch;
    group_ = switch_ ? switch_->ChildSet.get() : nullptr;
    if (group_) {
        group_->RebuildIndex();
        CellArea = group_->ParamByName("Area").Working.Value;
        LightIntensity = group_->ParamByName("Incident light").Working.Value;
    }
    model_.Clear();
    FillSolarCellLine(result, plotMode, data_);
    model_.EnsureCapacity(data_.Count());
    Redraw();
    ShowReport();
}

void SolarCellAnalysis::Calculate() {
    if (data_.Count() < 1) {
        messages_.ShowMessage(platform::MessageKind::Warning, kSolarCellNoDataText);
        return;
    }
    try {
        Fit();
        if (Model == SolarCellModel::SeriesParallel && parameters_[5] == 0)
            messages_.ShowMessage(platform::MessageKind::Warning, kSolarCellRpNotDeterminedText);
        if (Model == SolarCellModel::Direct)
            DirectEvaluation();
        else
            ModelEvaluation();
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error, error.what());
    }
}

void SolarCellAnalysis::Fit() {
    const std::int32_t n = data_.Count();
    const auto e = [&](std::int32_t k) { return data_.Get(1, k); };
    const auto current = [&](std::int32_t k) { return data_.Get(2, k); };

    std::int32_t k0 = 1;
    long double smallest = 1e20L;
    for (std::int32_t k = 1; k <= n; ++k) {
        if (std::fabs(e(k)) < smallest) {
            smallest = std::fabs(e(k));
            k0 = k;
        }
    }
    TLMVector p = parameters_;
    p[1] = current(k0);
    // The diode's start values from the five rows before the last; short curves read rows
    // below 1 as 1e-12.
    std::vector<long double> x(5), y(5);
    for (std::int32_t j = 1; j <= 5; ++j) {
        x[j - 1] = e(n - j);
        // From about 0.3 A on, the 1e-20 is below the current's last bit: a row reading the
        // photocurrent itself then gives the 1e-20 the term stands for, not ln 0.
        long double distance = std::fabs(current(n - j) + 1e-20L - p[1]);
        if (distance == 0) distance = 1e-20L;
        y[j - 1] = CheckedLn(distance);
    }
    const LineCoefficients start = LinearRegression(5, x, y);
    p[3] = start.slope;
    p[2] = CheckedExp(start.intercept);
    fitter_.NoProgressLimit = 25;
    if (Model == SolarCellModel::Direct) {
        parameters_ = p;
        return;
    }

    TZtLine& model = model_;
    model.EnsureCapacity(n);
    const TLMModelProc basic = [&](std::uint16_t point, const TLMVector& a, TLMVector& dyda,
                                   long double& dy, long double& sig) {
        const long double v = e(point);
        const long double ex = CheckedExp(a[3] * v);
        long double imod = CheckedValue(a[1] - (ex - 1) * a[2]);
        dyda[1] = 1;
        dyda[2] = 1 - ex;
        dyda[3] = CheckedValue(-a[2] * v * ex);
        if (std::fabs(imod) < kModelFloor) imod = kModelFloor;
        sig = 1;
        dy = current(point) - imod;
        model.Put(1, point, v);
        model.Put(2, point, imod);
        model.Put(3, point, imod * v);
        if (point == 1) {
            Redraw();
            clock_.ProcessMessages();
        }
    };
    fitter_.Run(3, n, basic, p, 0);
    if (Model == SolarCellModel::SeriesParallel) {
        // Start values from how far the slopes of the basic model miss those of the data:
        // at the smallest current for Rs, at the smallest potential for Rp.
        std::int32_t kI = 1;
        long double smallestI = std::fabs(current(1));
        std::int32_t kE = 1;
        long double smallestE = std::fabs(e(1));
        for (std::int32_t k = 1; k <= n; ++k) {
            if (std::fabs(current(k)) < smallestI) {
                smallestI = std::fabs(current(k));
                kI = k;
            }
            if (std::fabs(e(k)) < smallestE) {
                smallestE = std::fabs(e(k));
                kE = k;
            }
        }
        long double sd = SlopeAtPoint(data_, kI);
        long double sm = SlopeAtPoint(model_, kI);
        p[4] = std::fabs(CheckedDivide(-1, sd) - CheckedDivide(-1, sm));
        if (p[4] > kRsRpLimit) p[4] = kRsRpLimit;
        sd = SlopeAtPoint(data_, kE);
        sm = SlopeAtPoint(model_, kE);
        p[5] = std::fabs(CheckedDivide(1, sm - sd));
        if (p[5] > kRsRpLimit) p[5] = kRsRpLimit;
        seriesParallelStart_ = p;

        // The fit carries ln I0 and the shunt's conductance 1/Rp: I0 spans decades, and the
        // model is linear in 1/Rp, which stays 0 for a cell without a shunt, where Rp itself
        // runs off without end.
        TLMVector q = p;
        q[2] = CheckedLn(std::fabs(p[2]));
        q[5] = CheckedDivide(1, p[5]);
        const TLMModelProc seriesParallel = [&](std::uint16_t point, const TLMVector& a,
                                                TLMVector& dyda, long double& dy,
                                                long double& sig) {
            const long double v = e(point);
            const long double i = current(point);
            const long double i0 = CheckedExp(a[2]);
            const long double vd = v + i * a[4];
            const long double ex = CheckedExp(a[3] * vd);
            long double imod = CheckedValue(a[1] - (ex - 1) * i0 - vd * a[5]);
            dyda[1] = 1;
            dyda[2] = CheckedValue((1 - ex) * i0);
            dyda[3] = CheckedValue(-i0 * vd * ex);
            dyda[4] = CheckedValue(-i0 * a[3] * i * ex - i * a[5]);
            dyda[5] = -vd;
            if (std::fabs(imod) < kModelFloor) imod = kModelFloor;
            sig = 1;
            dy = i - imod;
            model.Put(1, point, v);
            model.Put(2, point, imod);
            model.Put(3, point, imod * v);
        };
        fitter_.ParameterProgress = kParameterProgress;
        fitter_.Run(5, n, seriesParallel, q, 0);
        fitter_.ParameterProgress = 0;
        p[1] = q[1];
        p[2] = CheckedExp(q[2]);
        p[3] = q[3];
        p[4] = q[4];
        p[5] = ShuntDetermined(q, n) ? CheckedDivide(1, q[5]) : 0;
    } else {
        // A basic fit describes the cell without resistances.
        p[4] = 0;
        p[5] = 0;
    }
    parameters_ = p;
    Redraw();
}

// Whether the fitted shunt conductance q[5] is told apart from none: its current at the
// largest junction potential of the curve exceeds twice its standard error (the formal error
// scaled by the scatter of the residuals) and the rounding of the currents.
bool SolarCellAnalysis::ShuntDetermined(const TLMVector& q, std::int32_t n) {
    if (!(q[5] > 0)) return false;
    TLMVector errors{};
    fitter_.Finish(errors);
    long double chisq = 0;
    long double largestCurrent = 0;
    long double largestPotential = 0;
    const long double i0 = CheckedExp(q[2]);
    for (std::int32_t k = 1; k <= n; ++k) {
        const long double i = data_.Get(2, k);
        const long double vd = data_.Get(1, k) + i * q[4];
        const long double residual = i - (q[1] - (CheckedExp(q[3] * vd) - 1) * i0 - vd * q[5]);
        chisq += residual * residual;
        largestCurrent = std::max(largestCurrent, std::fabs(i));
        largestPotential = std::max(largestPotential, std::fabs(vd));
    }
    const long double scatter = n > 5 ? std::sqrt(chisq / (n - 5)) : 0;
    const long double shuntCurrent = q[5] * largestPotential;
    return shuntCurrent > 2 * errors[5] * scatter * largestPotential &&
           shuntCurrent > kCurrentDigits * largestCurrent;
}

void SolarCellAnalysis::ModelEvaluation() {
    const long double iph = parameters_[1];
    const long double i0 = parameters_[2];
    const long double b = parameters_[3];
    const long double rs = parameters_[4];
    const long double rp = parameters_[5];
    const bool resistances = Model == SolarCellModel::SeriesParallel;
    const auto power = [&](long double v) {
        const long double i = resistances ? SeriesParallelCurrent(v, iph, i0, b, rs, rp)
                                          : iph - (CheckedExp(b * v) - 1) * i0;
        return CheckedValue(i * v);
    };
    const std::int32_t n = data_.Count();
    const long double first = data_.Get(1, 1);
    const long double step = (data_.Get(1, n) - first) / kPmaxGrid;
    long double ePmax = first;
    long double pmax = power(first);
    for (std::int32_t k = 2; k <= kPmaxGrid; ++k) {
        const long double v = first + (k - 1) * step;
        const long double p = power(v);
        if (p > pmax) {
            pmax = p;
            ePmax = v;
        }
    }
    long double eoc = 0;
    if (resistances) {
        const long double g = rp == 0 ? 0 : CheckedDivide(1, rp);
        const auto f = [&](long double v) { return iph - i0 * (CheckedExp(b * v) - 1) - v * g; };
        const auto df = [&](long double v) { return -i0 * b * CheckedExp(b * v) - g; };
        const long double basicEoc = CheckedDivide(CheckedLn(std::fabs(iph / i0 + 1)), b);
        eoc = SolveDecreasing(f, df, basicEoc, std::fabs(basicEoc) + 1e-3L,
                              "The series/parallel model has no open-circuit potential: fit "
                              "with the basic model");
    } else {
        eoc = CheckedDivide(CheckedLn(std::fabs(CheckedDivide(iph, i0) + 1)), b);
    }
    StoreFigures({iph, eoc, ePmax, pmax}, true);
}

void SolarCellAnalysis::DirectEvaluation() {
    const std::int32_t n = data_.Count();
    const auto e = [&](std::int32_t k) { return data_.Get(1, k); };
    const auto current = [&](std::int32_t k) { return data_.Get(2, k); };
    std::int32_t kI = 1;
    std::int32_t kE = 1;
    for (std::int32_t k = 2; k <= n; ++k) {
        if (std::fabs(current(k)) < std::fabs(current(kI))) kI = k;
        if (std::fabs(e(k)) < std::fabs(e(kE))) kE = k;
    }
    const long double eoc = e(kI);
    const long double isc = current(kE);
    // The cell delivers power only where E I has the sign of Eoc Isc. Beyond the open-circuit
    // potential, or under reverse bias, it takes power, and a sweep that runs past Eoc takes
    // more there than the cell ever delivers: that is no maximum power point.
    const long double delivering = eoc * isc;
    long double pmax = 0;
    long double ePmax = e(1);
    bool found = false;
    for (std::int32_t k = 1; k <= n; ++k) {
        const long double power = e(k) * current(k);
        if (delivering != 0 && power * delivering <= 0) continue;
        if (!found || std::fabs(power) > pmax) {
            pmax = std::fabs(power);
            ePmax = e(k);
            found = true;
        }
    }
    // The diode parameters and resistances of an earlier model calculation stay.
    StoreFigures({isc, eoc, ePmax, pmax}, false);
}

void SolarCellAnalysis::StoreFigures(const CellFigures& figures, bool withDiode) {
    const long double ff = CheckedDivide(figures.pmax, figures.eoc * figures.isc);
    const long double area = CellArea;
    const long double ce = CheckedDivide(figures.pmax, area * LightIntensity);
    const long double jsc = CheckedDivide(figures.isc, area);
    Store({{"Area", area},
           {"Incident light", LightIntensity},
           {"Eoc", figures.eoc},
           {"Isc", figures.isc},
           {"Jsc", jsc},
           {"FF", ff},
           {"CE", ce},
           {"E(Pmax)", figures.ePmax},
           {"Pmax", figures.pmax}});
    if (withDiode)
        Store({{"AA", parameters_[2]},
               {"BB", parameters_[3]},
               {"Rs", parameters_[4]},
               {"Rp", parameters_[5]}});
    if (switch_) switch_->Working.Flag = true;
    ShowReport();
}

void SolarCellAnalysis::ShowReport() {
    report_.clear();
    if (!group_) return;
    std::vector<const char*> keys = {"Isc", "Jsc", "Eoc", "E(Pmax)", "Pmax"};
    if (Model != SolarCellModel::Direct) {
        keys.push_back("AA");
        keys.push_back("BB");
    }
    keys.push_back("FF");
    keys.push_back("CE");
    if (Model == SolarCellModel::SeriesParallel) {
        keys.push_back("Rs");
        keys.push_back("Rp");
    }
    // Until a calculation the group holds its defaults, which are no figures of this cell.
    const bool calculated = switch_->Working.Flag;
    for (const char* key : keys) {
        const Tmethodparameter& parameter = group_->ParamByName(key);
        report_.push_back(calculated ? std::string(key) + " = " + parameter.GetDisplayText() +
                                           parameter.UnitText()
                                     : std::string(key) + " =");
    }
}

void SolarCellAnalysis::Store(std::initializer_list<std::pair<const char*, long double>> figures) {
    if (!group_) return;
    for (const auto& [key, value] : figures)
        group_->ParamByName(key).Working.Value = static_cast<double>(value);
}

void SolarCellAnalysis::Redraw() {
    if (OnRedraw) OnRedraw();
}
