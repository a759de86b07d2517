/*
 * Lays out the result graph, the scan list and two extra graphs, and joins their bars and lists to
 * the view setup and the active channel's results. The build steps depend on their order:
 * BuildGraphs makes the graphs and view_, BuildBars uses both, and BuildSidePages moves the scan
 * list into the bars' tabs. Charge and extra-plot work is done inside links_.guarded; it reads the
 * channel's result list and fills the shared containers, and notes go to links_.showNote. Methods
 * that use Channel() need an active channel.
 */
#include "app/ui/result_page.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/charge_tools.h"
#include "app/graph_view_tools.h"
#include "app/overlay_list.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/overlay_page.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/scan_list_widget.h"
#include "channel/torvane0.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "instrument/method_set_values.h"
#include "instrument/technique_catalogue.h"
#include "parameters/g_database.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"

namespace {

// A kind of result view, compared with ResultViewKind(). The next constant is a kind of extra
// plot, compared with ExtraPlotKind(); the two numberings are separate.
constexpr std::int32_t kMixedModeKind = 7;
constexpr std::int32_t kChargePlotKind = 4;
using method_set_values::kMethodPosition;
// The sweeps, steps and mixed mode: the groups whose points carry a charge.
constexpr std::int32_t kLastChargeGroup = technique_catalogue::kTransients;
// Pixel heights of the extra plot panel under the result graph.
constexpr int kExtraPanelHeight = 250;
constexpr int kLeastExtraPanelHeight = 150;

long double ScanRateOf(Tmethodparameters& method) {
    // A method without this parameter gives 0, so callers can pass the rate on for any technique.
    // NominalChargeOf does the same for the nominal charge.
    return method.Exists("Scanrate") ? method_set_values::FloatValue(method, "Scanrate") : 0;
}

long double NominalChargeOf(Tmethodparameters& method) {
    return method.Exists("Data Options.NominalCharge")
               ? method_set_values::FloatValue(method, "Data Options.NominalCharge")
               : 0;
}

}  // namespace

ResultPage::ResultPage(MainWindowContainers& containers, ToolWindowOpeners& toolWindows,
                       platform::IMessageSink& messages, ResultPageLinks links, QWidget* parent)
    : QWidget(parent),
      containers_(containers),
      toolWindows_(toolWindows),
      messages_(messages),
      links_(std::move(links)) {
    setObjectName("ResultSheet");
    QHBoxLayout* graphRow = BuildGraphs();
    BuildBars();
    BuildSidePages(*graphRow);
    ConnectTools();
}

ResultPage::~ResultPage() {
    // The graph outlives the view setup and the containers its filters read.
    resultGraph_->ShowsCurve = nullptr;
    resultGraph_->ShowsMark = nullptr;
}

