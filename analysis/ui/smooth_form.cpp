/*
 * Lets the user smooth, filter and drag points of a result on a working copy held by a
 * SmoothEditor, and shows the copy and its spectrum in two graphs. SetData must run before the
 * edit controls have any effect; it creates the editor, hands its two containers to the graphs and
 * fills the filter fields. Each edit handler passes the state of its controls to the editor and
 * then calls RedrawData. Only Button1Click asks the editor to accept the edits; the cancel button
 * just closes the dialog. The editor owns what the graphs display, so the graphs are detached
 * before an editor goes away.
 */
#include "analysis/ui/smooth_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/smooth_editor.h"
#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/form_helpers.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "numerics/smooth_unit.h"
#include "parameters/ui/tkedit.h"

namespace {

constexpr int kSpectrumHeight = 214;
// Page numbers follow the order of the addTab calls in the constructor, where "Smooth" is 0.
// PageShown compares against them, so a page added or moved there needs these changed too.
constexpr int kFftPage = 1;
constexpr int kPointPage = 2;

TKedit* NumberField(QWidget* parent) {
    auto* field = new TKedit(parent);
    field->valueFormat = "#0.##";
    return field;
}

// The graph the pop-up menu was opened on.
TZtGraph* MenuGraph(QMenu* menu) { return TZtGraph::PopupComponentOf(*menu); }

}  // namespace

