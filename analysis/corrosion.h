#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "graph/z_data.h"
#include "numerics/lbm_fit.h"

class Tmethodparameter;
class Tmethodparameters;
namespace platform {
class IMessageSink;
}

// The corrosion analyses of one polarisation curve (E in V against I in A): polarisation
// resistance from the slope around zero current, Tafel analysis of two branches and the fit of a
// two-exponential corrosion model. The corrosion window owns one instance, draws its curves and
// shows its texts; everything here runs on the GUI thread and never pumps messages.

enum class CorrosionMode : std::int32_t { Slope = 1, Tafel = 2, Model = 3 };

// The constants of the window's edits: area A (cm^2), equivalent weight EW (g), density d
// (g/cm^3) and the Tafel slopes Ba, Bc (V/decade) that only the slope analysis reads.
struct CorrosionConstants {
    long double area = 12.566L;
    long double equivalentWeight = 27.92L;
    long double density = 7.9L;
    long double ba = 0.1L;
    long double bc = 0.1L;
};

// Corrosion rate of icorr (A): 3272 Icorr EW / (d A) in mm per year, divided by 0.0254 (mils
// per year) when inches. Throws EMathError for a zero density or area.
long double CorrosionRate(long double icorr, const CorrosionConstants& constants, bool inches);

// The results table, [row][column]: row 0 and column 0 hold the headers, rows 1..7 of columns
// 1..3 the figures of the slope, Tafel and model analyses.
using CorrosionResultTable = std::array<std::array<std::string, 4>, 8>;

// A curve that an analysis cannot work on at all; the message says why and what to measure.
class CorrosionCurveError : public std::runtime_error {
public:
    explicit CorrosionCurveError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kCorrosionFailureText =
    "Unable to determine corrosion parameters. Modify (enlarge) the potential range";
inline constexpr const char* kTafelBranchesText =
    "The Tafel markers do not bound one branch on each side of the corrosion potential: place "
    "two markers where the current is negative (cathodic) and two where it is positive "
    "(anodic), each pair on the straight part of its branch";

class CorrosionAnalysis {
public:
    explicit CorrosionAnalysis(platform::IMessageSink& messages);

    // Constants as the window's edits hold them; Analyse reads them.
    CorrosionConstants Constants;
    // "minimize logarithmic errors": taken by the model analysis when it starts.
    bool LogarithmicFitChecked = false;
    // Asks the window to redraw the graph; skipped when empty.
    std::function<void()> OnRedraw;

    // Binds the curve (copied: column 1 E, column 2 I) and the result's "Corrosion" switch,
    // whose child set is the "Corrosion" analysis set (not owned; null for none). Takes the
    // constants from the set and Ba, Bc from the method set's "Data Options" when it has them
    // (methodSet may be null), clears the markers and shows the stored results.
    void SetData(const TZtLine& curve, Tmethodparameter* corrosionSwitch,
                 Tmethodparameters* methodSet);
    // Area, equivalent weight and density from the method set's "Data Options" group.
    void CopyValuesFromDataOptions(Tmethodparameters& methodSet);

    // Starts the analysis of a mode: clears the markers, then either places them from the
    // zero-current crossing and analyses at once, or waits for GraphPointPicked.
    void StartAnalysis(CorrosionMode mode, bool automatic, bool inches);
    // A click on the graph at data coordinates (x, y) while markers are placed by hand; with
    // eVersusI the potential is y. A click beyond the last point of the curve places nothing.
    void GraphPointPicked(long double x, long double y, bool eVersusI, bool inches);
    // True from a hand-placed StartAnalysis until its last marker is placed.
    bool AwaitingMarkers() const { return awaitingMarkers_; }

    void ClearMarkers();
    // Marker k (1-based) := (E(row), I(row), row); rows below 1 read as 1e-12.
    void SetMarker(std::int32_t k, std::int32_t row);
    void SwapMarkers(std::int32_t a, std::int32_t b);
    // Orders the placed markers by data row and shows their potentials.
    void SortMarkers();
    // Data row of marker k (1-based).
    std::int32_t MarkerRow(std::int32_t k) const;

    // Least-squares line over data rows first..last (y = I, or log10 |I| in the Tafel mode),
    // drawn as fitted line `line` widened by 25 mV at both ends. Throws EMathError for a zero
    // current in the Tafel mode and platform::RangeError when last is before first.
    void FitLineSegment(std::int32_t line, std::int32_t first, std::int32_t last,
                        long double& intercept, long double& slope);
    // Fits the corrosion model to data rows first..last (first <= last, in measurement order)
    // and returns the coefficients a1..a4 in a[1..4]. The rows are taken in ascending potential
    // whatever the scan direction. Throws whatever the start values or the fitter raise.
    void ModelFit(std::int32_t first, std::int32_t last, TLMVector& a);

    // Runs the analysis of the current mode on the placed markers and stores its figures.
    // The Tafel analysis takes the pair of markers on negative currents below the other pair
    // as the cathodic branch, whatever the order of the rows, and refuses markers that do not
    // bound one branch on each side of the corrosion potential (kTafelBranchesText) and a
    // curve whose current never changes sign with a CorrosionCurveError message. A numeric failure
    // shows kCorrosionFailureText. Table and stored figures stay as they were after either.
    void Analyse(bool inches);

    // Writes the constants into the bound set ("Area", "Equivalent weight", "Density").
    void StoreConstants();
    // Fills the table from the stored figures when "Corrosion results" is on.
    void ShowResults();
    // Empties rows 1..7 of columns 1..3; the stored figures stay.
    void ClearResults();

    CorrosionMode Mode() const { return mode_; }
    std::int32_t MarkersRequired() const { return markersRequired_; }
    std::int32_t MarkersPlaced() const { return markersPlaced_; }
    const TZtLine& Data() const { return data_; }
    // Line k holds marker k as one row (E, I, data row).
    const Tztlinelist& Markers() const { return markers_; }
    // Lines 1 and 2: the fitted lines, or line 1 the model curve.
    const Tztlinelist& FittedLines() const { return fittedLines_; }
    const CorrosionResultTable& ResultTable() const { return table_; }
    // Texts of the edits Ea1, Ea2, Ec1, Ec2.
    const std::array<std::string, 4>& MarkerTexts() const { return markerTexts_; }
    const std::string& StatusText() const { return status_; }
    const Tlbmarfit& Fitter() const { return fitter_; }

private:
    long double E(std::int32_t row) const { return data_.Get(1, row); }
    long double I(std::int32_t row) const { return data_.Get(2, row); }
    bool ScanRises() const;
    std::int32_t ZeroCrossing() const;
    void PlaceMarkersAutomatically();
    void ShowMarker(std::int32_t k);
    void AnalyseSlope(bool inches);
    void AnalyseTafel(bool inches);
    void RequireZeroCrossing() const;
    void AnalyseModel(bool inches);
    Tmethodparameters* AnalysisSet() const;
    Tmethodparameters* ResultSet() const;
    void Store(const char* key, long double value);
    void Redraw();

    platform::IMessageSink& messages_;
    Tmethodparameter* corrosionSwitch_ = nullptr;  // not owned
    TZtLine data_;
    Tztlinelist markers_;
    Tztlinelist fittedLines_;
    CorrosionResultTable table_;
    std::array<std::string, 4> markerTexts_;
    std::string status_;
    CorrosionMode mode_ = CorrosionMode::Slope;
    std::int32_t markersRequired_ = 2;
    std::int32_t markersPlaced_ = 0;
    bool awaitingMarkers_ = false;
    bool logarithmicFit_ = false;
    Tlbmarfit fitter_;
};
