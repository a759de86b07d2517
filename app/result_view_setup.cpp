/*
 * Turns a method's parameters and the pressed buttons into the appearance of the result graph and
 * the two extra graphs. PrepareResultGraph resets the result graph, finds the method's view kind,
 * lets AxesByKind set the axes and ends with SetupExtraGraphs, which copies X labels from the
 * finished result graph. SetExtraPlot changes the kind of extra plot and runs the same extra setup
 * again. Choices for toolbars and panels are left in controls_ and extra_, while redraws and the
 * charge calculation go through the host. MainWindowContainers holds the data behind the graphs
 * and lends part of it to one result list at a time.
 */
#include "app/result_view_setup.h"

#include <array>
#include <cmath>

#include "app/method_page.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "graph/z_pars.h"
#include "instrument/i_config.h"
#include "parameters/g_database.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

using T = ttransform;

// Above this many lines SetExtraPlot gives the extra graphs no peripheral source; exactly 1000
// lines are still shown.
constexpr std::int32_t kMaxPeripheralLines = 1000;

// Indexed by the sweep button, 0 to 3. Rows 1 and 3 are rows 0 and 2 with the axes exchanged, so X
// then carries a Y transform and Y an X transform.
constexpr std::array<SweepView, 4> kSweepViews = {{
    {{"Potential ", T::_linear, "V"}, {"Current", T::_linear, "A"}},
    {{"Current", T::_linearY, "A"}, {"Potential ", T::_linearX, "V"}},
    {{"Potential ", T::_linear, "V"}, {"Log(Current/A)", T::_log10Y, "A"}},
    {{"Log(Current/A)", T::_log10Y, "A"}, {"Potential ", T::_linearX, "V"}},
}};

// Indexed by the impedance button; each row gives graph style, X, Y and Z axes and whether the 3D
// buttons are offered. The order is fixed: ApplyImpedanceView picks rows 2 and 3 by number for
// equal scales, and kImpedanceAmplitudeChoice is an index into this table too.
constexpr std::array<ImpedanceView, 11> kImpedanceViews = {{
    {3, kLogFrequencyAxis, kLogModulusAxis, kPhaseAxis, false},
    {3, kLogFrequencyAxis, {"Rs ", T::_Rs, "ohm"}, {"Cs ", T::_Cs, "F"}, false},
    {0, {"Z'", T::_Z1, "ohm"}, {"-Z''", T::_Z2c, "ohm"}, kLogFrequencyAxis, true},
    {0, {"Y'", T::_Y1, "S"}, {"-Y''", T::_Y2c, "S"}, kLogFrequencyAxis, true},
    {3, kLogFrequencyAxis, {"Z1 ", T::_Z1, "ohm"}, {"Z2 ", T::_Z2, "ohm"}, false},
    {3, kLogFrequencyAxis, {"Y1 ", T::_Y1, "S"}, {"Y2 ", T::_Y2, "S"}, false},
    {3,
     kLogFrequencyAxis,
     {"10log(e')", T::_epsreal, ""},
     {"10log(e\")", T::_epsimaginary, ""},
     false},
    {3, kLogFrequencyAxis, {"Tan(delta)", T::_Tan, ""}, {"Cs / C0", T::_CsC0, ""}, false},
    {0, {"Y'/w", T::_Y1w, "F"}, {"-Y''/w", T::_Y2w, "F"}, kLogFrequencyAxis, true},
    {3, kLogFrequencyAxis, {"I ", T::_Z1, "A"}, {"E ", T::_Z2, "V"}, false},
    {3, {"Amplitude", T::_LinearZ, "V"}, {"Z1 ", T::_Z1, "ohm"}, {"Z2 ", T::_Z2, "ohm"}, false},
}};

// What an extra graph shows: title and its X and Y axes.
struct ExtraGraphView {
    std::string_view title;
    AxisView x;
    AxisView y;
};
constexpr AxisView kTimeAxis{"time", T::_linear, "s"};
constexpr ExtraGraphView kOcpGraph{"OCP", kTimeAxis, {"Potential ", T::_linear, "V"}};
constexpr ExtraGraphView kLprGraph{
    "LPR", {"Voltage", T::_linear, "V"}, {"Current ", T::_linear, "A"}};
