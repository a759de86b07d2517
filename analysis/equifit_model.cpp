/*
 * Keeps a circuit drawing, its equation, a parameter set and a fit data set in step, and computes
 * the simulated and error lines from them. A drawing becomes an equation, Apply makes that the
 * model, and Simulate evaluates it at the measured frequencies. Simulate goes through FitRange,
 * which reads the parameter set back into the fit data, so values changed only in the fit data
 * must pass through FitDataToSet first or they are lost. Execute runs the shared fitter on the
 * same fit data and reports each step through callbacks. Lookups by name in the set follow a
 * RebuildIndex on it.
 */
#include "analysis/equifit_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/equistartvalues.h"
#include "analysis/impcpx_fit.h"
#include "analysis/impstring_parse.h"
#include "data/kxresultfiles_result.h"
#include "graph/z_strans.h"
#include "platform/checked_math.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

constexpr std::int32_t kDefaultPoints = 100;
// The simulated real part is kept off zero, so that the log views can show it.
constexpr long double kSimulatedOffset = 1e-12L;

struct TemplateCell {
    std::int32_t column;
    std::int32_t row;
    std::uint8_t kind;
};

// The case numbers must follow the order of kCircuitTemplates, because ChooseTemplate uses one
// index for both. An index outside the table gives no cells.
std::vector<TemplateCell> TemplateCells(std::int32_t index) {
    using namespace sc_kind;
    switch (index) {
        case 0:
            return {{0, 2, kR}, {1, 2, kC}};
        case 1:
            return {{1, 2, kR}, {1, 1, kC}};
        case 2:
            return {{0, 2, kR}, {1, 2, kQ}};
        case 3:
            return {{1, 2, kR}, {1, 1, kQ}};
        case 4:
            return {{0, 2, kR}, {1, 1, kR}, {1, 3, kC}, {2, 2, kWire}};
        case 5:
            return {{0, 2, kR}, {1, 1, kR}, {1, 3, kQ}, {2, 2, kWire}};
        case 6:
            return {{0, 2, kR}, {1, 1, kC}, {2, 1, kWire}, {1, 3, kR}, {2, 3, kW}, {3, 2, kWire}};
        case 7:
            return {{0, 2, kR}, {1, 1, kQ}, {2, 1, kWire}, {1, 3, kR}, {2, 3, kW}, {3, 2, kWire}};
        case 8:
            return {{0, 2, kR}, {1, 2, kL}};
        case 9:
            return {{1, 2, kR}, {1, 3, kL}};
        default:
            return {};
    }
}

// Turns a fit-range field into a row number, where 0 stands for no limit: -5 gives 0 and 12 gives
// 12. The upper bound is applied before the cast, so a huge entry cannot overflow the 32-bit
// value.
std::int32_t RoundedRangeField(long double value) {
    const std::int64_t rounded = platform::Round(value);
    if (rounded < 1) return 0;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(rounded, std::numeric_limits<std::int32_t>::max()));
}

long double Modulus(long double re, long double im) { return std::sqrt(re * re + im * im); }

// Builds the set's name for a cell of the fit list, for example Fit.Par[3] for column Par and row
// 3.
std::string FitCell(std::string_view column, std::int32_t row) {
    return "Fit." + std::string(column) + "[" + platform::IntToStr(row) + "]";
}

AxisSetup Axis(const char* title, ttransform transform) { return {title, "", transform}; }

}  // namespace

