/*
 * Regroups the results of an E-scan into one curve per frequency, each row holding the DC
 * potential, a value derived from the impedance and the frequency. BuildEscanCurves fills the
 * container through EscanValue; EscanFrequencyEntries and UpdateMottSchottkyRows read the
 * frequency back from column 3 of those rows. The fitted slopes and intercepts have the meaning
 * the table header gives them when the curves were built for the Mott-Schottky plot.
 */
#include "app/escan_sheet.h"

#include <algorithm>
#include <numbers>

#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "numerics/k_arithm.h"
#include "platform/number_text.h"

namespace {

// Indexed by the value of EscanPlot, so the order must follow the enum; at() in EscanYAxis throws
// for a value past the last entry.
constexpr std::array<EscanAxisText, 6> kYAxes = {
    {{"Cs", "F"}, {"Z1", "Ohm"}, {"Z2", "Ohm"}, {"Y1", "S"}, {"Y2", "S"}, {"1/Cs^2", "F^-2"}}};

std::vector<long double> Column(const TZtLine& line, std::int32_t column) {
    std::vector<long double> values;
    values.reserve(static_cast<std::size_t>(line.Count()));
    for (std::int32_t row = 1; row <= line.Count(); ++row) values.push_back(line.Get(column, row));
    return values;
}

}  // namespace

EscanAxisText EscanYAxis(EscanPlot plot) { return kYAxes.at(static_cast<std::size_t>(plot)); }

long double EscanValue(EscanPlot plot, long double zReal, long double zImag, long double f) {
    const long double w = 2 * std::numbers::pi_v<long double> * f;
    switch (plot) {
        case EscanPlot::Cs:
            // The capacitive part has a negative Z'', so the series capacitance comes out positive.
            return -1 / (w * zImag);
        case EscanPlot::Z1:
            return zReal;
        case EscanPlot::Z2:
            return zImag;
        case EscanPlot::Y1:
            return zReal / (zReal * zReal + zImag * zImag);
        case EscanPlot::Y2:
            return zImag / (zReal * zReal + zImag * zImag);
        case EscanPlot::MottSchottky:
            // With Cs = -1/(w Z''), 1/Cs^2 is (w Z'')^2 and needs no division: w = 2 and Z'' = -50
            // give Cs = 0.01 and here 10000.
            return (w * zImag) * (w * zImag);
    }
    return 0;
}

std::string EscanFrequencyText(long double f) {
    // The limits belong to the finer pattern below them: 50 gives "50.0" and exactly 1 gives
    // "1.000".
    const char* pattern = f > 100   ? "0."
                          : f > 10  ? "0.0"
                          : f > 1   ? "0.00"
                          : f > 0.1 ? "0.000"
                                    : "0.0000#";
    return platform::FormatFloat(pattern, f);
}

std::string EscanPotentialText(long double e) { return platform::FormatFloat("0.000", e) + " V"; }

void BuildEscanCurves(TkxResultlist& results, EscanPlot plot, std::int32_t first, std::int32_t last,
                      TZtContainer& escandata) {
    // The exchange must come before the limits: with 5 results, 9..2 becomes 2..9 and then 2..5.
    // Limited first, it would end as 2..9 and read past the list.
    if (first > last) std::swap(first, last);
    first = std::max(first, 1);
    last = std::min(last, results.Count());
    escandata.Clear();
    for (std::int32_t r = first; r <= last; ++r) {
        TD_result& result = results.GetResult(r);
        const long double potential = result.SummaryValues[1];
        for (std::int32_t p = 1; p <= result.Count(); ++p) {
            const long double f = result.Get(3, p);
            escandata.GetLine(p)->Append(
                potential, EscanValue(plot, result.Get(1, p), result.Get(2, p), f), f);
        }
    }
}

std::vector<std::string> EscanFrequencyEntries(TZtContainer& escandata) {
    std::vector<std::string> entries;
    for (std::int32_t p = 1; p <= escandata.LineCount(); ++p)
        entries.push_back(EscanFrequencyText(escandata.GetLine(p)->Get(3, 1)) + " Hz");
    return entries;
}

std::vector<EscanPotentialEntry> EscanPotentialEntries(TkxResultlist& results) {
    std::vector<EscanPotentialEntry> entries;
    for (std::int32_t r = 1; r <= results.Count(); ++r) {
        TD_result& result = results.GetResult(r);
        // Results without points get no entry, so a position in the box can differ from the result
        // number; r is stored for that reason.
        if (result.Count() >= 1)
            entries.push_back({EscanPotentialText(result.SummaryValues[1]), r});
    }
    return entries;
}

void UpdateMottSchottkyRows(TZtContainer& escandata, std::vector<MottSchottkyRow>& rows) {
    // Resizing keeps the texts of the remaining rows, which the curves skipped below rely on.
    rows.resize(static_cast<std::size_t>(escandata.LineCount()));
    for (std::int32_t k = 1; k <= escandata.LineCount(); ++k) {
        const TZtLine& line = *escandata.GetLine(k);
        if (!line.Visible || line.Count() < 1) continue;
        const std::vector<long double> x = Column(line, 1);
        const std::vector<long double> y = Column(line, 2);
        const LineCoefficients fit = LinearRegression(line.Count(), x, y);
        // The line is zero at -intercept / slope: slope 2 and intercept -1 give "0.500".
        rows[static_cast<std::size_t>(k - 1)] = {
            EscanFrequencyText(line.Get(3, 1)), platform::FormatFloat("0.000E+00", fit.slope),
            platform::FormatFloat("0.000", -fit.intercept / fit.slope)};
    }
}