// A corrosion monitor keeps the sweeps its rate points come from where analog inputs go.
constexpr ExtraGraphView kMonitorSweepGraph{
    "Sweeps", {"Potential ", T::_linear, "V"}, {"Current ", T::_linear, "A"}};
constexpr ExtraGraphView kPretreatmentGraph{
    "Pretreatment", kTimeAxis, {"Current ", T::_linear, "A"}};
constexpr ExtraGraphView kPretreatmentGraphCC{
    "Pretreatment", kTimeAxis, {"Potential ", T::_linear, "V"}};
constexpr ExtraGraphView kRsGraph{"Rs", kTimeAxis, {"Resistance ", T::_linear, "ohm"}};
constexpr ExtraGraphView kCsGraph{"Cs", kTimeAxis, {"Capacitance ", T::_linear, "F"}};
constexpr AxisView kChargeAxis{"Charge", T::_linear, "C"};
constexpr AxisView kChargeDensityAxis{"Charge Density", T::_linear, "C/cm^2"};

// Y transforms of the analog input options' "A_Transform" choices 1..4.
constexpr std::array<ttransform, 4> kAnalogTransforms = {T::_translin, T::_transexp, T::_trans10exp,
                                                         T::_translinX};

// A parameter that a technique may lack counts as off, 0 or empty.
bool FlagOf(Tmethodparameters& method, std::string_view path) {
    // Exists is asked first, so ParamByName is called just for a path that the method has.
    return method.Exists(path) && method.ParamByName(path).Working.Flag;
}
std::int32_t IndexOf(Tmethodparameters& method, std::string_view path) {
    return method.Exists(path) ? method.ParamByName(path).Working.Index : 0;
}
// The caller names the fallback because 0 does not suit every parameter: a missing area counts as
// 1, and a missing slope keeps the graph's present one.
double ValueOf(Tmethodparameters& method, std::string_view path, double missing) {
    return method.Exists(path) ? method.ParamByName(path).Working.Value : missing;
}
std::string TextOf(Tmethodparameters& method, std::string_view path) {
    return method.Exists(path) ? method.ParamByName(path).Working.Text : std::string();
}

void ShowExtraGraph(TZtAattributes& graph, const ExtraGraphView& view) {
    graph.mlegends.TitleLabel = view.title;
    SetAxis(graph.maxisoutlook.Xaxis, graph.mlegends.XaxisLabel, view.x);
    SetAxis(graph.maxisoutlook.Yaxis, graph.mlegends.YaxisLabel, view.y);
}

std::string AnalogPath(std::string_view name) { return "Data Options." + std::string(name); }

// Channels count from 1, so channel 2 reads "Data Options.AnalogInputData.Plot 2[2]". A method
// without that entry counts as not marked.
bool MarkedForSecondPlot(Tmethodparameters& method, std::int32_t channel) {
    return FlagOf(method,
                  "Data Options.AnalogInputData.Plot 2[" + platform::IntToStr(channel) + "]");
}

// Both are required: the "Data Options" group that holds titles, slopes and names, and a nonzero
// "Analog inputs" choice.
bool HasAnalogInputs(Tmethodparameters& method) {
    return method.Exists("Data Options") && IndexOf(method, "Analog inputs") != 0;
}

}  // namespace

MainWindowContainers::MainWindowContainers() {
    for (TZtdata* c : {&resultdata, &overlayresultdata, &peakdata, &peripheraldata, &ocpdata,
                       &pretreatmentdata, &RsCsdata, &ChargeData, &escandata, &allchandata})
        c->Clear();
    // The containers form a chain: results lead the overlay, and the overlay leads the peaks.
    resultdata.SetSlaveContainer(&overlayresultdata);
    overlayresultdata.SetSlaveContainer(&peakdata);
    overlayresultdata.SetOwnOutlook(true);
}

// The bound list holds pointers to this object's members, so they are taken back before the
// members go. A bound list must therefore outlive this object or be unbound earlier.
MainWindowContainers::~MainWindowContainers() { Unbind(); }