ImpViewSetup ViewSetup(ImpView view) {
    ImpViewSetup s;
    s.graph.title = "Equivalent circuit fitting";
    const AxisSetup logFrequency = Axis("10log(frequency) /Hz", ttransform::_logfreq);
    switch (view) {
        case ImpView::ZPhi:
            s.graph.x = logFrequency;
            s.graph.y = Axis("10log|Z| /ohm", ttransform::_logZ);
            s.graph.z = Axis("-phase /degrees", ttransform::_degrees);
            break;
        case ImpView::RsCs:
            s.graph.x = logFrequency;
            s.graph.y = Axis("Rs /ohm", ttransform::_Rs);
            s.graph.z = Axis("Cs /F", ttransform::_Cs);
            break;
        case ImpView::Z1Z2:
            s.graph.x = Axis("Z'", ttransform::_Z1);
            s.graph.y = Axis("-Z''", ttransform::_Z2c);
            s.graph.z = logFrequency;
            break;
        case ImpView::Y1Y2:
            s.graph.x = Axis("Y'", ttransform::_Y1);
            s.graph.y = Axis("-Y''", ttransform::_Y2c);
            s.graph.z = logFrequency;
            break;
        case ImpView::Errors:
            // The error line already holds differences and has the frequency in column 1, so this
            // view needs only a plain logarithm and linear axes, not the impedance transforms of
            // the other views.
            s.graph.x = Axis("10log(frequency) /Hz", ttransform::_log10);
            s.graph.y = Axis("10log|Ztheor|-10log|Zmeas| /ohm", ttransform::_linear);
            s.graph.z = Axis("phi_theor-phi_meas /degrees", ttransform::_linear);
            s.errorContainer = true;
            break;
    }
    // The two complex-plane views plot real against imaginary part, so both axes need the same
    // scale to keep the shape of the curve. The other views draw two quantities over frequency and
    // use twin y axes.
    const bool planar = view == ImpView::Z1Z2 || view == ImpView::Y1Y2;
    s.graphStyle = planar ? 0 : 3;
    s.graph.twinAxes = !planar;
    s.xyEqualScale = planar;
    s.styleButtonsOn = planar;
    return s;
}

ImpFittingModel::ImpFittingModel(Timpfitobject& fitter, ImpFitOptions& options,
                                 platform::IClock* clock)
    : fitter_(fitter), options_(options), clock_(clock) {
    for (TZtdata* container : {&measdata_, &fitdata_, &errordata_}) {
        container->Clear();
        container->GetLine(1);
    }
    measdata_.SetSlaveContainer(&fitdata_);
    fitdata_.SetOwnOutlook(true);
    set_.RebuildIndex();
    // The set is filled from the default fit data before anything reads it. The callbacks are
    // still empty during construction, so the notification inside reaches nobody.
    FitDataToSet();
    EquationText = fitData_.Equation();
    CircuitCode = EquationToCDC(EquationText);
    // Until SetData is called, the measured line holds the default model's own curve: 100 points
    // evenly spaced in the logarithm of the frequency, from about 0.0122 Hz at k = 1 to about 4.85
    // MHz at k = 100.
    for (std::int32_t k = 1; k <= kDefaultPoints; ++k) {
        const long double f = 0.01L * std::exp(k / 5.0L);
        const TComplex z = EvaluateCircuit(fitData_.Model, f, false);
        Measured().Append(z.Re, z.Im, f);
    }
}

ImpFittingModel::~ImpFittingModel() {
    // The fitter is shared and outlives the model, so it is stopped only when the running fit
    // writes into this model's fit data. A fit started for another result goes on.
    if (fitter_.RunningResult() == &fitData_) fitter_.Stop();
}

bool ImpFittingModel::Running() const { return fitter_.Running(); }

void ImpFittingModel::Notify(const std::function<void()>& event) const {
    // Calling an empty std::function throws, so this test is what makes the callbacks optional.
    if (event) event();
}

void ImpFittingModel::DataChanged() {
    measdata_.Notify(TZtContainer::kNotifyChanged);
    errordata_.Notify(TZtContainer::kNotifyChanged);
    Notify(OnGraphChanged);
}

