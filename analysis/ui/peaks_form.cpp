/*
 * Finds or marks peaks on a curve and subtracts baselines from it, on two pages that show the same
 * containers. SetData copies the line, reordered by sweep, into a working curve that the searches
 * and subtractions use. Peak changes go straight into the caller's list, but subtracted values
 * stay in the working curve until the destructor writes them back to the line. baselineShown_
 * follows the page and decides which markers and which reverse box a click uses. List and marker
 * changes end in ShowPeaks, which rebuilds the table and redraws both graphs.
 */
#include "analysis/ui/peaks_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/peak_baseline.h"
#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/z_man.h"
#include "numerics/k_analysis.h"
#include "parameters/g_database.h"
#include "parameters/ui/g_grid.h"

namespace {

// Button ids in baselineTypes_. They must match the order of the captions in BuildBaselinePage,
// where button i gets id i.
constexpr int kPolynomial = 0;
constexpr int kExponential = 1;
constexpr int kAutomatic = 2;
constexpr int kPeakColumns = 7;
// Starting width of a column and also its lower limit when ShowPeaks fits the columns to their
// text.
constexpr int kPeakColumnWidth = 84;

TZtGraph* MakeGraph(QWidget* parent) {
    auto* graph = new TZtGraph(parent);
    graph->setMinimumSize(480, 300);
    return graph;
}

}  // namespace

TPeakSearchForm::TPeakSearchForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Search Peaks"));
    ChainContainers(fdata_, linedata_, arrowdata_);
    auto* top = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->addTab(BuildPeakPage(), QStringLiteral("Peak search"));
    pages_->addTab(BuildBaselinePage(), QStringLiteral("Baseline subtract"));
    top->addWidget(pages_);
    // Connected after both pages exist. Adding the first tab already emits currentChanged, and
    // PageShown would then redraw through baselinegraph_ before it is made.
    connect(pages_, &QTabWidget::currentChanged, this, &TPeakSearchForm::PageShown);
}

TPeakSearchForm::~TPeakSearchForm() {
    // The result's line is changed here and nowhere else in this form, however the dialog was
    // closed, so the line must still be alive. sourceRows_ maps the reordered rows back to the
    // line's own.
    if (curveChanged_ && line_) WriteBackY(Curve(), *line_, sourceRows_);
    // The graphs and the grid are child widgets that the QWidget base deletes after this class's
    // members. They are detached from the containers, the callbacks and the parameter set while
    // those are still valid.
    for (TZtGraph* graph : {fGraph_, baselinegraph_}) {
        graph->OnMousePosition = nullptr;
        graph->SetDataContainer(nullptr);
    }
    if (grid_) grid_->Setparametersource(nullptr);
}

void TPeakSearchForm::SetGraphMenu(QMenu* menu) {
    for (TZtGraph* graph : {fGraph_, baselinegraph_}) graph->SetPopupMenu(menu);
}

