#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/view_kinds.h"
#include "graph/z_data.h"
#include "graph/z_strans.h"

class TZtAattributes;
class TZtLine;
class TkxResultlist;
class Tmethodparameters;

// How the main window prepares its result graph and its two extra graphs for the technique of
// the active channel's method: the result view kind, the axes, the impedance and sweep
// appearances, the tool bars offered and what the extra graphs show. The rules write the graph
// core's settings (TZtAattributes) and the containers' z source; the window copies the control
// states into its widgets. View choices change only how data are shown, never the points.
// GUI thread only.

// The main window's data containers. resultdata chains overlayresultdata, which chains
// peakdata, so a change of an overlay or a peak redraws the result graph; the overlay has
// appearance settings of its own. All start empty. The active channel's result list is bound
// to six of them; the object unbinds it before the containers die. Owned by the main window.
class MainWindowContainers {
public:
    MainWindowContainers();
    ~MainWindowContainers();
    MainWindowContainers(const MainWindowContainers&) = delete;
    MainWindowContainers& operator=(const MainWindowContainers&) = delete;

    TZtdata resultdata;
    TZtdata overlayresultdata;
    TZtdata peakdata;
    TZtdata peripheraldata;
    TZtdata ocpdata;
    TZtdata pretreatmentdata;
    TZtdata RsCsdata;
    TZtdata ChargeData;
    TZtdata escandata;
    TZtdata allchandata;

    // Results to resultdata, analog inputs to peripheraldata, OCP lines to ocpdata, extra lines
    // to ChargeData, Rs/Cs lines to RsCsdata, pretreatment lines to pretreatmentdata. The list
    // must stay alive until Unbind or another Bind; a previous list is unbound first.
    void Bind(TkxResultlist& list);
    void Unbind();
    TkxResultlist* BoundList() const { return bound_; }
    // The container of extra plot choice 1..6 (1 analog, 2 OCP, 3 pretreatment, 4 charge,
    // 5 and 6 Rs/Cs); none for other choices.
    TZtContainer* ExtraPlotContainer(std::int32_t choice);

private:
    TkxResultlist* bound_ = nullptr;
};

// Sweep appearance 0 "I/E", 1 "E/I", 2 "Log(I)/E", 3 "E/Log(I)". Throws platform::RangeError
// for another choice.
struct SweepView {
    AxisView x;
    AxisView y;
};
const SweepView& SweepViewOf(std::int32_t choice);

// Impedance appearance 0..9 by the buttons of the impedance tool bar, 10 when none is down.
struct ImpedanceView {
    std::int32_t style;  // Graphstyle1
    AxisView x;
    AxisView y;
    AxisView z;
    bool threeDButtons;  // the "2D ", "3D" and "3Di" buttons are enabled
};
inline constexpr std::int32_t kImpedanceAmplitudeChoice = 9;  // "EIamp"
inline constexpr std::int32_t kImpedanceNoButtonChoice = 10;
// Throws platform::RangeError for a choice outside 0..10.
const ImpedanceView& ImpedanceViewOf(std::int32_t choice);

// Whether the result graph, set up for view kind `kind`, draws curve: a result of a technique
// of another view kind holds other quantities in its columns (a sweep's potentials would be
// drawn as frequencies on an impedance plot). A curve that is no result, or whose technique
// is outside the catalogue, is drawn.
bool ResultGraphShows(std::uint8_t kind, TZtLine& curve);

// Whether a result graph draws a peak marker tagged z, the number (1-based) of the result it
// belongs to: only while it draws that result's curve, with points, visible and included
// (after ResultGraphShows), so a graph shows the marks of the results it shows and no others.
bool ResultMarkShown(const TZtContainer& results, long double z);

// Analog channels of the method's "Analog inputs" (0 without it); at most 64, the number of a
// graph's per-line hide flags.
std::int32_t AnalogChannelCount(Tmethodparameters& method);

// What the window shows besides the graphs after a set-up.
struct ResultViewControls {
    bool logIToolBar = false;       // sweep appearance buttons
    bool fraToolBar = false;        // impedance appearance buttons
    bool dcAppearanceBar = false;   // "Ecor" and "Idens"
    bool sqrwvToolBar = false;      // " N ", "F", "B"
    bool leftrightToolBar = false;  // " L ", "R", "2nd"
    bool actionPanel = false;       // reverse-scan, pause and set-value actions
    bool setValuePanel = false;     // the set-value edit in the action panel
    long double setValueMin = 0;
    long double setValueMax = 0;
    std::string setValueUnit;          // "A" or "V"; unchanged outside the transients group
    bool setPhaseItem = false;         // "Set phase" menu item enabled
    bool cvPlotsItem = false;          // "CV plots" menu item enabled
    bool graphStyleButtons = true;     // "2D ", "3D" enabled
    bool threeDiButton = true;         // "3Di" enabled
    bool chargeButton = false;         // "Q" enabled
    bool releaseChargeButton = false;  // "Q" was down and is disabled: " X " shown down
    bool segmentLines = false;         // sweep direction drawing of all three graphs
    bool escanSheet = false;           // E-scan page tab
    // Items of the analog channel list when it is refilled ("channel 1" ... all checked).
    std::optional<std::int32_t> analogChannelItems;
};