void ImpFittingModel::SetData(TD_result& result) {
    Measured().Assign(result);
    result_ = &result;
    // The earlier fit belongs to other data. Clearing the mark keeps Accept from storing it in the
    // new result before a fit has run.
    fitData_.Available = false;
    // The cast gives null both for a result without an analysis set and for one with a set of
    // another type. In either case only the measured data are taken over and the current model
    // stays.
    auto* stored = dynamic_cast<Timpedanceanalysisparameters*>(result.AnalysisSet.get());
    if (stored) {
        // Read into copies first, so that a stored fit that does not read leaves the defaults.
        Timpedanceanalysisparameters copy;
        TimpFitdata probe;
        try {
            stored->RebuildIndex();
            copy.RebuildIndex();
            copy.Assign(*stored);
            // A trial run: any exception surfaces here, while set_ and fitData_ are still
            // untouched.
            probe.ReadFromSet(copy);
        } catch (const std::exception& e) {
            if (OnProblem)
                OnProblem("The result's stored fit cannot be read (" + std::string(e.what()) +
                          "); the window shows its data with the default model.");
            DataChanged();
            return;
        }
        set_.RebuildIndex();
        set_.Assign(copy);
        SetToFitData();
        // SetToFitData keeps the previous status text, which would describe a fit of other data,
        // so it is replaced by the text of a fresh fit data set.
        fitData_.StatusText = TimpFitdata().StatusText;
        Notify(OnParametersChanged);
        LoadDrawingFromSet();
        EquationText = fitData_.Equation();
        CircuitCode = EquationToCDC(EquationText);
        Simulate();
    }
    DataChanged();
}

void ImpFittingModel::LoadDrawingFromSet() {
    grid_.LoadCircuit(set_);
    grid_.MakeEquation();
    drawingNamed_ = true;
}

// Available becomes true only in Execute, so nothing is stored before a fit has run on the
// attached data. The drawing is written into set_ before the copy is made; otherwise the result
// would keep an older circuit beside the new fit values.
bool ImpFittingModel::Accept() {
    if (!fitData_.Available || !result_) return false;
    if (!result_->AnalysisSet)
        result_->AnalysisSet = std::make_unique<Timpedanceanalysisparameters>();
    result_->AnalysisSet->RebuildIndex();
    grid_.StoreCircuit(set_);
    set_.RebuildIndex();
    result_->AnalysisSet->Assign(set_);
    result_->AnalysisSet->RebuildIndex();
    return true;
}

void ImpFittingModel::PlaceTool(std::int32_t column, std::int32_t row) {
    grid_.SetCellKind(column, row, Tool);
    // A changed drawing has no valid element names until MakeEquation runs again, so the captions
    // fall back to letters. The equation and the model stay as they are until AcceptDrawing.
    drawingNamed_ = false;
}

void ImpFittingModel::ClearDrawing() {
    grid_.ClearCells();
    drawingNamed_ = false;
}

// The text fields are set before Apply, so when Apply throws they already show the new drawing
// while the fit still has its earlier model.
void ImpFittingModel::AcceptDrawing() {
    grid_.MakeEquation();
    EquationText = grid_.Equation();
    CircuitCode = EquationToCDC(EquationText);
    drawingNamed_ = true;
    Apply();
}

void ImpFittingModel::ChooseTemplate(std::int32_t index) {
    TemplateIndex = index;
    // An index outside the table places nothing, but the drawing as it stands is still accepted
    // below. Index 5, for example, draws a resistor followed by a resistor and a Q element in
    // parallel, which is R(RQ).
    if (index >= 0 && index < static_cast<std::int32_t>(kCircuitTemplates.size())) {
        grid_.ClearCells();
        for (const TemplateCell& cell : TemplateCells(index))
            grid_.SetCellKind(cell.column, cell.row, cell.kind);
        drawingNamed_ = false;
    }
    AcceptDrawing();
}

void ImpFittingModel::Apply() {
    // Comes first because it can throw; the parameter set is then not touched. The set must
    // receive the new model before Simulate, which reads the fit data back from it.
    fitData_.SetEquation(EquationText);
    FitDataToSet();
    Simulate();
}

std::string ImpFittingModel::CellCaption(std::int32_t column, std::int32_t row) const {
    return drawingNamed_ ? grid_.CellText(column, row) : grid_.CellLetter(column, row);
}

void ImpFittingModel::SetToFitData() {
    // The set holds no verdict text, so the last fit's stays with its available mark.
    const bool available = fitData_.Available;
    const std::string status = fitData_.StatusText;
    fitData_.ReadFromSet(set_);
    fitData_.Available = available;
    fitData_.StatusText = status;
}

