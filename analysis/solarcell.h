#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "graph/z_data.h"
#include "numerics/lbm_fit.h"

class Tmethodparameter;
class Tmethodparameters;
namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The solar-cell analysis of an illuminated cell's current-potential curve: short-circuit
// current, open-circuit potential, maximum power point, fill factor and conversion efficiency,
// from the data points or from a fitted one-diode model, basic or with series and parallel
// resistance. The solar-cell window owns one instance and shows its curves and report. GUI
// thread; the basic model's fit pumps messages once per pass through the clock.

enum class SolarCellModel : std::int32_t { Basic = 0, SeriesParallel = 1, Direct = 2 };

// Fills data from the rows of a result by the main window's plot mode: potential and current
// from columns (1, 2) in mode 0, (2, 1) in mode 1, (3, 2) in modes 2, 3 and 7, no rows
// otherwise. The current is negated when the first row's current is below the last row's;
// z is the power E * I.
void FillSolarCellLine(const TZtLine& result, std::uint8_t plotMode, TZtLine& data);

// Current (A) of the series/parallel model at potential v (V): the root of
// I = iph - i0 (exp(b (v + I rs)) - 1) - (v + I rs) / rp, by Newton's method in extended
// precision with a bracketing fall-back; rp 0 stands for no parallel path. Throws EMathError
// when no root can be bracketed.
long double SeriesParallelCurrent(long double v, long double iph, long double i0, long double b,
                                  long double rs, long double rp);

inline constexpr const char* kSolarCellNoDataText =
    "The curve holds no points: there is nothing to calculate";
inline constexpr const char* kSolarCellRpNotDeterminedText =
    "The curve does not determine the parallel resistance Rp: no current through a parallel "
    "path shows in it. The figures take none, and Rp is given as 0";

class SolarCellAnalysis {
public:
    SolarCellAnalysis(platform::IClock& clock, platform::IMessageSink& messages);

    // "Cell area" (m^2) and "Light intensity" (W/m^2) as the window's edits hold them.
    long double CellArea = 1.0L;
    long double LightIntensity = 1.0L;
    SolarCellModel Model = SolarCellModel::Basic;
    // Asks the window to redraw the graph; skipped when empty.
    std::function<void()> OnRedraw;

    // Binds the curve and the result's "Solarcell" option (not owned; null for none), whose
    // child set is the "SolarCell" group of figures and whose switch is on once a calculation
    // stored them: fills the data line by plot mode, takes area and light intensity from the
    // group and writes the report, with values only while the switch is on.
    void SetData(const TZtLine& result, std::uint8_t plotMode, Tmethodparameter* solarSwitch);
    // Estimates, fits and evaluates as Model says, stores the figures in the group, switches
    // the option on and writes the report. A resistive fit whose parallel resistance the curve
    // does not determine says so and gives Rp 0, no parallel path, as the basic model does. An
    // empty curve does nothing and says so; a numeric failure shows its message and leaves the
    // group and the switch as they were.
    void Calculate();

    // Iph, I0, b (1/V), Rs, Rp (ohm; 0 for no parallel path) as elements 1..5.
    const TLMVector& Parameters() const { return parameters_; }
    // The parameters the series/parallel fit started from.
    const TLMVector& SeriesParallelStart() const { return seriesParallelStart_; }
    const TZtLine& Data() const { return data_; }
    const TZtLine& ModelLine() const { return model_; }
    const std::vector<std::string>& Report() const { return report_; }

private:
    void Fit();
    bool ShuntDetermined(const TLMVector& q, std::int32_t n);
    void ModelEvaluation();
    void DirectEvaluation();
    // What both evaluations find; current in A, potentials in V, power in W.
    struct CellFigures {
        long double isc;
        long double eoc;
        long double ePmax;
        long double pmax;
    };
    // Derives fill factor, efficiency and current density from figures and stores them all,
    // with the diode's parameters and resistances when withDiode; then the report.
    void StoreFigures(const CellFigures& figures, bool withDiode);
    void ShowReport();
    void Store(std::initializer_list<std::pair<const char*, long double>> figures);
    void Redraw();

    platform::IClock& clock_;
    platform::IMessageSink& messages_;
    Tmethodparameter* switch_ = nullptr;  // not owned
    Tmethodparameters* group_ = nullptr;  // the switch's child set
    TZtLine data_;
    TZtLine model_;
    TLMVector parameters_{};
    TLMVector seriesParallelStart_{};
    std::vector<std::string> report_;
    Tlbmarfit fitter_;
};