// Lends six containers to the list. The list bound before is released first, so two lists never
// fill the same containers through this object; binding the same list twice works as well.
void MainWindowContainers::Bind(TkxResultlist& list) {
    Unbind();
    list.SetResultContainer(&resultdata);
    list.SetAnalogContainer(&peripheraldata);
    list.SetOcpContainer(&ocpdata);
    list.SetExtraContainer(&ChargeData);
    list.SetRsCsContainer(&RsCsdata);
    list.SetPretreatmentContainer(&pretreatmentdata);
    bound_ = &list;
}

// Does nothing when no list is bound, so it can be called repeatedly. Each setter called in Bind
// needs its null counterpart here, or the list would keep a pointer after the release.
void MainWindowContainers::Unbind() {
    if (bound_ == nullptr) return;
    bound_->SetResultContainer(nullptr);
    bound_->SetAnalogContainer(nullptr);
    bound_->SetOcpContainer(nullptr);
    bound_->SetExtraContainer(nullptr);
    bound_->SetRsCsContainer(nullptr);
    bound_->SetPretreatmentContainer(nullptr);
    bound_ = nullptr;
}

// Maps an extra plot kind to its data. Kinds 5 and 6 share one container and differ just in axes
// and projection; 0 and unknown kinds give null, which means no plot.
TZtContainer* MainWindowContainers::ExtraPlotContainer(std::int32_t choice) {
    switch (choice) {
        case 1:
            return &peripheraldata;
        case 2:
            return &ocpdata;
        case 3:
            return &pretreatmentdata;
        case 4:
            return &ChargeData;
        case 5:
        case 6:
            return &RsCsdata;
        default:
            return nullptr;
    }
}

const SweepView& SweepViewOf(std::int32_t choice) {
    // Tested while still signed, because a negative choice would turn into a huge index in the
    // cast below.
    if (choice < 0 || choice >= static_cast<std::int32_t>(kSweepViews.size()))
        throw platform::RangeError("sweep appearance " + platform::IntToStr(choice) +
                                   " does not exist");
    return kSweepViews[static_cast<std::size_t>(choice)];
}

// Accepts 0 to 10, the rows of the table, and throws RangeError for anything else. The reference
// returned points into a constant table, so it stays valid.
const ImpedanceView& ImpedanceViewOf(std::int32_t choice) {
    if (choice < 0 || choice >= static_cast<std::int32_t>(kImpedanceViews.size()))
        throw platform::RangeError("impedance appearance " + platform::IntToStr(choice) +
                                   " does not exist");
    return kImpedanceViews[static_cast<std::size_t>(choice)];
}

// Hides results of another view kind, whose values would not fit the graph's axes. A curve that is
// not a TD_result, or whose technique has no row in the view table, is shown whatever the kind.
bool ResultGraphShows(std::uint8_t kind, TZtLine& curve) {
    auto* result = dynamic_cast<TD_result*>(&curve);
    if (result == nullptr) return true;
    Tmethodparameters& method = result->MethodSet;
    const auto row =
        FindResultViewKind(method.Param(1).Working.Index, method.Param(2).Working.Index);
    return !row || row->kind == kind;
}

bool ResultMarkShown(const TZtContainer& results, long double z) {
    const long double number = std::nearbyint(z);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused before the cast to an integer.
    if (!(number >= 1 && number <= results.LineCount())) return false;
    const TZtLine& curve = *results.LineList().Items(static_cast<std::int32_t>(number));
    return curve.Count() > 0 && curve.Visible && curve.Included;
}

std::int32_t AnalogChannelCount(Tmethodparameters& method) { return AnalogInputCount(method); }

IResultViewHost::~IResultViewHost() = default;

ResultViewSetup::ResultViewSetup(TZtAattributes& resultGraph, TZtAattributes& extraGraph1,
                                 TZtAattributes& extraGraph2, MainWindowContainers& containers,
                                 IResultViewHost& host)
    : result_(resultGraph),
      extra1_(extraGraph1),
      extra2_(extraGraph2),
      containers_(containers),
      host_(host) {}