TSmoothForm::TSmoothForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit data"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();

    objectselectPanel_ = new QWidget(this);
    auto* objectLayout = new QVBoxLayout(objectselectPanel_);
    objectLayout->setContentsMargins(0, 0, 0, 0);
    auto* objects = new QGroupBox(QStringLiteral("Select object"), objectselectPanel_);
    auto* objectsLayout = new QVBoxLayout(objects);
    objectGroup_ = new QButtonGroup(this);
    // Id 0 stands for the Y column and 1 for Z, as objectGroupClick reads them. The buttons get
    // their texts in SetData, from the main graph's axis names.
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(objects);
        objectGroup_->addButton(radio, i);
        objectsLayout->addWidget(radio);
    }
    objectLayout->addWidget(objects);
    left->addWidget(objectselectPanel_);

    pages_ = new QTabWidget(this);
    pages_->addTab(BuildSmoothPage(), QStringLiteral("Smooth"));
    pages_->addTab(BuildFftPage(), QStringLiteral("FFTsmooth"));
    pages_->addTab(BuildPointPage(), QStringLiteral("Change point"));
    pages_->setMinimumWidth(320);
    left->addWidget(pages_);
    auto* undo = new QPushButton(QStringLiteral("Undo"), this);
    auto* accept = new QPushButton(QStringLiteral("Accept and close"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel and close"), this);
    left->addWidget(undo);
    left->addStretch();
    left->addWidget(accept);
    left->addWidget(cancel);
    top->addLayout(left);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    Panel8_ = new QWidget(splitter);
    auto* panelLayout = new QVBoxLayout(Panel8_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    freqgraph_ = new TZtGraph(Panel8_);
    panelLayout->addWidget(freqgraph_);
    // The spectrum panel starts with no height because "Smooth" is the first page; PageShown opens
    // it for the Fourier page.
    Panel8_->setFixedHeight(0);
    datagraph_ = new TZtGraph(splitter);
    datagraph_->setMinimumSize(480, 300);
    splitter->addWidget(Panel8_);
    splitter->addWidget(datagraph_);
    top->addWidget(splitter, 1);

    popup_ = new QMenu(this);
    QAction* autoscale = popup_->addAction(QStringLiteral("Autoscale"));
    QAction* options = popup_->addAction(QStringLiteral("Graph options"));
    QAction* appearance = popup_->addAction(QStringLiteral("Data appearance"));
    // Both graphs share this one menu, so each action asks the menu which graph it was opened on
    // and does nothing when there is none.
    connect(autoscale, &QAction::triggered, this, [this] {
        if (TZtGraph* graph = MenuGraph(popup_)) graph->Autoscale();
    });
    connect(options, &QAction::triggered, this, [this] {
        if (TZtGraph* graph = MenuGraph(popup_)) graph->ShowClientOptions();
    });
    connect(appearance, &QAction::triggered, this, [this] {
        if (TZtGraph* graph = MenuGraph(popup_)) graph->ShowOutlookOptions();
    });

    connect(objectGroup_, &QButtonGroup::idClicked, this, &TSmoothForm::objectGroupClick);
    // Connected only after the tabs are added: adding the first tab already emits currentChanged,
    // and PageShown uses Panel8_, which does not exist at that point.
    connect(pages_, &QTabWidget::currentChanged, this, &TSmoothForm::PageShown);
    connect(undo, &QPushButton::clicked, this, &TSmoothForm::undoButtonClick);
    connect(accept, &QPushButton::clicked, this, &TSmoothForm::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The graphs are child widgets and are deleted by the base class destructor, after editor_ is
// gone. Detaching them here keeps them from holding pointers to the editor's destroyed containers.
TSmoothForm::~TSmoothForm() {
    datagraph_->SetDataContainer(nullptr);
    freqgraph_->SetDataContainer(nullptr);
}

QWidget* TSmoothForm::BuildSmoothPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Savitzky Golay"), page);
    auto* groupLayout = new QVBoxLayout(group);
    savgolay_ = new QButtonGroup(this);
    const char* items[] = {"no smoothing", "5 points", "11 points", "25 points"};
    // The button id is the level number given to the editor, 0 for no smoothing up to 3 for 25
    // points, so the order of the items matters.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(items[i]), group);
        savgolay_->addButton(radio, i);
        groupLayout->addWidget(radio);
    }
    layout->addWidget(group);
    spikerejectcheckbox_ = new QCheckBox(QStringLiteral("Spike rejection"), page);
    layout->addWidget(spikerejectcheckbox_);
    auto* apply = new QPushButton(QStringLiteral("Apply"), page);
    layout->addWidget(apply);
    layout->addStretch();
    // idClicked and clicked answer the user only. Setting a button from code, as SetData does with
    // the stored level, therefore starts no smoothing.
    connect(savgolay_, &QButtonGroup::idClicked, this, &TSmoothForm::savgolayRadioGroupClick);
    connect(spikerejectcheckbox_, &QCheckBox::clicked, this, &TSmoothForm::savgolayRadioGroupClick);
    connect(apply, &QPushButton::clicked, this, &TSmoothForm::Button5Click);
    return page;
}

QWidget* TSmoothForm::BuildFftPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* lowPass = new QGroupBox(QStringLiteral("Low pass filter"), page);
    auto* lowLayout = new QHBoxLayout(lowPass);
    lowLayout->addWidget(new QLabel(QStringLiteral("Cut off"), lowPass));
    Kedit2_ = NumberField(lowPass);
    lowLayout->addWidget(Kedit2_);
    auto* lowApply = new QPushButton(QStringLiteral("Apply"), lowPass);
    lowLayout->addWidget(lowApply);
    layout->addWidget(lowPass);

    auto* band = new QGroupBox(QStringLiteral("Band reject filter"), page);
    auto* bandLayout = new QVBoxLayout(band);
    auto* cutRow = new QHBoxLayout();
    cutRow->addWidget(new QLabel(QStringLiteral("Cut off"), band));
    Kedit1_ = NumberField(band);
    cutRow->addWidget(Kedit1_);
    bandLayout->addLayout(cutRow);
    auto* widthRow = new QHBoxLayout();
    widthRow->addWidget(new QLabel(QStringLiteral("Band-width"), band));
    Kedit3_ = NumberField(band);
    widthRow->addWidget(Kedit3_);
    bandLayout->addLayout(widthRow);
    harmonicCheckBox_ = new QCheckBox(QStringLiteral("remove harmonics"), band);
    bandLayout->addWidget(harmonicCheckBox_);
    auto* bandApply = new QPushButton(QStringLiteral("Apply"), band);
    bandLayout->addWidget(bandApply);
    layout->addWidget(band);
    layout->addStretch();
    connect(lowApply, &QPushButton::clicked, this, &TSmoothForm::Button4Click);
    connect(bandApply, &QPushButton::clicked, this, &TSmoothForm::Button6Click);
    return page;
}

QWidget* TSmoothForm::BuildPointPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Change point by mousedrag"), page);
    auto* groupLayout = new QVBoxLayout(group);
    mouseeditCheckBox_ = new QCheckBox(QStringLiteral("activate mouse editor"), group);
    groupLayout->addWidget(mouseeditCheckBox_);
    for (const char* line : {"Activate the mouse editor,", "left click a point, and drag it ",
                             "to the desired position"})
        groupLayout->addWidget(new QLabel(QString::fromUtf8(line), group));
    layout->addWidget(group);
    layout->addStretch();
    connect(mouseeditCheckBox_, &QCheckBox::clicked, this, &TSmoothForm::mouseeditCheckBoxClick);
    return page;
}