void ImpFittingModel::FitDataToSet() {
    fitData_.WriteToSet(set_);
    Notify(OnParametersChanged);
}

// Finds the first point in view, or n when none is. VisualEnd gives 1 in that case, so FitRange
// sees a start above its end and narrows the range to the first point.
std::int32_t ImpFittingModel::VisualStart(std::int32_t n) const {
    for (std::int32_t k = 1; k <= n; ++k)
        if (PointInView(k)) return k;
    return n;
}

std::int32_t ImpFittingModel::VisualEnd(std::int32_t n) const {
    for (std::int32_t k = n; k >= 1; --k)
        if (PointInView(k)) return k;
    return 1;
}

ImpFittingModel::Range ImpFittingModel::FitRange() {
    const std::int32_t n = Measured().Count();
    if (VisualRange && PointInView) {
        const std::int32_t start = VisualStart(n);
        EndEdit = VisualEnd(n);
        StartEdit = start;
    }
    // The fields travel through the set into the fit data, so the parameter grid, the simulation
    // and the fit all work with one range. SetToFitData also brings in the other values the user
    // edited in the set.
    set_.RebuildIndex();
    set_.ParamByName("fit start").Working.IntValue = RoundedRangeField(StartEdit);
    set_.ParamByName("fit end").Working.IntValue = RoundedRangeField(EndEdit);
    SetToFitData();
    Range range;
    range.start = fitData_.FitStart == 0 ? 1 : fitData_.FitStart;
    // With 60 points, an end of 0 or 75 becomes 60, and a start of 70 is then pulled back to 60 by
    // the next step. Without points both ends become 0, and the loops that start at max(start, 1)
    // do nothing.
    range.end = fitData_.FitEnd == 0 || fitData_.FitEnd > n ? n : fitData_.FitEnd;
    if (range.start > range.end) range.start = range.end;
    return range;
}

void ImpFittingModel::Simulate() {
    const Range range = FitRange();
    // Both lines are rebuilt from empty, so their row 1 belongs to the first point of the fit
    // range and not to measured row 1.
    Simulated().SetCount(0);
    Errors().SetCount(0);
    for (std::int32_t k = std::max(range.start, 1); k <= range.end; ++k) {
        const long double f = Measured().Get(3, k);
        const TComplex z = EvaluateCircuit(fitData_.Model, f, false);
        const long double re = z.Re + kSimulatedOffset;
        Simulated().Append(re, z.Im, f);
        const long double mRe = Measured().Get(1, k);
        const long double mIm = Measured().Get(2, k);
        // The modulus includes the small offset, so the error line describes exactly the values
        // stored in the simulated line. A model modulus of 110 ohm against a measured 100 ohm
        // gives log10(1.1), about 0.041.
        const long double ratio = CheckedDivide(Modulus(re, z.Im), Modulus(mRe, mIm));
        Errors().Append(f, CheckedLog10(ratio), PhaseDegrees(z.Im, re) - PhaseDegrees(mIm, mRe));
    }
    DataChanged();
}

bool ImpFittingModel::Execute() {
    // The fitter may process pending events between its steps, so this method can be called again
    // while a fit is running.
    if (Running()) return false;
    // Loads the user's values and range into the fit data and gives the simulated line the rows of
    // that range before the fitter receives both.
    Simulate();
    set_.RebuildIndex();
    options_.OptimizeMode = set_.ParamByName("optimize mode").Working.IntValue;
    options_.WeightMode = set_.ParamByName("weight mode").Working.IntValue;
    options_.AllowNegative = set_.ParamByName("allow negative").Working.Flag;
    fitter_.OnProgress = [this](Timpfitobject&) { OnFitStep(); };
    fitter_.SetClock(clock_);
    const bool ranToEnd = fitter_.Fit(fitData_, fitData_, Simulated(), Measured());
    // The handler captures this model and the fitter outlives it, so the handler and the clock are
    // taken off once the fit returns.
    fitter_.OnProgress = nullptr;
    fitter_.SetClock(nullptr);
    // Set for a stopped or failed fit as well, so Accept can store whatever values it reached.
    fitData_.Available = true;
    UpdateLabels();
    // Must come before Simulate, whose FitRange would otherwise overwrite the fitted values with
    // the old ones from the set.
    FitDataToSet();
    Simulate();
    return ranToEnd;
}