// The extra graphs' sources and layout after SetExtraPlot or SetupExtraGraphs.
struct ExtraGraphsLayout {
    TZtContainer* firstSource = nullptr;
    TZtContainer* secondSource = nullptr;
    bool panelVisible = false;
    bool openPanel = false;         // the panel opens from closed: height 250
    bool secondVisible = false;     // the second graph is half the panel's width
    bool extraPlotToolBar = false;  // the charge plot's tool bar
    bool channelSheet = false;      // the analog channel page's tab
    // Texts of the analog channel list's items from "Id[i]" of the analog input options;
    // empty when the list keeps its texts.
    std::vector<std::string> channelNames;
};

// What the set-up reads of the window and tells it; the window implements it.
class IResultViewHost {
public:
    virtual ~IResultViewHost();
    // The multi-channel tiles are shown again.
    virtual void RefreshTiles() = 0;
    // The active channel's data manager shows amplitudes (true) or frequencies again.
    virtual void ShowFreqOrAmplitude(bool amplitudes) = 0;
    // The "Ecor" and "Idens" buttons' handlers run when their buttons are down.
    virtual void ReapplyCorrectionButtons() = 0;
    // The charge plot is computed for the chosen extra plot.
    virtual void ComputeChargePlot() = 0;
    virtual void RedrawResultGraph() = 0;
    virtual void RedrawExtraGraphs() = 0;
};

// The window's button states the set-up reads.
struct ResultViewButtons {
    bool multiView = false;
    // First sweep button down 0..3, -1 none.
    std::int32_t sweepButton = -1;
    // First impedance button down 0..9, -1 none.
    std::int32_t impedanceButton = -1;
    bool chargeButtonDown = false;  // "Q"
    bool idensityDown = false;      // "Idens"
};

// The result view of the main window: the three graphs' settings, the containers' z source
// and the state the data sheet, the charge tools and the data manager read. The window owns
// it; graphs, containers and host are not owned and must outlive it.
class ResultViewSetup {
public:
    ResultViewSetup(TZtAattributes& resultGraph, TZtAattributes& extraGraph1,
                    TZtAattributes& extraGraph2, MainWindowContainers& containers,
                    IResultViewHost& host);

    // The window the set-up tells what to redraw.
    IResultViewHost& Host() const { return host_; }
    std::uint8_t ResultViewKind() const { return kind_; }
    bool BiStatView() const { return biStatView_; }
    bool MixedModeView() const { return mixedModeView_; }
    bool RecordBoth() const { return recordBoth_; }
    bool CurrentControlled() const { return currentControlled_; }
    std::int32_t ExtraPlotKind() const { return extraPlotKind_; }
    // The impedance "EIamp" button's tag: amplitudes are shown.
    bool AmplitudeShown() const { return amplitudeShown_; }
    const ResultViewControls& Controls() const { return controls_; }
    const ExtraGraphsLayout& ExtraGraphs() const { return extra_; }

    // Prepares the graphs for method (the active channel's): maxPotential is the instrument's
    // largest potential in V, inches the program's corrosion-rate unit, currentResult the
    // result whose data options follow "Data Options" (none skips that). Throws
    // platform::RangeError for a "Current Range" beyond 255.
    void PrepareResultGraph(Tmethodparameters& method, const ResultViewButtons& buttons,
                            long double maxPotential, bool inches, TZtLine* currentResult);
    // Impedance appearance by the first button down (-1: none).
    void ApplyImpedanceView(std::int32_t button);
    // Sweep appearance; -1, or a hidden sweep tool bar, gives 0.
    void ApplySweepView(std::int32_t button);
    // Switches the extra graphs to choice 0..6 (the charge plot's tool bar follows choice 4
    // in any case); a repeated choice changes nothing else.
    void SetExtraPlot(std::int32_t choice, Tmethodparameters& method, bool idensityDown);
    // Titles, axes and visibility of the extra graphs for ExtraPlotKind.
    void SetupExtraGraphs(Tmethodparameters& method, bool idensityDown);
    // After the data options changed: SetupExtraGraphs, then both extra graphs and the result
    // graph are redrawn.
    void RedrawGraphs(Tmethodparameters& method, bool idensityDown);
    // "All extradata": the container of ExtraPlotKind gets curves of its own, curve i a copy
    // of the first auxiliary curve of result i of results (an empty curve where a result has
    // none), until the result list binds its containers again. Nothing for kind 0.
    void ShowAllExtraData(TkxResultlist& results);

private:
    void AxesByKind(Tmethodparameters& method, std::int32_t group, std::int32_t technique,
                    const ResultViewButtons& buttons, bool inches);
    void ShowSecondExtraGraph(std::int32_t choice, Tmethodparameters& method);
    void AssignAnalogPlots(Tmethodparameters& method);
    void ApplyAnalogInputOptions(Tmethodparameters& method);

    TZtAattributes& result_;
    TZtAattributes& extra1_;
    TZtAattributes& extra2_;
    MainWindowContainers& containers_;
    IResultViewHost& host_;
    std::uint8_t kind_ = 0;
    bool biStatView_ = false;
    bool mixedModeView_ = false;
    bool recordBoth_ = false;
    bool currentControlled_ = false;
    std::int32_t extraPlotKind_ = 0;
    bool amplitudeShown_ = false;
    ResultViewControls controls_;
    ExtraGraphsLayout extra_;
};
