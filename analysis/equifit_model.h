#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/graph_setup.h"
#include "analysis/imp_data_definitions.h"
#include "analysis/sc_grids.h"
#include "graph/z_data.h"
#include "parameters/g_parametersets.h"

class TD_result;
class Timpfitobject;
struct ImpFitOptions;
namespace platform {
class IClock;
}

// The model of the equivalent-circuit window: the drawing, the equation, the window's
// impedance-analysis set (what the user edits in the fit parameter grid) and the fit data set
// (the working copy that simulation and fitting use), the measured, simulated and error lines,
// the fit range, the views and the Data page's tables. The window is a thin layer over it;
// the calibration sequences drive it without a window. Never owns the attached result. GUI
// thread only.
//
// Lines are 1-based with column 1 Z' (ohm), 2 Z'' (ohm, signed), 3 frequency (hertz); the
// error line holds frequency, log10(|Z model| / |Z measured|) and the phase difference in
// degrees.

enum class ImpView : std::uint8_t { ZPhi = 0, RsCs = 1, Z1Z2 = 2, Y1Y2 = 3, Errors = 4 };

// How the graph shows a view.
struct ImpViewSetup {
    GraphSetup graph;
    std::int32_t graphStyle = 0;  // 3: two y axes
    bool xyEqualScale = false;    // views 2 and 3
    bool styleButtonsOn = false;  // "2D" and "3D" enabled
    bool errorContainer = false;  // shows the error line instead of the measured one
};
ImpViewSetup ViewSetup(ImpView view);

enum class ImpTable : std::uint8_t { PhiZ, Z1Z2, PhiZModel, Z1Z2Model };

// The ten templates of the circuit-code box, by item index.
inline constexpr std::array<std::string_view, 10> kCircuitTemplates = {
    "RC", "(RC)", "RQ", "(RQ)", "R(RC)", "R(RQ)", "R([RW]C)", "R([RW]Q)", "RL", "(RL)"};

// The fit-range fields hold row numbers; below 1 means the first (last) point.
inline constexpr long double kFitRangeMin = 0;
inline constexpr long double kFitRangeMax = 2147483647.0L;

class ImpFittingModel {
public:
    // fitter: the program's fit driver and the options it reads; clock: where the fit processes
    // pending events between its steps (none: it does not). All outlive the model.
    ImpFittingModel(Timpfitobject& fitter, ImpFitOptions& options, platform::IClock* clock);
    ~ImpFittingModel();
    ImpFittingModel(const ImpFittingModel&) = delete;
    ImpFittingModel& operator=(const ImpFittingModel&) = delete;

    // Told when the graph should be redrawn, when the parameter grid should be refilled from
    // the set, and after every fit step (the labels changed).
    std::function<void()> OnGraphChanged;
    std::function<void()> OnParametersChanged;
    std::function<void()> OnProgress;
    // Where a result whose stored fit does not read says so; none: it is dropped.
    std::function<void(std::string_view message)> OnProblem;

    // Each line is line 1 of its container; the simulated line's container hangs below the
    // measured one's and has its own appearance.
    TZtLine& Measured() { return *measdata_.GetLine(1); }
    TZtLine& Simulated() { return *fitdata_.GetLine(1); }
    TZtLine& Errors() { return *errordata_.GetLine(1); }
    TZtdata& MeasuredContainer() { return measdata_; }
    TZtdata& ErrorContainer() { return errordata_; }
    Tece_grid& Grid() { return grid_; }
    Timpedanceanalysisparameters& Set() { return set_; }
    TimpFitdata& FitData() { return fitData_; }
    TD_result* Result() const { return result_; }

    // The window's text fields and choices.
    std::string EquationText;
    std::string CircuitCode;          // the circuit-code box's text
    std::int32_t TemplateIndex = -1;  // its item index; -1 for an edited text
    long double StartEdit = 0;        // fit-range fields
    long double EndEdit = 0;
    bool VisualRange = false;
    // Whether measured point k (1-based) lies in the graph's view; the window sets it.
    std::function<bool(std::int32_t k)> PointInView;
    ImpView View = ImpView::ZPhi;
    // Element kind of the drawing tool (sc_kind), empty for "del" or none.
    std::uint8_t Tool = sc_kind::kEmpty;
    // The progress labels.
    std::string IterationText;
    std::string ChisquareText;

    bool Running() const;

    // Shows the result's data; with an analysis set also its fit and drawing. A stored fit
    // that does not read keeps the default model and is reported through OnProblem.
    void SetData(TD_result& result);
    // Stores the fit in the attached result when one ran; true when something was stored.
    bool Accept();

    // --- Drawing ---
    void PlaceTool(std::int32_t column, std::int32_t row);
    void ClearDrawing();
    // The drawing's equation into the model field and the circuit code, then Apply.
    void AcceptDrawing();
    // Places the template of the index (nothing for -1), then AcceptDrawing.
    void ChooseTemplate(std::int32_t index);
    // The model field's equation becomes the fit's model with default values. Throws the
    // circuit language's errors; the applied model stays then.
    void Apply();
    // The text each drawing cell shows: letters while drawing, names after Accept.
    std::string CellCaption(std::int32_t column, std::int32_t row) const;

    // --- Fitting ---
    struct Range {
        std::int32_t start = 1;
        std::int32_t end = 0;
    };
    // The visual range (when on) into the fields, the fields into the set and the fit data,
    // then the points to use (1-based, start <= end unless there are no points).
    Range FitRange();
    // The model at the measured frequencies of the fit range into the simulated and error
    // lines. Throws the circuit language's and the numeric errors.
    void Simulate();
    // One fit from the set's values; true when it ran to its end (false: stopped or failed,
    // the status text says why). Does nothing and returns false while a fit runs.
    bool Execute();
    void Stop();
    // Estimated start values for the circuit code; false when none are known.
    bool CalcStartValues();
    // The "Fit" list's values into the fit data set, keeping its available mark and the last
    // fit's status text.
    void SetToFitData();
    void FitDataToSet();
    // The drawing from the set's "Circuit" list (cells with code 10 keep their kind), its
    // elements named; the drawing's equation is in Grid().Equation().
    void LoadDrawingFromSet();

    // The containers tell their graphs, then OnGraphChanged.
    void DataChanged();

    // --- Views and tables ---
    ImpViewSetup CurrentViewSetup() const { return ViewSetup(View); }
    // Row 0 the titles, row k point k.
    std::vector<std::vector<std::string>> Table(ImpTable table) const;

private:
    void OnFitStep();
    void UpdateLabels();
    std::int32_t VisualStart(std::int32_t n) const;
    std::int32_t VisualEnd(std::int32_t n) const;
    void Notify(const std::function<void()>& event) const;

    Timpfitobject& fitter_;
    ImpFitOptions& options_;
    platform::IClock* clock_;  // not owned; may be none
    Tece_grid grid_;
    bool drawingNamed_ = false;  // cells show names (after Accept) rather than letters
    TimpFitdata fitData_;
    Timpedanceanalysisparameters set_;
    TD_result* result_ = nullptr;  // not owned
    // The slave goes before its master.
    TZtdata fitdata_;
    TZtdata measdata_;
    TZtdata errordata_;
};

// TAB between cells, CR between rows, nothing after the last; empty for no cells.
std::string GridCopyText(const std::vector<std::vector<std::string>>& cells);