// Starts a fresh editing session on the line. The axis names and units come from the main graph,
// so they must be set there before this call; mainGraph is also kept, because objectGroupClick
// reads its names again later.
void TSmoothForm::SetData(TZtLine& line, TZtGraph& mainGraph, long double sampleInterval) {
    datagraph_->SetPopupMenu(popup_);
    freqgraph_->SetPopupMenu(popup_);
    TZtAattributes& main = mainGraph.Graphattributes();
    TZtAattributes& data = datagraph_->Graphattributes();
    data.mlegends.XaxisLabel = main.mlegends.XaxisLabel;
    data.maxisoutlook.Xaxis.SetUnit(main.maxisoutlook.Xaxis.UnitText);
    data.mlegends.YaxisLabel = main.mlegends.YaxisLabel;
    data.maxisoutlook.Yaxis.SetUnit(main.maxisoutlook.Yaxis.UnitText);
    freqgraph_->Graphattributes().maxisoutlook.Xaxis.SetUnit("Hz");
    // Neither graph has a title or spectrum axis names of its own.
    data.mlegends.TitleLabel.clear();
    Tlegend& spectrum = freqgraph_->Graphattributes().mlegends;
    spectrum.TitleLabel.clear();
    spectrum.XaxisLabel.clear();
    spectrum.YaxisLabel.clear();
    mainGraph_ = &mainGraph;

    // A second call replaces editor_ and destroys the containers of the previous one, so both
    // graphs must let go of them first.
    datagraph_->SetDataContainer(nullptr);
    freqgraph_->SetDataContainer(nullptr);
    editor_ = std::make_unique<SmoothEditor>(line, sampleInterval);
    // The working curve gets an outlook of its own before its line size is set, so the change to 2
    // applies to this curve's own settings.
    editor_->TestData().SetOwnOutlook(true);
    editor_->TestData().OwnOutlook()->linesize = 2;
    datagraph_->SetDataContainer(&editor_->TestData());
    freqgraph_->SetDataContainer(&editor_->FreqData());
    // Scaling has to wait until the new containers are attached, since it fits the axes to the
    // data the graph holds.
    datagraph_->Autoscale();
    freqgraph_->Autoscale();
    SetFilterLimits();

    objectGroup_->button(0)->setText(ToQString(main.mlegends.YaxisLabel));
    objectGroup_->button(1)->setText(ToQString(main.mlegends.ZaxisLabel));
    objectGroup_->button(0)->setChecked(true);
    objectselectPanel_->setVisible(ShowsColumnChoice(main.mlegends.ZaxisLabel));
    // The level comes from the program-wide setting and must be 0 to 3: button() returns null for
    // an id that is not in the group.
    savgolay_->button(SmoothingLevel::Program().Level())->setChecked(true);
}