void ResultViewSetup::PrepareResultGraph(Tmethodparameters& method,
                                         const ResultViewButtons& buttons, long double maxPotential,
                                         bool inches, TZtLine* currentResult) {
    if (buttons.multiView) host_.RefreshTiles();
    Tlegend& legend = result_.mlegends;
    legend.XYequalscale = false;
    // Cleared for every method, since AxesByKind only ever switches these two on.
    controls_.setPhaseItem = false;
    controls_.cvPlotsItem = false;

    const std::int32_t group = method.Param(1).Working.Index;
    const std::int32_t technique = method.Param(2).Working.Index;
    const bool logIBar = group == 0 || (group == 5 && technique > 0);
    // Must be set before AxesByKind runs, because ApplySweepView reads it to decide whether the
    // sweep button counts.
    controls_.logIToolBar = logIBar;
    containers_.resultdata.ZMode = 0;
    // Only the lowest bit matters: 3 means current controlled, 2 does not.
    currentControlled_ = (method.Param(3).Working.IntValue & 1) != 0;
    if (method.Exists("Title")) legend.TitleLabel = TextOf(method, "Title");

    biStatView_ = FlagOf(method, "BiStat");
    mixedModeView_ = group == 2 && technique == 2;
    recordBoth_ = FlagOf(method, "RecordBoth");

    // Group 1 qualifies with any technique, group 2 just with techniques 0 and 1. A method without
    // "Mode" counts as mode 0 and so keeps the panel.
    controls_.actionPanel = (group == 1 || (group == 2 && (technique == 0 || technique == 1))) &&
                            IndexOf(method, "Mode") == 0;
    controls_.setValuePanel = group == 2;
    if (group == 2) {
        if (technique != 0) {
            const std::int32_t range = IndexOf(method, "Current Range");
            // The range is narrowed to one byte below; without this test 256 would wrap to 0 and
            // give the limits of another range.
            if (range < 0 || range > 255)
                throw platform::RangeError("current range " + platform::IntToStr(range) +
                                           " is outside 0..255");
            // The value may reach four times full scale either way: a range of 0.001 A gives
            // limits of -0.004 and 0.004 A.
            const long double limit =
                4 * I_config::CurrentRangeFullScale(static_cast<std::uint8_t>(range));
            controls_.setValueMin = -limit;
            controls_.setValueMax = limit;
            controls_.setValueUnit = "A";
        } else {
            // Technique 0 of this group sets a potential, so the limits come from the caller's
            // maximum instead of a current range.
            controls_.setValueMin = -maxPotential;
            controls_.setValueMax = maxPotential;
            controls_.setValueUnit = "V";
        }
    }
    controls_.segmentLines = group == 1;

    // The row can switch recordBoth_ on but not off, so the method's own flag survives. Without a
    // row kind_ keeps the value it had.
    if (const auto row = FindResultViewKind(group, technique)) {
        kind_ = row->kind;
        if (row->recordBoth) recordBoth_ = true;
    }

    Taxisoutlook& axes = result_.maxisoutlook;
    // Back to linear first, since the steps below replace just some transforms and a logarithmic
    // axis of the previous method would otherwise remain.
    axes.Xaxis.transform = axes.Yaxis.transform = axes.Zaxis.transform = T::_linear;
    axes.ClearUnits();
    // Defaults that ApplyImpedanceView may override, so they have to come before AxesByKind.
    controls_.graphStyleButtons = true;
    controls_.threeDiButton = true;

    AxesByKind(method, group, technique, buttons, inches);

    controls_.fraToolBar = kind_ == 5;
    controls_.logIToolBar = logIBar;
    controls_.dcAppearanceBar = kind_ != 5;
    controls_.sqrwvToolBar = group == 3 && kind_ == 0;
    controls_.chargeButton = kind_ == 0 || kind_ == 2 || kind_ == 7;
    // Asks for the button to be released when it is still down although the new kind no longer
    // offers it.
    controls_.releaseChargeButton = !controls_.chargeButton && buttons.chargeButtonDown;

    // Options 1 to 3 receive the potential correction, the area and Cap0, with 0, 1 and 1e-6 for
    // entries the method lacks. They are stored before the host reapplies its correction buttons.
    if (method.Exists("Data Options") && currentResult != nullptr) {
        currentResult->SetDataOption(1, ValueOf(method, "Data Options.E_correction", 0));
        currentResult->SetDataOption(2, ValueOf(method, "Data Options.Area", 1));
        currentResult->SetDataOption(3, ValueOf(method, "Data Options.Cap0", 1e-6));
    }
    host_.ReapplyCorrectionButtons();
    if (method.Exists("Analog inputs"))
        controls_.analogChannelItems = AnalogChannelCount(method);
    else
        controls_.analogChannelItems.reset();
    // Comes after AxesByKind, because extra plots of kinds 1 and 4 can take over the result
    // graph's X label and unit.
    SetupExtraGraphs(method, buttons.idensityDown);
    controls_.escanSheet = group == 4 && technique == 2;
}

