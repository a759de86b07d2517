/*
 * Builds the three-page noise analysis window around a NoiseAnalysis object, which holds the
 * record, the settings and the results. SetData binds that object to a result and fills the
 * controls. The calculate buttons of the time and frequency pages read the controls back, run the
 * analysis and copy its lines into the containers behind the graphs, while the baseline page
 * changes the record itself and redraws it. Closing passes through done(), which takes the
 * controls once more and closes the analysis exactly once; the destructor does this for a window
 * that was never closed.
 */
#include "analysis/ui/ecn_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <exception>

#include "analysis/ui/analysis_window_kit.h"
#include "data/kxresultfiles_result.h"
#include "data/ui/grid_copy_qt.h"
#include "graph/ui/radio_group.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"

namespace {

// Each entry gives the start value, the lowest and the highest value and the display format. The
// segment size, for example, starts at 10 s and runs from 0.002 to 10000 s.
constexpr NumberFieldSpec kSegmentSizeField{10.0L, 0.002L, 10000.0L, "#0.##"};
constexpr NumberFieldSpec kCurrentThresholdField{0.1L, -2.0L, 2000.0L, "#0.0#####"};
constexpr NumberFieldSpec kPotentialThresholdField{1.0L, -2.0L, 100.0L, "#0.0##"};
constexpr NumberFieldSpec kMemCoefficientsField{10.0L, 1.0L, 1000.0L, "#0."};
// The position in this list is stored as windowType in the controls, so reordering the names would
// change which window a stored number selects.
constexpr std::array<const char*, 6> kWindowNames = {"square", "Bartlett", "Welch",
                                                     "Hann",   "Hamming",  "Blackman"};
constexpr std::uint32_t kEcnRed = 255;
// Must equal the position at which the constructor adds the baseline page: time is 0, frequency is
// 1, baseline is 2. PageChanged depends on it.
constexpr int kBaselinePage = 2;

// The graph keeps a pointer to the container without owning it, which is why the destructor
// detaches each graph made here.
TZtGraph* MakeEcnGraph(QWidget* parent, const char* name, TZtdata& data) {
    auto* graph = new TZtGraph(parent);
    graph->setObjectName(QString::fromLatin1(name));
    graph->setMinimumSize(360, 220);
    graph->SetDataContainer(&data);
    return graph;
}

void Redraw(TZtGraph& graph) {
    graph.SelectWindow();
    graph.Autoscale();
}

// An empty caption adds no leading label, as for the segment size, whose group box already names
// it. The caption's first character is read directly, so it must not be null.
QWidget* LabelledField(QWidget* parent, const char* caption, TKedit* field, const char* unit) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (caption[0] != '\0') layout->addWidget(new QLabel(QString::fromLatin1(caption), row));
    layout->addWidget(field);
    layout->addWidget(new QLabel(QString::fromLatin1(unit), row));
    return row;
}

}  // namespace