QWidget* TPeakSearchForm::BuildPeakPage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout();
    auto* find = new QPushButton(QStringLiteral("Automatic peak find"), page);
    left->addWidget(find);
    GroupBox2_ = new QGroupBox(QStringLiteral("Search parameters automatic peakfind"), page);
    auto* gridLayout = new QVBoxLayout(GroupBox2_);
    grid_ = new Tmulticolparametergrid(GroupBox2_);
    gridLayout->addWidget(grid_);
    left->addWidget(GroupBox2_, 1);
    auto* add = new QPushButton(QStringLiteral("Add marked peak"), page);
    CVrevcheckbox_ = new QCheckBox(QStringLiteral("mark CV reverse scan"), page);
    auto* clear = new QPushButton(QStringLiteral("Clear markers"), page);
    left->addWidget(add);
    left->addWidget(CVrevcheckbox_);
    left->addWidget(clear);
    layout->addLayout(left);

    auto* right = new QVBoxLayout();
    auto* tools = new QHBoxLayout();
    auto* rescale = MakeToolButton("ReScale", page);
    auto* copyGraph = MakeToolButton("Copy graph", page);
    auto* copyPeaks = MakeToolButton("Copy peaks ", page);
    tools->addWidget(rescale);
    tools->addWidget(copyGraph);
    tools->addWidget(copyPeaks);
    tools->addStretch();
    right->addLayout(tools);
    fGraph_ = MakeGraph(page);
    fGraph_->SetDataContainer(&fdata_);
    right->addWidget(fGraph_, 1);
    right->addWidget(new QLabel(QStringLiteral("Peak results"), page));
    peakGrid1_ = MakeResultTable(page, kPeakColumns, kPeakColumnWidth);
    peakGrid1_->setMaximumHeight(160);
    right->addWidget(peakGrid1_);
    auto* bottom = new QHBoxLayout();
    auto* clearAll = new QPushButton(QStringLiteral("Clear all peaks"), page);
    auto* remove = new QPushButton(QStringLiteral("Remove peak nr"), page);
    UpDown2_ = new QSpinBox(page);
    UpDown2_->setRange(1, 1000);
    UpDown2_->setValue(1);
    UpDown2_->findChild<QLineEdit*>()->setReadOnly(true);
    auto* done = new QPushButton(QStringLiteral("Done"), page);
    bottom->addWidget(clearAll);
    bottom->addWidget(remove);
    bottom->addWidget(UpDown2_);
    bottom->addStretch();
    bottom->addWidget(done);
    right->addLayout(bottom);
    layout->addLayout(right, 1);

    connect(find, &QPushButton::clicked, this, &TPeakSearchForm::Button1Click);
    connect(add, &QPushButton::clicked, this, &TPeakSearchForm::ToolButton5Click);
    // Markers are picked within one half of the scan, so switching the half drops those already
    // placed. clicked is emitted for the user's action, not for setChecked() in code.
    connect(CVrevcheckbox_, &QCheckBox::clicked, this, &TPeakSearchForm::ClearMarkers);
    connect(clear, &QPushButton::clicked, this, &TPeakSearchForm::ClearMarkers);
    connect(rescale, &QToolButton::clicked, fGraph_, &TZtGraph::Autoscale);
    connect(copyGraph, &QToolButton::clicked, fGraph_, &TZtGraph::CopyToClipboard);
    connect(copyPeaks, &QToolButton::clicked, this, &TPeakSearchForm::CopypeaksbuttonClick);
    connect(clearAll, &QPushButton::clicked, this, &TPeakSearchForm::ToolButton1Click);
    connect(remove, &QPushButton::clicked, this, &TPeakSearchForm::ToolButton4Click);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    return page;
}