QHBoxLayout* ResultPage::BuildGraphs() {
    resultGraph_ = new TZtGraph(this);
    resultGraph_->setObjectName("resultGraph");
    resultGraph_->SetDataContainer(&containers_.resultdata);
    scanCheckListBox_ = new ScanListWidget(this);
    scanCheckListBox_->setObjectName("ScanCheckListBox");
    scanCheckListBox_->setMaximumWidth(180);

    extraDataPanel_ = new QWidget(this);
    extraDataPanel_->setObjectName("extradataPanel");
    auto* extraLayout = new QHBoxLayout(extraDataPanel_);
    extraLayout->setContentsMargins(0, 0, 0, 0);
    peripheralGraph1_ = new TZtGraph(extraDataPanel_);
    peripheralGraph1_->setObjectName("peripheralGraph1");
    peripheralGraph2_ = new TZtGraph(extraDataPanel_);
    peripheralGraph2_->setObjectName("peripheralGraph2");
    extraLayout->addWidget(peripheralGraph1_);
    extraLayout->addWidget(peripheralGraph2_);
    // 250 pixels where the window has them; on a laptop screen the result graph and the
    // panel share what is left, rather than the window growing below the screen's foot.
    extraDataPanel_->setMinimumHeight(kLeastExtraPanelHeight);
    extraDataPanel_->setMaximumHeight(kExtraPanelHeight);

    auto* graphs = new QHBoxLayout;
    graphs->addWidget(resultGraph_, 1);
    graphs->addWidget(scanCheckListBox_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(graphs, 1);
    // The graph row and the panel have the same stretch, so they share the height until the panel
    // reaches its maximum.
    layout->addWidget(extraDataPanel_, 1);
    // Made only now because it takes the attributes of all three graphs by reference. The two
    // filters below use it or the containers at each call, so they follow a change of view without
    // being set again.
    view_ = std::make_unique<ResultViewSetup>(
        resultGraph_->Graphattributes(), peripheralGraph1_->Graphattributes(),
        peripheralGraph2_->Graphattributes(), containers_, static_cast<IResultViewHost&>(*this));
    resultGraph_->ShowsCurve = [this](TZtLine& curve) {
        return ResultGraphShows(view_->ResultViewKind(), curve);
    };
    resultGraph_->ShowsMark = [this](const TZtContainer& container, long double z) {
        // Containers are compared by address: only marks of the peak container are filtered, and
        // marks of any other container are shown.
        return &container != &containers_.peakdata || ResultMarkShown(containers_.resultdata, z);
    };
    // Handed back because BuildSidePages later exchanges the scan list in this row for the tab
    // control.
    return graphs;
}

void ResultPage::BuildBars() {
    resultBars_ =
        new ResultSheetBars(*view_,
                            ResultSheetGraphs{*resultGraph_, *peripheralGraph1_, *peripheralGraph2_,
                                              *extraDataPanel_, containers_.peripheraldata},
                            links_.guarded, this);
    resultBars_->OnExtraPlot = [this](std::int32_t choice) { SetExtraPlot(choice); };
    resultBars_->OnChargePlot = [this] { ToolButton51Click(); };
    // The cast holds because BuildGraphs gave the panel a QHBoxLayout. Position 0 puts the control
    // bar to the left of both extra graphs.
    static_cast<QBoxLayout*>(extraDataPanel_->layout())
        ->insertWidget(0, resultBars_->ControlBarExtraplot());
    resultBars_->OnShowAllScans = [this](bool shown) { ShowAllScans(shown); };
    resultBars_->OnHidePreviousScans = [this](bool lastOnly) { HidePrevScansClick(lastOnly); };
    connect(scanCheckListBox_, &QListWidget::itemChanged, this,
            [this] { ScanCheckListBoxClickCheck(); });
    scanCheckListBox_->OnItemClick = [this](std::int32_t item, bool ctrl) {
        ScanCheckListBoxClick(item, ctrl);
    };
    scanCheckListBox_->OnRightPress = [this](std::int32_t item) {
        ScanCheckListBoxMouseDown(item);
    };
    resultBars_->OnAllExtraData = [this] {
        // The run's points go into the lines the container shows; copies would take them.
        if (Channel().State() == ChannelState::Measuring) {
            messages_.ShowMessage(platform::MessageKind::Information,
                                  "All extra data is shown when the run has ended");
            return;
        }
        links_.guarded("show all extra data", [&] {
            view_->ShowAllExtraData(Channel().ResultList());
            RedrawExtraGraphs();
        });
    };
    auto* layout = static_cast<QBoxLayout*>(this->layout());
    layout->insertWidget(0, resultBars_);
    // The position counts the bar just inserted: the bars are at 0, the graph row at 1, and this
    // panel goes to 2, above the extra plots. Inserted before the bars, it would end up below the
    // extra plots.
    layout->insertWidget(2, resultBars_->Panel3());
}

void ResultPage::BuildSidePages(QHBoxLayout& graphRow) {
    // The layout hands back the scan list's old item.
    std::unique_ptr<QLayoutItem>(
        graphRow.replaceWidget(scanCheckListBox_, resultBars_->PageControl5()));
    // replaceWidget took only the layout item away; the list itself lives on and gets its new
    // place here.
    resultBars_->PlaceScanList(scanCheckListBox_);
    overlayPage_ = new OverlayPage(
        containers_.overlayresultdata, *resultGraph_,
        [this]() -> TkxResultlist* {
            // Answers null when there is no channel, unlike Channel(), which dereferences without
            // a check.
            Ttorvane0* channel = links_.activeChannel();
            return channel != nullptr ? &channel->ResultList() : nullptr;
        },
        links_.guarded, links_.showModal, resultBars_->PageControl5());
    resultBars_->PageControl5()->addTab(overlayPage_, "Olay");
    // Each list's items in the colours of their curves: the scans as the result graph draws
    // them, the channels as the first extra graph does, the overlays in the overlay
    // container's own appearance.
    scanCheckListBox_->setItemDelegate(new CurveColorDelegate(
        [this](std::int32_t item) {
            TZtAattributes& shown = resultGraph_->Graphattributes();
            return ListItemColor(shown.mdataoutlook, shown.mcoloretc, item);
        },
        scanCheckListBox_));
    // setItemDelegate does not take ownership, so the list is also passed as the delegate's
    // parent. The colours are looked up at each call, so a changed graph appearance needs no new
    // delegate.
    resultBars_->ChannelListBox()->setItemDelegate(new CurveColorDelegate(
        [this](std::int32_t item) {
            TZtAattributes& shown = peripheralGraph1_->Graphattributes();
            return ListItemColor(shown.mdataoutlook, shown.mcoloretc, item);
        },
        resultBars_->ChannelListBox()));
    overlayPage_->OverlayCheckListBox()->setItemDelegate(new CurveColorDelegate(
        [this](std::int32_t item) {
            // An overlay container without an appearance of its own falls back on the result
            // graph's. The other colour settings come from the first extra graph in both cases.
            const Tdataoutlook* own = containers_.overlayresultdata.OwnOutlook();
            return ListItemColor(
                own != nullptr ? *own : resultGraph_->Graphattributes().mdataoutlook,
                peripheralGraph1_->Graphattributes().mcoloretc, item);
        },
        overlayPage_->OverlayCheckListBox()));
}

// Appends at the end of the layout, so the panel goes below the extra plots and leaves the
// positions used in BuildBars as they are.
void ResultPage::PlaceFilePanel(QWidget* panel) { layout()->addWidget(panel); }

void ResultPage::GiveGraphsOptionMenu() {
    // The E-scan graph takes it when its page is installed with the periphery windows.
    graphOptionMenu_ = new GraphOptionMenu(links_.guarded, this);
    // One menu object serves all three graphs, so the result items are added once, before it is
    // handed out.
    graphOptionMenu_->AddResultItems(resultBars_->Setphase1(), resultBars_->CVplots1());
    for (TZtGraph* graph : {resultGraph_, peripheralGraph1_, peripheralGraph2_})
        graphOptionMenu_->GiveTo(*graph);
}

void ResultPage::StartHoverPick() {
    for (TZtGraph* graph : {resultGraph_, peripheralGraph1_, peripheralGraph2_})
        graph->HoverPick = true;
}

void ResultPage::HideExtraData() { extraDataPanel_->hide(); }

void ResultPage::PrepareResultView() {
    Ttorvane0& channel = Channel();
    TkxResultlist& results = channel.ResultList();
    // Uses the method kept with the results, not the channel's GetMethodParameters(), which
    // SetExtraPlot passes. The button states are read before ShowSetUp brings the bars in line
    // with the new setup.
    view_->PrepareResultGraph(results.CurrentMethod, resultBars_->Buttons(MultiView()),
                              channel.Record().MaxPotential(), ProgramDataLibraryState().Inches(),
                              &results.GetCurrentResult());
    resultBars_->ShowSetUp();
    resultGraph_->Refresh();
}

void ResultPage::RedrawGraphs() {
    resultGraph_->Refresh();
    if (!extraDataPanel_->isHidden()) RedrawExtraGraphs();
}

// isHidden() tells whether the panel itself was hidden. isVisible() would also be false while the
// whole page is behind another tab, and the extra graphs would then miss their redraw.
bool ResultPage::ExtraGraphsShown() const { return !extraDataPanel_->isHidden(); }

void ResultPage::SetExtraPlot(std::int32_t kind) {
    links_.guarded("show the extra plot", [&] {
        view_->SetExtraPlot(kind, Channel().GetMethodParameters(),
                            resultBars_->Buttons(MultiView()).idensityDown);
        // Follows the view's setup, so an exception there leaves the extra graphs as they were.
        resultBars_->ShowExtraGraphs();
    });
}

bool ResultPage::ChargePlotShown() const {
    return !extraDataPanel_->isHidden() && view_->ExtraPlotKind() == kChargePlotKind;
}

// Two computations may be due. A group up to kLastChargeGroup runs the bar's computation whether
// or not the panel is shown; a shown charge plot is then built as well. A later group, such as one
// of kLastChargeGroup + 1, skips the first and only rebuilds a shown plot.
void ResultPage::UpdateChargePlot() {
    const std::int32_t group =
        method_set_values::ValueAt(Channel().ResultList().CurrentMethod, kMethodPosition);
    if (group <= kLastChargeGroup) ToolButton51Click();
    // In the mixed-mode view the bar's computation is the charge plot itself.
    if (ChargePlotShown() &&
        !(view_->ResultViewKind() == kMixedModeKind && group <= kLastChargeGroup))
        BuildChargePlot();
}

// In the mixed-mode view with a charge group, this hands over to ToolButton51Click and returns its
// header. That is why UpdateChargePlot leaves this case out: the same computation and its note
// would come twice. On the other path the result is an empty text, even when a note was shown.
std::string ResultPage::BuildChargePlot() {
    if (view_->ResultViewKind() == kMixedModeKind &&
        method_set_values::ValueAt(Channel().ResultList().CurrentMethod, kMethodPosition) <=
            kLastChargeGroup)
        return ToolButton51Click();
    links_.guarded("compute the charge plot", [&] {
        TkxResultlist& results = Channel().ResultList();
        Tmethodparameters& method = results.CurrentMethod;
        // The leading colons choose the free function; without them the name would find this
        // member, which takes no arguments.
        const std::string note =
            ::BuildChargePlot(results, method_set_values::ValueAt(method, kMethodPosition),
                              view_->ResultViewKind(), ScanRateOf(method), containers_.ChargeData);
        if (!note.empty()) links_.showNote(note);
    });
    return "";
}

// Computes the plot chosen in the bar, shows its labels and returns the charge header. When
// ComputeExtraPlot gives no labels, the ones on the bar stay and the returned header is empty.
std::string ResultPage::ToolButton51Click() {
    std::string header;
    links_.guarded("compute the charge plot", [&] {
        TkxResultlist& results = Channel().ResultList();
        const auto labels = ComputeExtraPlot(
            results, resultBars_->ChargePlotChoice(), NominalChargeOf(results.CurrentMethod),
            view_->ResultViewKind(), ScanRateOf(results.CurrentMethod), containers_.ChargeData);
        if (!labels) return;
        // Copied out of the lambda because the labels end with it.
        header = labels->chargeHeader;
        resultBars_->ShowChargePlotLabels(*labels);
        if (!labels->note.empty()) links_.showNote(labels->note);
    });
    return header;
}

// Takes the same inputs as the charge plot but does not ask whether the panel is shown. It redraws
// nothing itself, so the caller has to refresh the graphs.
void ResultPage::RefreshDerivedLines() {
    links_.guarded("compute the charge lines", [&] {
        TkxResultlist& results = Channel().ResultList();
        Tmethodparameters& method = results.CurrentMethod;
        const std::string note = ::RefreshDerivedLines(
            results, method_set_values::ValueAt(method, kMethodPosition), view_->ResultViewKind(),
            ScanRateOf(method), containers_.ChargeData);
        if (!note.empty()) links_.showNote(note);
    });
}

void ResultPage::RedrawPeripheralGraph() { peripheralGraph1_->Refresh(); }

void ResultPage::ShowCorrosionGraphTitle(const std::string& title) {
    peripheralGraph2_->Graphattributes().mlegends.TitleLabel = title;
    peripheralGraph2_->Refresh();
}

long double ResultPage::SetValueEditValue() const {
    return resultBars_->ApplyCAEdit()->TypedValue();
}

// The pointer is not checked; a caller that may run without a channel has to ask
// links_.activeChannel() itself.
Ttorvane0& ResultPage::Channel() const { return *links_.activeChannel(); }

void ResultPage::RefreshTiles() {
    if (MultiView()) links_.refreshTiles();
}

void ResultPage::ShowFreqOrAmplitude(bool amplitudes) {
    Channel().DataManager().ShowFreqOrAmplitude(amplitudes);
}

void ResultPage::ReapplyCorrectionButtons() {
    // The set-up reset the axes: the buttons that are down apply their views again (the
    // stored method is not reloaded for that).
    if (resultBars_->IdensityToolButton()->isChecked()) IdensityToolButtonClick();
    // This view is applied directly to the graph's attributes, without a click handler. When both
    // buttons are down, both views are applied, current density first.
    if (resultBars_->EcorrToolButton()->isChecked())
        ApplyCorrectedPotential(resultGraph_->Graphattributes(), true);
}

// The header text is dropped here; the filled container and the labels on the bar are what
// remains.
void ResultPage::ComputeChargePlot() { ToolButton51Click(); }

void ResultPage::RedrawResultGraph() { resultGraph_->Refresh(); }

// Redraws both graphs without asking whether the panel is shown; RedrawGraphs makes that check
// before it calls this.
void ResultPage::RedrawExtraGraphs() {
    peripheralGraph1_->Refresh();
    peripheralGraph2_->Refresh();
}