void ResultViewSetup::AxesByKind(Tmethodparameters& method, std::int32_t group,
                                 std::int32_t technique, const ResultViewButtons& buttons,
                                 bool inches) {
    Tlegend& legend = result_.mlegends;
    Taxisoutlook& axes = result_.maxisoutlook;
    // The general axes of the kind come first; the cases below overwrite parts of them, so the
    // order cannot be exchanged.
    ApplyViewKindAxes(result_, containers_.resultdata, kind_, currentControlled_, inches);
    // The result graph's own choices on top of the kind's axes.
    switch (kind_) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 7:
            if (currentControlled_) {
                if (biStatView_) SetTitledAxis(axes.Yaxis, legend.YaxisLabel, "Current ", "A");
            } else {
                if (group == 1) controls_.cvPlotsItem = true;
                // Only potential-controlled results of kind 0 follow the sweep buttons; the other
                // kinds in this group keep the axes set above.
                if (kind_ == 0) ApplySweepView(buttons.sweepButton);
            }
            // Both views need a second curve on the Z axis, drawn with graph style 3. When both
            // flags are set the second electrode's current wins and the potential is not shown
            // there.
            controls_.leftrightToolBar = biStatView_ || recordBoth_;
            if (biStatView_) {
                legend.Graphstyle1 = 3;
                SetTitledAxis(axes.Zaxis, legend.ZaxisLabel, "WE2 Current", "A");
                containers_.resultdata.ZMode = 0;
            } else if (recordBoth_) {
                SetTitledAxis(axes.Zaxis, legend.ZaxisLabel, "Potential", "V");
                legend.Graphstyle1 = 3;
                containers_.resultdata.ZMode = 0;
            }
            // Follows ApplySweepView, whose Y transform it replaces. The phase travels in
            // TransOffset, where a missing value counts as 0, and the phase menu item is offered
            // whether or not the flag is on.
            if (group == 3 && (technique == 3 || technique == 5)) {
                if (FlagOf(method, "Phase sensitive")) {
                    axes.TransOffset = ValueOf(method, "Phase sensitive.phase", 0);
                    axes.Yaxis.transform = T::_phaseselective;
                } else {
                    axes.Yaxis.transform = T::_linear;
                }
                controls_.setPhaseItem = true;
            }
            break;
        case 5:
            ApplyImpedanceView(buttons.impedanceButton);
            break;
        case 6:
            controls_.leftrightToolBar = true;
            break;
        default:
            break;
    }
}