QWidget* TPeakSearchForm::BuildBaselinePage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout();
    auto* typeBox = new QGroupBox(QStringLiteral("Baseline type"), page);
    auto* typeLayout = new QVBoxLayout(typeBox);
    baselineTypes_ = new QButtonGroup(this);
    const char* types[] = {"polynomial (marked)", "exponential (marked)", "automatic"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(types[i]), typeBox);
        baselineTypes_->addButton(radio, i);
        typeLayout->addWidget(radio);
    }
    baselineTypes_->button(kPolynomial)->setChecked(true);
    left->addWidget(typeBox);

    GroupBox4_ = new QGroupBox(QStringLiteral("Marked baseline properties"), page);
    auto* markedLayout = new QVBoxLayout(GroupBox4_);
    auto* orderBox = new QGroupBox(QStringLiteral("order"), GroupBox4_);
    auto* orderLayout = new QGridLayout(orderBox);
    orders_ = new QButtonGroup(this);
    // Id i stands for order i + 1, which MarkedBaselineNow adds back. The button "4" has id 3 and
    // sits in row 1, column 0.
    for (int i = 0; i < 9; ++i) {
        auto* radio = new QRadioButton(QString::number(i + 1), orderBox);
        orders_->addButton(radio, i);
        orderLayout->addWidget(radio, i / 3, i % 3);
    }
    orders_->button(0)->setChecked(true);
    markedLayout->addWidget(orderBox);
    cvrev2_ = new QCheckBox(QStringLiteral("CV reverse scan"), GroupBox4_);
    auto* clear = new QPushButton(QStringLiteral("clear markers"), GroupBox4_);
    markedLayout->addWidget(cvrev2_);
    markedLayout->addWidget(clear);
    left->addWidget(GroupBox4_);

    autoupdatecheck_ = new QCheckBox(QStringLiteral("automatic calculate"), page);
    autoupdatecheck_->setChecked(true);
    calculatebaseline_ = new QPushButton(QStringLiteral("calculate baseline"), page);
    // Starts disabled to match the ticked "automatic calculate"; AutoUpdateClicked keeps the two
    // opposite.
    calculatebaseline_->setEnabled(false);
    applybothCheckBox_ = new QCheckBox(QStringLiteral("Apply to fwd+rev"), page);
    auto* subtract = new QPushButton(QStringLiteral("subtract baseline "), page);
    auto* undo = new QPushButton(QStringLiteral("undo subtraction"), page);
    for (QWidget* w : std::initializer_list<QWidget*>{autoupdatecheck_, calculatebaseline_,
                                                      applybothCheckBox_, subtract, undo})
        left->addWidget(w);
    left->addStretch();
    layout->addLayout(left);

    auto* right = new QVBoxLayout();
    auto* tools = new QHBoxLayout();
    auto* rescale = MakeToolButton("Rescale", page);
    auto* copyGraph = MakeToolButton("Copy graph", page);
    tools->addWidget(rescale);
    tools->addWidget(copyGraph);
    tools->addStretch();
    right->addLayout(tools);
    baselinegraph_ = MakeGraph(page);
    baselinegraph_->SetDataContainer(&fdata_);
    right->addWidget(baselinegraph_, 1);
    right->addWidget(new QLabel(
        QStringLiteral("Set markers with Left-Mouse button, and press subtract baseline when "
                       "ready."),
        page));
    layout->addLayout(right, 1);

    // idClicked is emitted for user clicks, so the setChecked() calls above start no calculation
    // while the page is still being built.
    connect(baselineTypes_, &QButtonGroup::idClicked, this,
            &TPeakSearchForm::BaselineChoiceChanged);
    connect(orders_, &QButtonGroup::idClicked, this, &TPeakSearchForm::BaselineChoiceChanged);
    connect(cvrev2_, &QCheckBox::clicked, this, &TPeakSearchForm::ClearMarkers);
    connect(clear, &QPushButton::clicked, this, &TPeakSearchForm::ClearMarkers);
    connect(autoupdatecheck_, &QCheckBox::clicked, this, &TPeakSearchForm::AutoUpdateClicked);
    connect(calculatebaseline_, &QPushButton::clicked, this, &TPeakSearchForm::CalculateBaseline);
    connect(subtract, &QPushButton::clicked, this, &TPeakSearchForm::Button9Click);
    connect(undo, &QPushButton::clicked, this, &TPeakSearchForm::Button10Click);
    connect(rescale, &QToolButton::clicked, baselinegraph_, &TZtGraph::Autoscale);
    connect(copyGraph, &QToolButton::clicked, baselinegraph_, &TZtGraph::CopyToClipboard);
    return page;
}

// Binds the window to one result; the pointers are kept, so the objects must outlive it. Peaks
// already in the list are shown at once.
void TPeakSearchForm::SetData(TZtGraph& mainGraph, TZtLine& line, Tmethodparameters& peakSet,
                              Tpeaklist& peaks, long double sampleInterval) {
    peakSet_ = &peakSet;
    peakSet.RebuildIndex();
    grid_->Setparametersource(&peakSet);
    peaks_ = &peaks;
    line_ = &line;
    mainGraph_ = &mainGraph;
    CopyGraphTexts(mainGraph, *fGraph_);
    CopyGraphTexts(mainGraph, *baselinegraph_);
    interval_ = sampleInterval;

    const TZtAattributes& main = mainGraph.Graphattributes();
    const auto header =
        PeakTableHeader(main.maxisoutlook.Xaxis.UnitText, main.maxisoutlook.Yaxis.UnitText);
    for (int c = 0; c < 6; ++c) SetCell(*peakGrid1_, 0, c, header[c]);

    // Size of the x step between the first two points, whichever way the scan runs: 0.100 then
    // 0.095 gives 0.005. With fewer than two points there is no step and it is 0.
    xStep_ = line.Count() >= 2 ? std::fabs(line.Get(1, 2) - line.Get(1, 1)) : 0.0L;
    fdata_.Clear();
    arrowdata_.Clear();
    peakMarkers_.Clear();
    baselineMarkers_ = 0;
    MakeMarkerContainer(arrowdata_);
    // ReorderCV fills both the working curve and turns_, so the end of the rising sweep can be
    // worked out only after it. sourceRows_ is kept for the write-back.
    sourceRows_ = ReorderCV(line, Curve(), turns_);
    risingEnd_ = RisingSweepEnd(turns_, Curve().Count());

    for (TZtGraph* graph : {fGraph_, baselinegraph_})
        graph->OnMousePosition = [this](long double x, long double y) { MarkerClicked(x, y); };
    ShowPeaks();
    baselineShown_ = false;
    curveChanged_ = false;
    fGraph_->Autoscale();
    baselinegraph_->Autoscale();
}