void ImpFittingModel::Stop() {
    if (Running()) fitter_.Stop();
}

// Runs inside Fit. It redraws the lines without calling Simulate, because that would read the
// set's older values back over the fit in progress.
void ImpFittingModel::OnFitStep() {
    DataChanged();
    set_.RebuildIndex();
    for (std::int32_t i = 1; i <= fitData_.Count(); ++i) {
        const std::string par = FitCell("Par", i);
        if (set_.IndexOfName(par) < 0) continue;
        // The set counts parameters from 1 and the model's strings from 0, so Fit.Par[1] takes
        // Strings(0).
        set_.ParamByName(par).Working.Text = fitData_.Model.Strings(i - 1);
        set_.ParamByName(FitCell("Value", i)).Working.Value = fitData_.GetValue(i);
    }
    Notify(OnParametersChanged);
    UpdateLabels();
    Notify(OnProgress);
}

void ImpFittingModel::UpdateLabels() {
    IterationText = platform::IntToStr(fitData_.Iterations);
    ChisquareText = platform::FormatFloat("0.0E+00", fitData_.Chisquare);
}

bool ImpFittingModel::CalcStartValues() {
    const Range range = FitRange();
    // The estimator reads every row it is given, so the points of the fit range are copied into a
    // line of their own.
    TZtLine part;
    for (std::int32_t k = std::max(range.start, 1); k <= range.end; ++k)
        part.Append(Measured().Get(1, k), Measured().Get(2, k), Measured().Get(3, k));
    Tfindstartvalues::Estimates values{};
    if (!FindStartValues().Estimate(CircuitCode, part, values)) return false;
    for (std::int32_t i = 1; i <= fitData_.Count(); ++i)
        fitData_.SetValue(i, static_cast<double>(values[static_cast<std::size_t>(i - 1)]));
    FitDataToSet();
    Simulate();
    return true;
}

std::vector<std::vector<std::string>> ImpFittingModel::Table(ImpTable table) const {
    const bool model = table == ImpTable::PhiZModel || table == ImpTable::Z1Z2Model;
    const bool polar = table == ImpTable::PhiZ || table == ImpTable::PhiZModel;
    const TZtLine& line = *(model ? fitdata_ : measdata_).LineList().GetLine(1);
    std::vector<std::vector<std::string>> rows;
    if (polar)
        rows.push_back({"index", "Freq /Hz", model ? "|Z|-model /ohm" : "|Z| /ohm",
                        model ? "phase-model /degrees" : "phase /degrees"});
    else
        rows.push_back({"index", "Freq /Hz", model ? " Z1-model /ohm" : " Z1 /ohm",
                        model ? " Z2-model /ohm" : " Z2 /ohm"});
    // Model rows are numbered within the simulated line. With a fit range of 11 to 60 the model
    // table runs from 1 to 50, and its row 1 shows the frequency of measured point 11.
    for (std::int32_t k = 1; k <= line.Count(); ++k) {
        const long double re = line.Get(1, k);
        const long double im = line.Get(2, k);
        const long double a = polar ? Modulus(re, im) : re;
        const long double b = polar ? PhaseDegrees(im, re) : im;
        rows.push_back({platform::IntToStr(k), FormatFitValue(line.Get(3, k)), FormatFitValue(a),
                        FormatFitValue(b)});
    }
    return rows;
}

std::string GridCopyText(const std::vector<std::vector<std::string>>& cells) {
    std::string text;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        // Separators go in front of every row and cell but the first, so the text never ends in
        // one.
        if (r > 0) text += '\r';
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            if (c > 0) text += '\t';
            text += cells[r][c];
        }
    }
    return text;
}