// Applies one row of the impedance table and redraws at once. A button outside 0 to
// kImpedanceAmplitudeChoice stands for no button and gets the default appearance.
void ResultViewSetup::ApplyImpedanceView(std::int32_t button) {
    const std::int32_t choice =
        button >= 0 && button < kImpedanceAmplitudeChoice + 1 ? button : kImpedanceNoButtonChoice;
    if (choice == kImpedanceAmplitudeChoice) {
        host_.ShowFreqOrAmplitude(true);
        amplitudeShown_ = true;
    } else if (amplitudeShown_) {
        host_.ShowFreqOrAmplitude(false);
        amplitudeShown_ = false;
    }
    const ImpedanceView& view = ImpedanceViewOf(choice);
    Tlegend& legend = result_.mlegends;
    Taxisoutlook& axes = result_.maxisoutlook;
    axes.ClearUnits();
    axes.Xaxis.UnitText2 = "ohm";
    axes.Yaxis.UnitText2 = "ohm";
    axes.Zaxis.UnitText2 = "Hz";
    legend.Graphstyle1 = view.style;
    SetAxis(axes.Xaxis, legend.XaxisLabel, view.x);
    SetAxis(axes.Yaxis, legend.YaxisLabel, view.y);
    SetAxis(axes.Zaxis, legend.ZaxisLabel, view.z);
    controls_.graphStyleButtons = view.threeDButtons;
    controls_.threeDiButton = controls_.graphStyleButtons;
    // Read from the style just set: style 3 is the one with a second vertical axis to choose
    // between.
    controls_.leftrightToolBar = legend.Graphstyle1 == 3;
    // The plots of imaginary against real part need equal scales, or a semicircle in Z' and -Z''
    // would look like an ellipse.
    legend.XYequalscale = choice == 2 || choice == 3;
    host_.RedrawResultGraph();
}

// Uses the button only while the log current toolbar is offered. With the toolbar off, button 2
// gives choice 0, potential against linear current. Unlike ApplyImpedanceView this does not
// redraw.
void ResultViewSetup::ApplySweepView(std::int32_t button) {
    const std::int32_t choice = controls_.logIToolBar && button >= 0 && button <= 3 ? button : 0;
    const SweepView& view = SweepViewOf(choice);
    Tlegend& legend = result_.mlegends;
    SetAxis(result_.maxisoutlook.Xaxis, legend.XaxisLabel, view.x);
    SetAxis(result_.maxisoutlook.Yaxis, legend.YaxisLabel, view.y);
}

// Switches the extra plot. Choosing the present kind again ends after the toolbar is updated, so
// sources and panel stay as they are.
void ResultViewSetup::SetExtraPlot(std::int32_t choice, Tmethodparameters& method,
                                   bool idensityDown) {
    extra_.extraPlotToolBar = choice == 4;
    if (choice == extraPlotKind_) return;
    ShowSecondExtraGraph(choice == 1 ? 1 : 0, method);
    TZtContainer* first = containers_.ExtraPlotContainer(choice);
    // Too many peripheral lines give a null source: 1000 lines pass, 1001 do not. Kind 1 then has
    // no source for either graph, while kind 2 still has its first.
    TZtContainer* peripheral = containers_.peripheraldata.LineCount() <= kMaxPeripheralLines
                                   ? &containers_.peripheraldata
                                   : nullptr;
    if (choice == 1) first = peripheral;
    extra_.firstSource = first;
    extra_.secondSource = choice == 1 || choice == 2 ? peripheral : nullptr;
    if (choice == 4) host_.ComputeChargePlot();
    // True only when the panel was closed before, as from kind 0 to 2 but not from 2 to 3. It has
    // to be worked out before extraPlotKind_ is overwritten below.
    extra_.openPanel = extraPlotKind_ == 0;
    extraPlotKind_ = choice;
    SetupExtraGraphs(method, idensityDown);
}