// The marker goes on the curve row found for x within the chosen half; the click's height is not
// used. A row below 1 means none was found.
void TPeakSearchForm::MarkerClicked(long double x, long double) {
    const TZtLine& curve = Curve();
    const bool reverse = baselineShown_ ? cvrev2_->isChecked() : CVrevcheckbox_->isChecked();
    const std::int32_t row = MarkerRow(curve, x, reverse, risingEnd_);
    if (row < 1) return;
    // Baseline markers are simply counted on, one more per click, while peakMarkers_ picks the
    // slot for a peak marker and remembers its row for ToolButton5Click.
    const std::int32_t marker = baselineShown_ ? ++baselineMarkers_ : peakMarkers_.Place(row);
    PlaceMarker(arrowdata_, marker, curve, row);
    RedrawBoth();
    if (baselineShown_ && autoupdatecheck_->isChecked()) CalculateBaseline();
}

void TPeakSearchForm::Button1Click() {
    if (!peaks_) return;
    // Each sweep on its own rows: where the scan's end meets its start inside the rising
    // sweep, x may step back a little, which a search of the whole curve takes for a turn.
    RunGuarded(Messages, this, [this] {
        peaks_->SearchSplit(Curve(), risingEnd_, ScanStartRow(turns_, Curve().Count()), *peakSet_);
    });
    // Runs after a failed search too, so the table shows whatever the list then holds.
    ShowPeaks();
}

// Needs at least two placed markers. The rows are copied out first because ClearMarkers empties
// peakMarkers_; it also redraws the table with the new peak. The results are then written to the
// parameter set.
void TPeakSearchForm::ToolButton5Click() {
    if (!peaks_ || peakMarkers_.Placed() < 2) return;
    std::vector<std::int32_t> rows;
    for (std::int32_t k = 1; k <= peakMarkers_.Placed(); ++k) rows.push_back(peakMarkers_.Row(k));
    AddMarkedPeak(*peaks_, Curve(), rows, CVrevcheckbox_->isChecked(), MarkedWidth::Distance);
    ClearMarkers();
    peaks_->WriteResults(*peakSet_);
}

// Both pages draw their markers in arrowdata_, so both counts are reset with it. If
// baselineMarkers_ stayed at 3, the next click would place marker 4 in an emptied container.
void TPeakSearchForm::ClearMarkers() {
    peakMarkers_.Clear();
    baselineMarkers_ = 0;
    arrowdata_.Clear();
    ShowPeaks();
}

void TPeakSearchForm::ToolButton1Click() {
    if (!peaks_) return;
    peaks_->Clear();
    arrowdata_.Clear();
    ShowPeaks();
}

void TPeakSearchForm::ToolButton4Click() {
    if (peaks_ && DeletePeakNumber(*peaks_, UpDown2_->value())) ShowPeaks();
}

void TPeakSearchForm::CopypeaksbuttonClick() { CopyTableToClipboard(*peakGrid1_); }

// The flag is set first, as clicks depend on it. Going back to the peak page discards the drawn
// baseline, and either switch drops the markers, since the pages share one set of arrows.
void TPeakSearchForm::PageShown(int page) {
    baselineShown_ = page == 1;
    if (!baselineShown_) Baseline().Clear();
    ClearMarkers();
}

void TPeakSearchForm::BaselineChoiceChanged() {
    // The automatic baseline takes no markers, order or reverse choice, so that box is disabled
    // for it.
    GroupBox4_->setEnabled(baselineTypes_->checkedId() != kAutomatic);
    if (autoupdatecheck_->isChecked()) CalculateBaseline();
}

void TPeakSearchForm::AutoUpdateClicked() {
    calculatebaseline_->setEnabled(!autoupdatecheck_->isChecked());
}