// The containers are created in the initialiser list because the page builders dereference them to
// connect the graphs.
TECNform::TECNform(platform::IMessageSink& messages, QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      analysis_(messages),
      timedata_(std::make_unique<TZtdata>()),
      rpidata_(std::make_unique<TZtdata>()),
      ifreqdata_(std::make_unique<TZtdata>()),
      imemdata_(std::make_unique<TZtdata>()),
      rpfreqdata_(std::make_unique<TZtdata>()),
      rpmemdata_(std::make_unique<TZtdata>()) {
    setWindowTitle(QStringLiteral("Electrochemical Noise Analysis"));
    for (TZtdata* data : {timedata_.get(), rpidata_.get(), ifreqdata_.get(), imemdata_.get(),
                          rpfreqdata_.get(), rpmemdata_.get()})
        data->Clear();
    // The MEMS lines hang behind the FFT lines as slave containers. One graph thus shows both, and
    // ShowSpectra needs to notify only the FFT container.
    ifreqdata_->SetSlaveContainer(imemdata_.get());
    rpfreqdata_->SetSlaveContainer(rpmemdata_.get());
    // The MEMS containers get their own red line colour, which tells them apart from the FFT lines
    // in the same graph.
    for (TZtdata* mem : {imemdata_.get(), rpmemdata_.get()}) {
        mem->SetOwnOutlook(true);
        mem->OwnOutlook()->linecolor = kEcnRed;
    }

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->addTab(BuildTimePage(), QStringLiteral("Time domain analysis"));
    pages_->addTab(BuildFrequencyPage(), QStringLiteral("Frequency domain analysis"));
    baselineSheet_ = BuildBaselinePage();
    pages_->addTab(baselineSheet_, QStringLiteral("Baseline remove"));
    layout->addWidget(pages_, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &TECNform::Button2Click);
    // Connected after the tabs are added, because QTabWidget emits currentChanged when the first
    // tab goes in and PageChanged should not run during construction.
    connect(pages_, &QTabWidget::currentChanged, this, &TECNform::PageChanged);
    // These setups can be applied only now that the page builders have created the graphs. The
    // true matches the split button, which starts checked.
    ApplyGraphSetup(*frequencyGraph_, NoiseAnalysis::SpectrumGraph(true));
    ApplyGraphSetup(*rpfregraph_, NoiseAnalysis::ImpedanceGraph());
}

// Unlike done(), this path closes the analysis without reading the controls, so edits made since
// the last calculation are not taken over. The graphs are child widgets that outlive the container
// members, hence the detaching.
TECNform::~TECNform() {
    // A window freed without closing still leaves its record in the result.
    if (bound_ && !writtenBack_) analysis_.Close();
    for (TZtGraph* graph : {timegraph_, rpigraph_, frequencyGraph_, rpfregraph_, baselinegraph_})
        graph->SetDataContainer(nullptr);
}

// The item index of the segment group is what TakeControls stores as segmentView, so its captions
// must stay in the order the analysis expects.
QWidget* TECNform::BuildTimePage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* graphs = new QVBoxLayout();
    timegraph_ = MakeEcnGraph(page, "timegraph", *timedata_);
    rpigraph_ = MakeEcnGraph(page, "rpigraph", *rpidata_);
    graphs->addWidget(timegraph_, 1);
    graphs->addWidget(rpigraph_, 1);
    layout->addLayout(graphs, 1);
    auto* side = new QVBoxLayout();
    segmentgroup_ =
        new RadioGroup(QStringLiteral("Segment analysis"), kNoiseSegmentViewNames, 1, page);
    segmentgroup_->setObjectName(QStringLiteral("segmentgroup"));
    segmentgroup_->SetItemIndex(0);
    side->addWidget(segmentgroup_);
    auto* sizeBox = new QGroupBox(QStringLiteral("Segment size"), page);
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    segmentsizeEdit_ = MakeNumberField(sizeBox, "segmentsizeEdit", kSegmentSizeField);
    sizeLayout->addWidget(LabelledField(sizeBox, "", segmentsizeEdit_, "s"));
    side->addWidget(sizeBox);
    auto* thresholds = new QGroupBox(QStringLiteral("Thresholds"), page);
    auto* thresholdLayout = new QVBoxLayout(thresholds);
    ithreshedit_ = MakeNumberField(thresholds, "Ithreshedit", kCurrentThresholdField);
    ethreshedit_ = MakeNumberField(thresholds, "Ethreshedit", kPotentialThresholdField);
    thresholdLayout->addWidget(LabelledField(thresholds, "I", ithreshedit_, "uA"));
    thresholdLayout->addWidget(LabelledField(thresholds, "E", ethreshedit_, "mV"));
    side->addWidget(thresholds);
    auto* calculate = new QPushButton(QStringLiteral("calculate"), page);
    auto* copy = new QPushButton(QStringLiteral("Copy data"), page);
    side->addWidget(calculate);
    side->addWidget(copy);
    side->addStretch(1);
    layout->addLayout(side);
    connect(calculate, &QPushButton::clicked, this, &TECNform::timeanalysisButtonClick);
    connect(copy, &QPushButton::clicked, this, &TECNform::Button3Click);
    return page;
}