// Rebuilds both extra graphs for the current kind from scratch. The common part is reset first
// because the cases set just what they need.
void ResultViewSetup::SetupExtraGraphs(Tmethodparameters& method, bool idensityDown) {
    for (TZtAattributes* graph : {&extra1_, &extra2_}) {
        graph->maxisoutlook.Xaxis.transform = T::_linear;
        graph->maxisoutlook.Yaxis.transform = T::_linear;
        graph->maxisoutlook.ClearUnits();
        graph->mlegends.ZaxisLabel = "Channel";
    }
    extra1_.mlegends.projection = 0;
    // ApplyAnalogInputOptions appends to this list, so without clearing it the names would pile up
    // with each call.
    extra_.channelNames.clear();

    Tlegend& first = extra1_.mlegends;
    Taxisoutlook& firstAxes = extra1_.maxisoutlook;
    // Copies label and unit but not the transform, so the extra graph's X axis stays linear even
    // when the result graph's is not.
    const auto takeResultX = [this](TZtAattributes& graph) {
        graph.mlegends.XaxisLabel = result_.mlegends.XaxisLabel;
        graph.maxisoutlook.Xaxis.UnitText = result_.maxisoutlook.Xaxis.UnitText;
    };
    switch (extraPlotKind_) {
        case 1:
            // Tested before the analog inputs, because a monitor's sweeps arrive in the same
            // container and would otherwise get analog titles and the result's X axis.
            if (method.Exists("Repeat interval")) {
                // Potential against current, not against the result's time axis.
                ShowExtraGraph(extra1_, kMonitorSweepGraph);
                ShowExtraGraph(extra2_, kMonitorSweepGraph);
                break;
            }
            if (HasAnalogInputs(method)) {
                ApplyAnalogInputOptions(method);
            } else {
                for (TZtAattributes* graph : {&extra1_, &extra2_}) {
                    graph->mlegends.TitleLabel = "Peripheral port";
                    graph->mlegends.YaxisLabel = "Voltage";
                    graph->maxisoutlook.Yaxis.UnitText = "V";
                }
            }
            takeResultX(extra1_);
            takeResultX(extra2_);
            break;
        case 2:
            ShowExtraGraph(extra1_, kOcpGraph);
            ShowExtraGraph(extra2_, kLprGraph);
            break;
        case 3:
            ShowExtraGraph(extra1_, currentControlled_ ? kPretreatmentGraphCC : kPretreatmentGraph);
            break;
        case 4:
            takeResultX(extra1_);
            takeResultX(extra2_);
            first.TitleLabel = "Charge";
            SetAxis(firstAxes.Yaxis, first.YaxisLabel,
                    idensityDown ? kChargeDensityAxis : kChargeAxis);
            break;
        case 5:
            ShowExtraGraph(extra1_, kRsGraph);
            break;
        case 6:
            ShowExtraGraph(extra1_, kCsGraph);
            // Set for this kind alone; the reset above returns it to 0 for the others.
            first.projection = 1;
            break;
        default:
            break;
    }
    extra_.channelSheet = extraPlotKind_ == 1;
    // Called after the switch for each kind, so the second graph is also hidden again for kinds
    // that have none.
    ShowSecondExtraGraph(extraPlotKind_, method);
    if (extraPlotKind_ > 0) host_.RedrawExtraGraphs();
    extra_.panelVisible = extraPlotKind_ != 0;
}

// SetupExtraGraphs redraws the extra graphs only for a kind above 0, so the explicit call covers
// the state without an extra plot.
void ResultViewSetup::RedrawGraphs(Tmethodparameters& method, bool idensityDown) {
    SetupExtraGraphs(method, idensityDown);
    host_.RedrawExtraGraphs();
    host_.RedrawResultGraph();
}

// Collects the first auxiliary line of every result for the current kind, so that line i belongs
// to result i. Without an extra plot it returns early, which leaves just kinds 5 and 6 for the
// default case.
void ResultViewSetup::ShowAllExtraData(TkxResultlist& results) {
    TZtContainer* container = containers_.ExtraPlotContainer(extraPlotKind_);
    if (container == nullptr) return;
    const auto auxiliaryLines = [this](TD_result& result) -> Tztlinelist& {
        switch (extraPlotKind_) {
            case 1:
                return result.AnalogLines;
            case 2:
                return result.OcpLines;
            case 3:
                return result.PretreatmentLines;
            case 4:
                return result.ExtraLines;
            default:
                return result.RsCsLines;
        }
    };
    container->ShareLineList(nullptr);
    container->Clear();
    const TZtLine empty;
    for (std::int32_t i = 1; i <= results.Count(); ++i) {
        Tztlinelist& lines = auxiliaryLines(results.GetResult(i));
        container->AssignLine(i, lines.Count() >= 1 ? *lines.GetLine(1) : empty, false);
    }
    container->Notify(TZtContainer::kNotifyChanged);
}

