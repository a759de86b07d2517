/*
 * Draws current and potential either as curves over time or as a harmonic spectrum with a table,
 * beside a panel of DC noise or AC readouts. The graph draws from signaldata_, which a DC sample
 * fills here and which other code can fill through SignalData(). Samples, the "Freq" button and
 * the impedance format box all end in ApplyViewMode, which sets sizes, axes and hidden lines from
 * the button and acMode_ and then refreshes the graph. The "Auto" loop runs inside its button's
 * handler and handles messages between samples, so the other handlers stop it by clearing
 * autoRunning_.
 */
#include "app/ui/signal_form.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/text_table_cells.h"
#include "app/ui/screen_room.h"
#include "data/measurement_changes.h"
#include "data/tmeasdata_man.h"
#include "data/ui/grid_copy_qt.h"
#include "graph/ui/z_man.h"
#include "parameters/ui/tkedit.h"
#include "platform/clock.h"

namespace {

constexpr int kWindowWidth = 640;
// The time view's graph takes 180 of 338 pixels and leaves 158 for the tool bars and the DC or AC
// panel. In the frequency view the graph's 260 and the table panel's 441 at most make 701 of 760,
// which leaves 59 for them.
constexpr int kTimeViewHeight = 338;
constexpr int kTimeViewGraphHeight = 180;
constexpr int kFrequencyViewHeight = 760;
constexpr int kFrequencyViewGraphHeight = 260;
constexpr int kHarmonicsPanelHeight = 441;
constexpr int kLeastHarmonicsPanelHeight = 150;
constexpr const char* kDcCurrentLabel = "Current /%";
constexpr const char* kDcPotentialLabel = "Potential /%";
constexpr int kTwinAxisStyle = 3;
constexpr int kSpectrumSymbols = 2;

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The order matters: the bars, graph and panels must exist before SetACMode and ApplyViewMode,
// which use them unchecked. The bars can come before the graph because their handlers read graph_
// only when they run.
TSignalForm::TSignalForm(ISignalSource& source, platform::IClock& clock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), source_(source), clock_(clock) {
    setObjectName("SignalForm");
    setWindowTitle("Signal Monitor");
    // The window's heights are fixed per view; the parts must fit them without spacing.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();
    auto* bars = new QHBoxLayout;
    bars->addWidget(graphBar_);
    bars->addWidget(sampleBar_);
    bars->addStretch();
    layout->addLayout(bars);
    graph_ = new TZtGraph;
    graph_->setObjectName("ZtGraph1");
    layout->addWidget(graph_);
    BuildPanels();
    layout->addWidget(dcPanel_);
    layout->addWidget(acPanel_);
    // The harmonics panel gets the spare height up to its maximum; when it is hidden, the stretch
    // after it takes the rest, so the parts stay at the top.
    layout->addWidget(harmonicsPanel_, 1);
    layout->addStretch();

    signaldata_.Clear();
    graph_->SetDataContainer(&signaldata_);
    SetACMode(false);
    resize(kWindowWidth, kTimeViewHeight);
    ApplyViewMode();
}

// Members are destroyed before the QWidget base deletes the child graph, so the graph must let go
// of signaldata_ first or it would briefly point to a destroyed container.
TSignalForm::~TSignalForm() {
    autoRunning_ = false;
    graph_->SetDataContainer(nullptr);
}

void TSignalForm::BuildToolBar() {
    graphBar_ = new QToolBar;
    graphBar_->setIconSize(QSize(16, 16));
    connect(graphBar_->addAction("Rescale"), &QAction::triggered, this,
            [this] { graph_->Autoscale(); });
    connect(graphBar_->addAction("Options"), &QAction::triggered, this,
            [this] { graph_->ShowClientOptions(); });
    connect(graphBar_->addAction("Copy"), &QAction::triggered, this,
            [this] { graph_->CopyToClipboard(); });
    freqAction_ = graphBar_->addAction("Freq");
    freqAction_->setCheckable(true);
    connect(freqAction_, &QAction::toggled, this, [this] { ApplyViewMode(); });
    hideAction_ = graphBar_->addAction("Hide");
    connect(hideAction_, &QAction::triggered, this, &TSignalForm::HideClick);

    sampleBar_ = new QToolBar;
    sampleBar_->setIconSize(QSize(16, 16));
    sampleAction_ = sampleBar_->addAction("Sample");
    connect(sampleAction_, &QAction::triggered, this, &TSignalForm::SampleClick);
    autoAction_ = sampleBar_->addAction("Auto");
    autoAction_->setCheckable(true);
    // toggled also fires when the program unchecks the button, so setChecked(false) in SampleClick
    // and HideClick reaches AutoClick(false).
    connect(autoAction_, &QAction::toggled, this, &TSignalForm::AutoClick);
}

void TSignalForm::BuildPanels() {
    dcPanel_ = new QWidget;
    auto* dc = new QHBoxLayout(dcPanel_);
    dc->setContentsMargins(4, 0, 4, 0);
    dc->addWidget(new QLabel("Period"));
    periodEdit_ = new TKedit;
    periodEdit_->setObjectName("oscperiodedit");
    // The edit holds milliseconds. TakeSample reads it anew for each sample, so a period changed
    // while "Auto" runs counts from the next pass.
    periodEdit_->min_value = 0.064L;
    periodEdit_->max_value = 500;
    periodEdit_->valueFormat = "0.0##";
    periodEdit_->Setvalue(20);
    dc->addWidget(periodEdit_);
    dc->addWidget(new QLabel("ms"));
    currentNoise_ = new QLabel("Inoise=");
    potentialNoise_ = new QLabel("Enoise=");
    dc->addWidget(currentNoise_);
    dc->addWidget(potentialNoise_);
    dc->addStretch();

    acPanel_ = new QWidget;
    auto* ac = new QGridLayout(acPanel_);
    ac->setContentsMargins(4, 0, 4, 0);
    ac->setVerticalSpacing(0);
    // The order is that of acLabels_: ShowLabels and ShowImpedanceReadout write by index and
    // replace these texts.
    const char* initial[] = {"Freq.",    "Igain", "Egain",       "filter",
                             "coupling", "CR",    "Correlation", "Nonlin"};
    for (std::size_t i = 0; i < acLabels_.size(); ++i) {
        acLabels_[i] = new QLabel(initial[i]);
        // The labels fill the grid column by column, four to a column: "CR" at i = 5 goes to row
        // 1, column 1.
        ac->addWidget(acLabels_[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
    }

    harmonicsPanel_ = new QWidget;
    auto* harmonics = new QVBoxLayout(harmonicsPanel_);
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton("Copy harmonic data");
    impedanceFormat_ = new QCheckBox("Impedance format");
    row->addWidget(copy);
    row->addWidget(impedanceFormat_);
    row->addStretch();
    harmonics->addLayout(row);
    harmonicsTable_ = new QTableWidget(16, 6);
    harmonicsTable_->setObjectName("harmonicsgrid");
    harmonicsTable_->horizontalHeader()->hide();
    harmonicsTable_->verticalHeader()->hide();
    harmonics->addWidget(harmonicsTable_);
    connect(copy, &QPushButton::clicked, this, &TSignalForm::CopyHarmonicsClick);
    // The format changes the table's contents, so the view is applied again; with "Freq" off, no
    // table is filled.
    connect(impedanceFormat_, &QCheckBox::toggled, this, [this] { ApplyViewMode(); });
}

// Sets the axes back to time in seconds with the percent legends in either mode;
// ShowImpedanceReadout or the next ApplyViewMode replaces them. ClearUnits has to come before the
// time axis gets its "s", and it also removes the A and V an earlier readout has set.
void TSignalForm::SetACMode(bool ac) {
    acMode_ = ac;
    acPanel_->setVisible(ac);
    dcPanel_->setVisible(!ac);
    sampleBar_->setVisible(!ac);
    TZtAattributes& attributes = graph_->Graphattributes();
    attributes.maxisoutlook.ClearUnits();
    attributes.mlegends.TitleLabel.clear();
    attributes.maxisoutlook.Xaxis.SetUnit("s");
    attributes.mlegends.XaxisLabel = "time";
    attributes.mlegends.YaxisLabel = kDcCurrentLabel;
    attributes.mlegends.ZaxisLabel = kDcPotentialLabel;
    graph_->Refresh();
}

void TSignalForm::ShowImpedanceReadout(std::int32_t scan, std::int32_t point, long double f,
                                       long double zReal, long double zImag) {
    const ImpedanceReadoutTexts texts =
        MakeImpedanceReadout(scan, point, f, zReal, zImag, *signaldata_.GetLine(1));
    TZtAattributes& attributes = graph_->Graphattributes();
    attributes.mlegends.TitleLabel = texts.title;
    attributes.maxisoutlook.Yaxis.SetUnit("A");
    attributes.maxisoutlook.Zaxis.SetUnit("V");
    attributes.maxisoutlook.Xaxis.SetUnit("");
    attributes.mlegends.XaxisLabel.clear();
    attributes.mlegends.YaxisLabel = "Current";
    attributes.mlegends.ZaxisLabel = "Potential";
    acMode_ = true;
    acPanel_->show();
    dcPanel_->hide();
    sampleBar_->hide();
    // Kept for the harmonics table, which the next ApplyViewMode in the frequency view computes
    // from it.
    fundamental_ = f;
    acLabels_[0]->setText(Text(texts.frequency));
    // Labels 1 to 4 now carry modulus, status, phase and time stamp, in the places where
    // ShowLabels puts the gains, filter and coupling.
    acLabels_[1]->setText(Text(texts.modulus));
    acLabels_[2]->setText(Text(texts.status));
    acLabels_[3]->setText(Text(texts.phase));
    acLabels_[4]->setText(Text(texts.timeStamp));
    // An empty range leaves the label as it was, so a range shown earlier stays visible.
    if (!texts.currentRange.empty()) acLabels_[5]->setText(Text(texts.currentRange));
    acLabels_[6]->setText(Text(texts.correlation));
    acLabels_[7]->setText(Text(texts.nonlinearity));
    // The record is read: the waveform is shown over one period of the signal.
    Tmeasdata_man::LayOverOnePeriod(*signaldata_.GetLine(1));
}

void TSignalForm::ShowLabels(const SignalLabels& labels) {
    // Must keep the order of acLabels_, since texts are paired with labels by index; the
    // distortion goes to label 6, which starts as "Correlation".
    const std::string* texts[] = {&labels.frequency,  &labels.currentGain, &labels.potentialGain,
                                  &labels.filter,     &labels.coupling,    &labels.currentRange,
                                  &labels.distortion, &labels.nonlinearity};
    for (std::size_t i = 0; i < acLabels_.size(); ++i) acLabels_[i]->setText(Text(*texts[i]));
}

// Stores the value only; a table already on show changes with the next ApplyViewMode.
void TSignalForm::SetFrequency(long double hz) { fundamental_ = hz; }

// Brings the whole window in line with the "Freq" button and acMode_. It runs after each DC sample
// too, so the window is resized and the graph style switched only where they differ from what the
// view needs.
void TSignalForm::ApplyViewMode() {
    TZtAattributes& attributes = graph_->Graphattributes();
    if (freqAction_->isChecked()) {
        // The table scrolls where a low screen leaves it less than its height.
        harmonicsPanel_->setMinimumHeight(kLeastHarmonicsPanelHeight);
        harmonicsPanel_->setMaximumHeight(kHarmonicsPanelHeight);
        graph_->setFixedHeight(kFrequencyViewGraphHeight);
        harmonicsPanel_->show();
        if (height() != kFrequencyViewHeight) {
            layout()->activate();
            resize(width(), kFrequencyViewHeight);
            // A hidden window isn't moved here; showEvent fits it to the screen when it is shown.
            if (isVisible()) KeepInsideScreen(*this);
        }
        if (attributes.mlegends.Graphstyle1 != kTwinAxisStyle) {
            attributes.mlegends.Graphstyle1 = kTwinAxisStyle;
            graph_->SelectWindow();
        }
        attributes.mdataoutlook.symbolstyle = kSpectrumSymbols;
        attributes.mdataoutlook.linestyle = 0;
        attributes.maxisoutlook.Xaxis.SetUnit("Hz");
        attributes.mlegends.XaxisLabel = "Freq";
        attributes.mlegends.YaxisLabel = "Iabs";
        attributes.mlegends.ZaxisLabel = "Eabs";
        ShowHarmonics();
        attributes.mhiddenlines[1] = true;
        attributes.mhiddenlines[2] = false;
    } else {
        graph_->setFixedHeight(kTimeViewGraphHeight);
        harmonicsPanel_->setFixedHeight(0);
        harmonicsPanel_->hide();
        if (height() != kTimeViewHeight) {
            // The layout must take in the new heights before the resize. Otherwise the window's
            // minimum would still count the graph at 260 and the harmonics panel at 150, 410
            // together, and Qt would not let it shrink to 338.
            layout()->activate();
            resize(width(), kTimeViewHeight);
            if (isVisible()) KeepInsideScreen(*this);
        }
        // Only the frequency view's own style is undone; a different style set on the graph stays.
        if (attributes.mlegends.Graphstyle1 == kTwinAxisStyle) {
            attributes.mlegends.Graphstyle1 = 0;
            graph_->SelectWindow();
        }
        attributes.mdataoutlook.symbolstyle = 0;
        attributes.mdataoutlook.linestyle = 1;
        attributes.maxisoutlook.Xaxis.SetUnit("s");
        attributes.mlegends.XaxisLabel = "time";
        // A DC sample is in percent of full scale; an impedance point's readout sets units.
        attributes.mlegends.YaxisLabel = acMode_ ? "Current" : kDcCurrentLabel;
        attributes.mlegends.ZaxisLabel = acMode_ ? "Potential" : kDcPotentialLabel;
        attributes.mhiddenlines[1] = false;
        attributes.mhiddenlines[2] = true;
    }
    graph_->Refresh();
}

// When FillHarmonicsTable reports false, the table widget keeps its former cells. setItem takes
// ownership of the new item and deletes the one it replaces, so repeated calls don't pile up
// items.
void TSignalForm::ShowHarmonics() {
    if (!FillHarmonicsTable(signaldata_, fundamental_, impedanceFormat_->isChecked(), harmonics_))
        return;
    for (std::size_t r = 0; r < harmonics_.size(); ++r)
        for (std::size_t c = 0; c < harmonics_[r].size(); ++c)
            harmonicsTable_->setItem(static_cast<int>(r), static_cast<int>(c),
                                     new QTableWidgetItem(Text(harmonics_[r][c])));
}

// One pass of DC sampling: the typed period gives the interval code, the source returns the raw
// trace, and TakeDcSample puts it into signaldata_ and returns the noise texts. The span doesn't
// own its bytes, so it is used at once and not kept.
void TSignalForm::TakeSample() {
    const std::uint16_t code = SignalIntervalCode(periodEdit_->TypedValue());
    const std::span<const std::uint8_t> samples = source_.ReadTrace(code);
    const DcNoiseLabels labels =
        TakeDcSample(samples, source_.ZeroOffsets(), periodEdit_->TypedValue(), signaldata_);
    ApplyViewMode();
    currentNoise_->setText(QString::fromUtf8(labels.current.c_str()));
    potentialNoise_->setText(QString::fromUtf8(labels.potential.c_str()));
}

// May run from within the "Auto" loop, by way of ProcessMessages: this sample is then taken first,
// and the loop ends once control returns to it.
void TSignalForm::SampleClick() {
    graph_->setFocus();
    if (autoAction_->isChecked()) autoAction_->setChecked(false);
    // Unchecking the button already clears the flag; this covers a loop started by calling
    // AutoClick directly, with the button not checked.
    autoRunning_ = false;
    TakeSample();
}

// Doesn't return while sampling goes on. The flag is tested only between passes, so a sample under
// way is finished and a press takes at least one.
void TSignalForm::AutoClick(bool down) {
    if (!down) {
        autoRunning_ = false;
        return;
    }
    if (autoRunning_) return;
    autoRunning_ = true;
    while (autoRunning_) {
        TakeSample();
        // Without this call no click would get through, and neither "Auto", "Sample" nor "Hide"
        // could end the loop.
        clock_.ProcessMessages();
    }
}

// OnHidden comes last, so its receiver finds the window hidden and the loop's flag cleared.
void TSignalForm::HideClick() {
    hide();
    autoRunning_ = false;
    if (autoAction_->isChecked()) autoAction_->setChecked(false);
    if (OnHidden) OnHidden();
}

// Copies the texts kept in harmonics_, not the widget's cells. When UsedArea finds no area, the
// clipboard is left alone.
void TSignalForm::CopyHarmonicsClick() {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : harmonics_) rows.emplace_back(row.begin(), row.end());
    const TextTableCells cells(std::move(rows));
    if (const std::optional<GridRect> area = UsedArea(cells)) CopyGridToClipboard(cells, *area);
}

void TSignalForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Placed by the program: the desktop opened it partly below the screen's foot.
    if (!placed_) {
        placed_ = true;
        MoveToScreenCorner(*this);
    }
    // Needed at each showing, not just the first: ApplyViewMode may have changed the height while
    // the window was hidden.
    KeepInsideScreen(*this);
}

void TSignalForm::closeEvent(QCloseEvent* event) {
    // The window lives as long as the program; closing it only hides it.
    event->ignore();
    // Goes the way of the "Hide" button, so closing also stops "Auto" and tells OnHidden.
    HideClick();
}