QWidget* TECNform::BuildFrequencyPage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* graphs = new QVBoxLayout();
    auto* bar = new QToolBar(page);
    toolButton1_ = new QToolButton(bar);
    toolButton1_->setText(QStringLiteral("split EIgraphs"));
    toolButton1_->setCheckable(true);
    // Checked from the start, to agree with the split spectrum setup that the constructor applies.
    toolButton1_->setChecked(true);
    bar->addWidget(toolButton1_);
    connect(bar->addAction(QStringLiteral("CopyFFT")), &QAction::triggered, this,
            &TECNform::ToolButton2Click);
    connect(bar->addAction(QStringLiteral("CopyMEMS")), &QAction::triggered, this,
            &TECNform::ToolButton3Click);
    graphs->addWidget(bar);
    frequencyGraph_ = MakeEcnGraph(page, "frequencyGraph", *ifreqdata_);
    rpfregraph_ = MakeEcnGraph(page, "Rpfregraph", *rpfreqdata_);
    graphs->addWidget(frequencyGraph_, 1);
    graphs->addWidget(rpfregraph_, 1);
    layout->addLayout(graphs, 1);
    auto* side = new QVBoxLayout();
    freqtypeGroup_ =
        new RadioGroup(QStringLiteral("Analysis type"), kNoiseAnalysisTypeNames, 1, page);
    freqtypeGroup_->setObjectName(QStringLiteral("freqtypeGroup"));
    freqtypeGroup_->SetItemIndex(0);
    side->addWidget(freqtypeGroup_);
    memcoefedit_ = MakeNumberField(page, "memcoefedit", kMemCoefficientsField);
    side->addWidget(LabelledField(page, "MEMS coefficients", memcoefedit_, ""));
    windowRadioGroup_ = new RadioGroup(QStringLiteral("Window function"), kWindowNames, 1, page);
    windowRadioGroup_->setObjectName(QStringLiteral("windowRadioGroup"));
    windowRadioGroup_->SetItemIndex(0);
    side->addWidget(windowRadioGroup_);
    subtractbasecheck_ = new QCheckBox(QStringLiteral("Subract baseline"), page);
    side->addWidget(subtractbasecheck_);
    auto* calculate = new QPushButton(QStringLiteral("calculate"), page);
    side->addWidget(calculate);
    side->addStretch(1);
    layout->addLayout(side);
    connect(calculate, &QPushButton::clicked, this, &TECNform::freqcalcButtonClick);
    connect(toolButton1_, &QToolButton::clicked, this, &TECNform::ToolButton1Click);
    return page;
}

QWidget* TECNform::BuildBaselinePage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    // Uses the same container as the time graph, so ShowRecord fills the data once and both pages
    // show the same record and baseline.
    baselinegraph_ = MakeEcnGraph(page, "baselinegraph", *timedata_);
    layout->addWidget(baselinegraph_, 1);
    auto* box = new QGroupBox(QStringLiteral("Subtract baseline"), page);
    auto* boxLayout = new QVBoxLayout(box);
    comboBox3_ = new QComboBox(box);
    comboBox3_->setObjectName(QStringLiteral("ComboBox3"));
    for (const char* order : kNoiseBaselineOrderNames)
        comboBox3_->addItem(QString::fromLatin1(order));
    auto* calculate = new QPushButton(QStringLiteral("Calculate"), box);
    auto* apply = new QPushButton(QStringLiteral("Apply"), box);
    auto* restore = new QPushButton(QStringLiteral("Restore"), box);
    boxLayout->addWidget(comboBox3_);
    boxLayout->addWidget(calculate);
    boxLayout->addWidget(apply);
    boxLayout->addWidget(restore);
    boxLayout->addStretch(1);
    layout->addWidget(box);
    // activated fires only on a choice by the user. ShowControls and baselineSheetShow can
    // therefore set the index without starting a baseline calculation.
    connect(comboBox3_, &QComboBox::activated, this, &TECNform::ComboBox3Change);
    connect(calculate, &QPushButton::clicked, this, &TECNform::Button4Click);
    connect(apply, &QPushButton::clicked, this, &TECNform::Button1Click);
    connect(restore, &QPushButton::clicked, this, &TECNform::restoreButtonClick);
    return page;
}

// The analysis is bound first because ShowControls and the graph setups read from it. bound_ is
// set only after that call returns, so if it throws, neither done() nor the destructor closes an
// analysis that was not bound. Spectra and segment results of an earlier record are cleared here;
// ShowRecord replaces the record itself.
void TECNform::SetData(TD_result& result, TZtGraph& mainGraph, Tmethodparameters* settings) {
    analysis_.SetData(result, settings, GraphSetupOf(mainGraph));
    bound_ = true;
    ShowControls();
    ifreqdata_->Clear();
    imemdata_->Clear();
    rpfreqdata_->Clear();
    rpmemdata_->Clear();
    rpidata_->Clear();
    ApplyGraphSetup(*timegraph_, analysis_.TimeGraph());
    ApplyGraphSetup(*baselinegraph_, analysis_.TimeGraph());
    ApplyGraphSetup(*rpigraph_, analysis_.SegmentGraph());
    ShowRecord();
}

