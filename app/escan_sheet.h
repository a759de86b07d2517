#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TkxResultlist;
class TZtContainer;

// The "E scan" sheet's rules: an E-scan's results (one per DC potential, one impedance point
// per frequency: column 1 Z' in ohm, 2 Z'' in ohm, 3 the frequency in Hz) regrouped into one
// curve per frequency of a derived value against the potential, the texts of its boxes and the
// Mott-Schottky straight-line table. GUI thread only.

enum class EscanPlot : std::int32_t {
    Cs = 0,            // "Cs vs E"
    Z1 = 1,            // "Z1 vs E"
    Z2 = 2,            // "Z2 vs E"
    Y1 = 3,            // "Y1 vs E"
    Y2 = 4,            // "Y2 vs E"
    MottSchottky = 5,  // 1/Cs^2
};

inline constexpr std::array<const char*, 6> kEscanPlotNames = {
    "Cs vs E", "Z1 vs E", "Z2 vs E", "Y1 vs E", "Y2 vs E", "Mott-Schottky"};

struct EscanAxisText {
    const char* title;
    const char* unit;
};
EscanAxisText EscanYAxis(EscanPlot plot);

// The plotted value of one impedance point at frequency f (Hz).
long double EscanValue(EscanPlot plot, long double zReal, long double zImag, long double f);

// A frequency by its magnitude, without unit: "100.0" for 100, "0.1000" for 0.1.
std::string EscanFrequencyText(long double f);
// A potential box entry: "0.200 V".
std::string EscanPotentialText(long double e);

// Fills `escandata` (emptied first) from results first..last (1-based, exchanged when
// first > last; limited to the list): curve p gets, per result that has a point p, the row
// (DC potential, value, f). A short result adds no rows, so no curve holds rows of zeros.
void BuildEscanCurves(TkxResultlist& results, EscanPlot plot, std::int32_t first, std::int32_t last,
                      TZtContainer& escandata);

// One "<frequency> Hz" entry per curve, from its row 1.
std::vector<std::string> EscanFrequencyEntries(TZtContainer& escandata);
// A potential the "from" and "to" boxes offer, with the result (1-based) it stands for.
struct EscanPotentialEntry {
    std::string text;
    std::int32_t result = 0;
    bool operator==(const EscanPotentialEntry&) const = default;
};
// One entry per result that has a point, in the list's order: the rows of curve 1.
std::vector<EscanPotentialEntry> EscanPotentialEntries(TkxResultlist& results);

using MottSchottkyRow = std::array<std::string, 3>;
inline constexpr std::array<const char*, 3> kMottSchottkyHeader = {
    "Frequency /Hz", "Slope  /(F^-2V^-1)", "Intercept /V"};

// The table's rows below its header, one per curve: the rows of shown curves are replaced by
// the frequency, the slope of the least-squares line through the curve and the potential where
// that line crosses zero; the rows of hidden curves keep their text (new rows are empty).
void UpdateMottSchottkyRows(TZtContainer& escandata, std::vector<MottSchottkyRow>& rows);