// Fits the chosen curve type through the markers on the graph and returns whether a baseline was
// made. It stays false when the guarded call fails, which Button9Click relies on.
bool TPeakSearchForm::MarkedBaselineNow() {
    bool made = false;
    std::vector<MarkerPoint> points;
    for (std::int32_t k = 1; k <= arrowdata_.LineCount(); ++k) {
        const TZtLine& marker = *arrowdata_.GetLine(k);
        // Get takes the column, then the row: (1, 1) is the marker's x and (2, 1) its y. A marker
        // line without points is skipped.
        if (marker.Count() >= 1) points.push_back({marker.Get(1, 1), marker.Get(2, 1)});
    }
    // A polynomial that cannot be fitted leaves no baseline, so nothing is subtracted.
    RunGuarded(Messages, this, [&] {
        made = MarkedBaseline(Curve(), points, orders_->checkedId() + 1,
                              baselineTypes_->checkedId() == kExponential, Baseline());
    });
    return made;
}

void TPeakSearchForm::CalculateBaseline() {
    if (!line_) return;
    if (baselineTypes_->checkedId() == kAutomatic)
        AutomaticBaseline(Curve(), risingEnd_, Baseline());
    else
        MarkedBaselineNow();
    RedrawBoth();
}

// Works the baseline out afresh, so it does not matter whether one is drawn. The peaks are dropped
// because they belong to the curve before subtraction. line_ and peaks_ are set together in
// SetData, so one check covers both.
void TPeakSearchForm::Button9Click() {
    if (!line_) return;
    peaks_->Clear();
    Baseline().Clear();
    const std::int32_t n = Curve().Count();
    if (baselineTypes_->checkedId() == kAutomatic) {
        AutomaticBaseline(Curve(), risingEnd_, Baseline());
        // The automatic baseline is taken off every row, 1 to n. For a marked one the rows depend
        // on "Apply to fwd+rev" and the reverse box.
        SubtractBaseline(Curve(), Baseline(), RowRange{1, n});
    } else if (MarkedBaselineNow()) {
        SubtractBaseline(
            Curve(), Baseline(),
            SubtractionRows(n, risingEnd_, applybothCheckBox_->isChecked(), cvrev2_->isChecked()));
    }
    Baseline().Clear();
    ClearMarkers();
    curveChanged_ = true;
}

void TPeakSearchForm::Button10Click() {
    if (!line_) return;
    // The result itself changes only when the window goes, so it still holds the original.
    sourceRows_ = ReorderCV(*line_, Curve(), turns_);
    risingEnd_ = RisingSweepEnd(turns_, Curve().Count());
    RedrawBoth();
    curveChanged_ = false;
}

void TPeakSearchForm::ShowPeaks() {
    const std::int32_t count = peaks_ ? peaks_->Count() : 0;
    // Headings, count peaks and one blank row: 2 peaks make 4 rows, with row 3 blank. It is
    // emptied because it may still show a peak that has been removed.
    peakGrid1_->setRowCount(count + 2);
    for (int c = 0; c < kPeakColumns; ++c) SetCell(*peakGrid1_, count + 1, c, "");
    for (std::int32_t k = 1; k <= count; ++k) {
        const auto cells = PeakTableRow(peaks_->Peak(k), k, interval_, xStep_);
        for (int c = 0; c < 6; ++c) SetCell(*peakGrid1_, k, c, cells[c]);
    }
    // The values keep all their digits: a column widens to show them whole.
    for (int c = 0; c < kPeakColumns; ++c) {
        peakGrid1_->resizeColumnToContents(c);
        // Fitting to the text can also shrink a column, so narrow ones are set back to the
        // minimum.
        if (peakGrid1_->columnWidth(c) < kPeakColumnWidth)
            peakGrid1_->setColumnWidth(c, kPeakColumnWidth);
    }
    if (peaks_) DrawNumberedMarkers(*peaks_, linedata_, 1);
    RedrawBoth();
}

// Both graphs show fdata_, so one notification serves them, but each has to be refreshed,
// including the one on the hidden page.
void TPeakSearchForm::RedrawBoth() {
    fdata_.Notify(TZtContainer::kNotifyChanged);
    fGraph_->Refresh();
    baselinegraph_->Refresh();
}