void TECNform::SetGraphMenu(QMenu* menu) {
    for (TZtGraph* graph : {timegraph_, baselinegraph_, rpigraph_, rpfregraph_, frequencyGraph_})
        graph->SetPopupMenu(menu);
}

// Counterpart of TakeControls. A setting added to one must be added to the other, or it is either
// not shown or not kept.
void TECNform::ShowControls() {
    const NoiseControls& c = analysis_.Controls;
    segmentgroup_->SetItemIndex(c.segmentView);
    segmentsizeEdit_->Setvalue(c.segmentSizeS);
    ithreshedit_->Setvalue(c.currentThresholdUA);
    ethreshedit_->Setvalue(c.potentialThresholdMV);
    freqtypeGroup_->SetItemIndex(c.analysisType);
    memcoefedit_->Setvalue(c.memCoefficients);
    windowRadioGroup_->SetItemIndex(c.windowType);
    subtractbasecheck_->setChecked(c.subtractBaseline);
    comboBox3_->setCurrentIndex(c.baselineOrder);
}

// Copies the controls into the analysis, all or nothing: if TakeFieldValues rejects one of the
// number fields, it returns false before any setting has changed, and the caller must stop. The
// texts beside the fields are the names handed over for messages.
bool TECNform::TakeControls() {
    if (!TakeFieldValues({{segmentsizeEdit_, "Segment size"},
                          {ithreshedit_, "Threshold I"},
                          {ethreshedit_, "Threshold E"},
                          {memcoefedit_, "MEMS coefficients"}},
                         messages_))
        return false;
    NoiseControls& c = analysis_.Controls;
    c.segmentView = segmentgroup_->ItemIndex();
    c.segmentSizeS = segmentsizeEdit_->value();
    c.currentThresholdUA = ithreshedit_->value();
    c.potentialThresholdMV = ethreshedit_->value();
    c.analysisType = freqtypeGroup_->ItemIndex();
    c.memCoefficients = memcoefedit_->value();
    c.windowType = windowRadioGroup_->ItemIndex();
    c.subtractBaseline = subtractbasecheck_->isChecked();
    c.baselineOrder = comboBox3_->currentIndex();
    return true;
}

// Turns a standard exception into an error message and returns normally, so the callers go on to
// redraw with whatever the analysis then holds. Exceptions not derived from std::exception pass
// through.
void TECNform::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
}

void TECNform::ShowRecord() {
    timedata_->Clear();
    timedata_->AssignLine(1, analysis_.Record(), false);
    if (analysis_.Baseline().Count() > 0) timedata_->AssignLine(2, analysis_.Baseline(), false);
    timedata_->Notify(TZtContainer::kNotifyChanged);
    Redraw(*timegraph_);
    Redraw(*baselinegraph_);
}

// Runs the segment analysis with the values now in the controls. An invalid field stops it before
// anything is calculated or cleared.
void TECNform::timeanalysisButtonClick() {
    if (!TakeControls()) return;
    Guarded([this] { analysis_.TimeAnalysis(); });
    rpidata_->Clear();
    rpidata_->AssignLine(1, analysis_.SegmentLine(), true);
    // The setup is fetched again here because the segment view taken from the controls may differ
    // from the one shown before.
    ApplyGraphSetup(*rpigraph_, analysis_.SegmentGraph());
    Redraw(*rpigraph_);
}

// Copies the segment line as the last calculation left it; later edits in the fields have no
// effect until calculate is pressed.
void TECNform::Button3Click() { CopyLineToClipboard(analysis_.SegmentLine(), 2); }

void TECNform::freqcalcButtonClick() {
    if (!TakeControls()) return;
    Guarded([this] { analysis_.CalculateSpectra(); });
    ShowSpectra();
}