// Decides whether the second graph is visible and which channels each graph hides. Only kinds 1
// and 2 can show it, and they need a marked channel or a "Repeat interval".
void ResultViewSetup::ShowSecondExtraGraph(std::int32_t choice, Tmethodparameters& method) {
    const bool hasRepeat = method.Exists("Repeat interval");
    const std::int32_t n = AnalogChannelCount(method);
    if ((choice == 1 || choice == 2) && (HasAnalogInputs(method) || hasRepeat)) {
        bool anyMarked = false;
        if (method.Exists("Data Options"))
            for (std::int32_t i = 1; i <= n && !anyMarked; ++i)
                anyMarked = MarkedForSecondPlot(method, i);
        if (!anyMarked && !hasRepeat) {
            extra_.secondVisible = false;
        } else {
            AssignAnalogPlots(method);
            extra_.secondVisible = true;
        }
        return;
    }
    extra_.secondVisible = false;
    // Without a second graph, channels moved there earlier would be seen nowhere, so the first
    // graph shows them all again.
    for (std::int32_t i = 1; i <= n; ++i) extra1_.mhiddenlines[i] = false;
}

// Gives each channel to exactly one graph. With channel 2 of three marked, the first graph shows 1
// and 3 and the second shows 2. Without "Data Options" the hidden flags stay as they are.
void ResultViewSetup::AssignAnalogPlots(Tmethodparameters& method) {
    if (!method.Exists("Data Options")) return;
    const std::int32_t n = AnalogChannelCount(method);
    for (std::int32_t i = 1; i <= n; ++i) {
        const bool marked = MarkedForSecondPlot(method, i);
        extra1_.mhiddenlines[i] = marked;
        extra2_.mhiddenlines[i] = !marked;
    }
}

void ResultViewSetup::ApplyAnalogInputOptions(Tmethodparameters& method) {
    Taxisoutlook& a1 = extra1_.maxisoutlook;
    Taxisoutlook& a2 = extra2_.maxisoutlook;
    // The fallback is the value already in the graph, so a missing option changes nothing; a
    // missing title or label below becomes empty instead.
    a1.TransOffset = ValueOf(method, AnalogPath("A_A"), a1.TransOffset);
    a1.TransSlope = ValueOf(method, AnalogPath("A_B"), a1.TransSlope);
    a1.TransXSlope = ValueOf(method, AnalogPath("A_C"), a1.TransXSlope);
    a2.TransOffset = ValueOf(method, AnalogPath("A_A2"), a2.TransOffset);
    a2.TransSlope = ValueOf(method, AnalogPath("A_B2"), a2.TransSlope);
    a2.TransXSlope = ValueOf(method, AnalogPath("A_C2"), a2.TransXSlope);
    extra1_.mlegends.TitleLabel = TextOf(method, AnalogPath("AnalogInputTitle"));
    extra2_.mlegends.TitleLabel = TextOf(method, AnalogPath("AnalogInputTitle2"));
    extra1_.mlegends.YaxisLabel = TextOf(method, AnalogPath("AnalogInputYlabel"));
    extra2_.mlegends.YaxisLabel = TextOf(method, AnalogPath("AnalogInputYlabel2"));
    const auto applyTransform = [&method](Taxisparameters& axis, std::string_view choice) {
        const std::int32_t t = IndexOf(method, AnalogPath(choice));
        // Choices count from 1 and the table from 0, so choice 3 takes entry 2, _trans10exp. Any
        // other choice, 0 included, keeps the linear transform set by SetupExtraGraphs.
        if (t >= 1 && t <= static_cast<std::int32_t>(kAnalogTransforms.size()))
            axis.transform = kAnalogTransforms[static_cast<std::size_t>(t - 1)];
    };
    applyTransform(a1.Yaxis, "A_Transform");
    applyTransform(a2.Yaxis, "A_Transform2");
    const std::int32_t n = AnalogChannelCount(method);
    // Adds one name per channel, empty when the method has none, so that the entry at i - 1
    // belongs to channel i.
    for (std::int32_t i = 1; i <= n; ++i)
        extra_.channelNames.push_back(
            TextOf(method, "Data Options.AnalogInputData.Id[" + platform::IntToStr(i) + "]"));
}