void TSmoothForm::objectGroupClick() {
    if (!editor_) return;
    const bool z = objectGroup_->checkedId() == 1;
    // Clicking the button that is already chosen also emits idClicked. Returning here keeps the
    // zoom and the typed filter values in that case.
    if (z == (editor_->Edited() == EditedColumn::Z)) return;
    editor_->SetEditedColumn(z ? EditedColumn::Z : EditedColumn::Y);
    const Tlegend& main = mainGraph_->Graphattributes().mlegends;
    // The data graph draws the edited column on its Y axis, so that axis takes the main graph's Z
    // name while Z is edited. Scales and filter limits are then set anew for the other column.
    datagraph_->Graphattributes().mlegends.YaxisLabel = z ? main.ZaxisLabel : main.YaxisLabel;
    datagraph_->Autoscale();
    freqgraph_->Autoscale();
    SetFilterLimits();
}

// Serves the level buttons and the spike box alike. It reads both controls, so a click on either
// one passes on the complete choice.
void TSmoothForm::savgolayRadioGroupClick() {
    if (!editor_) return;
    editor_->ChooseLevel(savgolay_->checkedId(), spikerejectcheckbox_->isChecked());
    RedrawData();
}

void TSmoothForm::Button5Click() {
    if (!editor_) return;
    editor_->ApplySmoothing(savgolay_->checkedId(), spikerejectcheckbox_->isChecked());
    RedrawData();
}

void TSmoothForm::Button4Click() {
    // The field is validated before its value is read; an entry that fails leaves the working copy
    // untouched.
    if (!editor_ || !Kedit2_->Validate()) return;
    RunGuarded(Messages, this, [this] { editor_->LowPass(Kedit2_->value()); });
    RedrawData();
}

void TSmoothForm::Button6Click() {
    // The checks stop at the first failure: with a bad cut-off, the band-width field is not
    // validated until the next click. The filter runs only when both pass.
    if (!editor_ || !Kedit1_->Validate() || !Kedit3_->Validate()) return;
    RunGuarded(Messages, this, [this] {
        editor_->BandReject(Kedit1_->value(), Kedit3_->value(), harmonicCheckBox_->isChecked());
    });
    RedrawData();
}

void TSmoothForm::mouseeditCheckBoxClick() {
    datagraph_->SetPointEditMode(mouseeditCheckBox_->isChecked());
}

void TSmoothForm::undoButtonClick() {
    if (!editor_) return;
    editor_->Undo();
    RedrawData();
}

void TSmoothForm::Button1Click() {
    // The edits must be accepted before the dialog closes, as a caller may read the result as soon
    // as the modal call returns. Without an editor the window simply closes.
    if (editor_) editor_->Accept();
    accept();
}

// shownPage_ still holds the page being left when this starts, which is how leaving the point page
// is recognised; it is updated only after that test.
void TSmoothForm::PageShown(int page) {
    // Leaving "Change point" switches the point editor off.
    if (shownPage_ == kPointPage && page != kPointPage && mouseeditCheckBox_->isChecked()) {
        mouseeditCheckBox_->setChecked(false);
        // Called directly because setChecked emits no clicked signal; without this call the box
        // would be clear while the graph stayed in point edit mode.
        mouseeditCheckBoxClick();
    }
    shownPage_ = page;
    Panel8_->setFixedHeight(page == kFftPage ? kSpectrumHeight : 0);
}

// Needs an editor, which both callers make sure of. The two cut-off fields get the same range and
// starting value, and anything typed in the three fields is overwritten.
void TSmoothForm::SetFilterLimits() {
    const SmoothFilterLimits limits = editor_->Limits();
    for (TKedit* cutOff : {Kedit2_, Kedit1_}) {
        cutOff->min_value = limits.cutOffMin;
        cutOff->max_value = limits.cutOffMax;
        cutOff->Setvalue(limits.cutOffValue);
    }
    Kedit3_->min_value = limits.bandWidthMin;
    Kedit3_->max_value = limits.bandWidthMax;
    Kedit3_->Setvalue(limits.bandWidthValue);
}

// Also needs an editor. It does not call Autoscale, unlike SetData and a change of column, so the
// axes are not fitted again after each edit.
void TSmoothForm::RedrawData() {
    editor_->TestData().Notify(TZtContainer::kNotifyChanged);
    datagraph_->Refresh();
}