// Rebuilds both frequency graphs from the last calculation. All four containers are emptied first,
// so when only one method was run, the lines of the other do not linger from an earlier run.
void TECNform::ShowSpectra() {
    for (TZtdata* data : {ifreqdata_.get(), imemdata_.get(), rpfreqdata_.get(), rpmemdata_.get()})
        data->Clear();
    // The drawn lines, not the copied tables: a bin without amplitude is left out of the
    // graph instead of drawn at 10log = 0.
    if (analysis_.DrawnFftSpectrum().Count() > 0)
        ifreqdata_->AssignLine(1, analysis_.DrawnFftSpectrum(), false);
    if (analysis_.DrawnMemSpectrum().Count() > 0)
        imemdata_->AssignLine(1, analysis_.DrawnMemSpectrum(), false);
    // "MEMS" alone still shows an empty, visible first impedance line.
    rpfreqdata_->AssignLine(1, analysis_.DrawnFftImpedance(), false);
    if (analysis_.DrawnMemImpedance().Count() > 0)
        rpmemdata_->AssignLine(1, analysis_.DrawnMemImpedance(), false);
    ifreqdata_->Notify(TZtContainer::kNotifyChanged);
    rpfreqdata_->Notify(TZtContainer::kNotifyChanged);
    Redraw(*frequencyGraph_);
    Redraw(*rpfregraph_);
}

// Changes only how the spectrum graph is laid out and calculates nothing. Qt toggles a checkable
// button before it emits clicked, so isChecked() already gives the new state.
void TECNform::ToolButton1Click() {
    ApplyGraphSetup(*frequencyGraph_, NoiseAnalysis::SpectrumGraph(toolButton1_->isChecked()));
    Redraw(*frequencyGraph_);
}

void TECNform::ToolButton2Click() { CopyLineToClipboard(analysis_.FftSpectrum(), 3); }

void TECNform::ToolButton3Click() { CopyLineToClipboard(analysis_.MemSpectrum(), 3); }

// Does not call TakeControls: a newly chosen order has already reached the analysis through
// ComboBox3Change.
void TECNform::Button4Click() {
    Guarded([this] { analysis_.CalculateBaseline(); });
    ShowRecord();
}

// Passes the new order on at once and redraws, so the user sees its effect without pressing
// Calculate.
void TECNform::ComboBox3Change() {
    Guarded([this] { analysis_.SetBaselineOrder(comboBox3_->currentIndex()); });
    ShowRecord();
}

void TECNform::Button1Click() {
    analysis_.ApplyBaseline();
    ShowRecord();
}

void TECNform::restoreButtonClick() {
    analysis_.RestoreRecord();
    ShowRecord();
}

// The order list returns to its first entry on each visit to the page. Since TakeControls reads
// the list, that entry is also what gets stored unless the user picks another.
void TECNform::baselineSheetShow() {
    analysis_.ShowBaselineTab();
    comboBox3_->setCurrentIndex(0);
    ShowRecord();
}

// Redraws after the analysis has left the baseline page, so the time page shows the record as it
// stands from then on.
void TECNform::baselineSheetExit() {
    analysis_.LeaveBaselineTab();
    ShowRecord();
}

// Leaving is handled before entering, and shownPage_ remembers the page being left because the
// signal carries only the new index. Going from 0 to 2 calls only baselineSheetShow, from 2 to 1
// only baselineSheetExit, and from 1 to 0 neither.
void TECNform::PageChanged(int index) {
    if (shownPage_ == kBaselinePage && index != kBaselinePage) baselineSheetExit();
    shownPage_ = index;
    if (index == kBaselinePage) baselineSheetShow();
}

// Goes through done() like every other way of ending the dialog; Escape and the title bar's close
// button also arrive there, through QDialog::reject.
void TECNform::Button2Click() { done(QDialog::Rejected); }

// Overrides the common exit of QDialog so that the settings are handed over however the window is
// closed.
void TECNform::done(int result) {
    if (bound_ && !writtenBack_) {
        // An invalid field returns before QDialog::done, so the window stays open for the user to
        // correct it. The controls are taken before Close, so the analysis ends with the values on
        // screen.
        if (!TakeControls()) return;
        analysis_.Close();
        // Set after Close has returned; it keeps a second done() or the destructor from closing
        // the analysis again.
        writtenBack_ = true;
    }
    QDialog::done(result);
}
