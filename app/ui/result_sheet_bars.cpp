/*
 * Builds the controls around the result page's graphs and keeps them in step with the view set-up.
 * Control flows two ways: clicks either run a set-up call or a graph command through the guard, or
 * go out through the event functions, while ShowSetUp and ShowExtraGraphs copy what the set-up
 * decided back into bars, buttons, tabs and graphs. Events are wired to click signals, so button
 * states changed from code raise none of them. The channel list has no click signal for this, so a
 * shared flag marks the changes made by code. The constructor has to finish the layout and each
 * bar before the steps that add to them.
 */
#include "app/ui/result_sheet_bars.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/graph_view_tools.h"
#include "app/overlay_list.h"
#include "app/ui/wrapping_row_layout.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "parameters/ui/tkedit.h"

namespace {

// The position is the button's id in sweepGroup_ and the number given to ApplySweepView, so
// "Log(I)/E" is 2. Reordering the captions alone would put them on the wrong views.
constexpr const char* kSweepCaptions[] = {"I/E", "E/I", "Log(I)/E", "E/Log(I)"};
// The constructor reads one caption for each element of impedanceButtons_, so the two lengths have
// to stay equal. The position is also the choice passed to ApplyImpedanceView: "Cole" is 8.
constexpr const char* kImpedanceCaptions[] = {"|Z|,Phi", "Rs, Cs",  "Z', Z''", "Y', Y''", "Z,freq",
                                              "Y,freq",  "epsilon", "Tan(d)",  "Cole",    "EIamp"};
// The button's position is its extra plot choice (its tag).
constexpr const char* kExtraPlotCaptions[] = {" X ", "Ain", "ocp", "pre", "Q", "Rs", "Cs"};
// Counted from 0 in kExtraPlotCaptions this is "Q"; moving that caption means changing this number
// too.
constexpr std::int32_t kChargeChoice = 4;
constexpr int kSidePagesWidth = 180;
// In the order of ExtraPlotChoice.
constexpr const char* kChargePlotCaptions[] = {"Q/t",    "C%/t",   "P/t",    "U/t",
                                               "Q%/cls", "U%/cls", "C%/cls", "Uc/cls"};
// The row is passed on as the label choice, so "label 5th" sends 3, not 5.
constexpr const char* kPointLabelItems[] = {"no labels",  "label all",   "label 2nd",
                                            "label 5th",  "label 10th",  "label 20th",
                                            "label 50th", "label 100th", "label 200th"};

}  // namespace

// The order of the steps matters: the strip layout must exist before the first AddBar,
// styleToolBar_ before BuildScaleMenu, and sidePages_ before BuildChannelPage. The view and the
// graphs are kept as references, so both must outlive this widget.
ResultSheetBars::ResultSheetBars(ResultViewSetup& view, const ResultSheetGraphs& graphs,
                                 GuardedRun guard, QWidget* parent)
    : QWidget(parent), view_(view), graphs_(graphs), guard_(std::move(guard)) {
    setObjectName("ResultSheetBars");
    // The bars shown differ by technique; at a narrow width they wrap into a second row.
    auto* strip = new WrappingRowLayout(this);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(2);

    // These buttons get no QButtonGroup, because an exclusive group would not let the user raise
    // the one that is down. ImpedanceButtonClicked does the grouping by hand.
    fraToolBar_ = AddBar("FRAToolBar1");
    for (std::size_t i = 0; i < impedanceButtons_.size(); ++i) {
        impedanceButtons_[i] = AddButton(fraToolBar_, kImpedanceCaptions[i]);
        connect(impedanceButtons_[i], &QToolButton::clicked, this,
                [this, i] { ImpedanceButtonClicked(static_cast<std::int32_t>(i)); });
    }
    impedanceButtons_[0]->setChecked(true);
    SetAmplitudeButtonVisible(false);

    logIToolBar_ = AddBar("LogIToolBar");
    // A QButtonGroup is exclusive by default, so one sweep button stays down once the first is
    // checked, and checkedId() gives its position.
    sweepGroup_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < sweepButtons_.size(); ++i) {
        sweepButtons_[i] = AddButton(logIToolBar_, kSweepCaptions[i]);
        sweepGroup_->addButton(sweepButtons_[i], static_cast<int>(i));
    }
    sweepButtons_[0]->setChecked(true);
    connect(sweepGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        // The handler captures the local id by reference, so guard_ has to run it before
        // returning; storing it for later would leave a dangling reference.
        guard_("show the sweep view", [&] {
            view_.ApplySweepView(id);
            view_.Host().RedrawResultGraph();
        });
    });

    // The corrections and the pulse and axis views act through their own commands; here
    // the set-up only decides when they are offered and reads "Idens".
    dcAppearanceBar_ = AddBar("DCappearancebar");
    ecorButton_ = AddButton(dcAppearanceBar_, "Ecor");
    idensButton_ = AddButton(dcAppearanceBar_, "Idens");
    sqrwvToolBar_ = AddBar("sqrwvToolBar");
    auto* pulseGroup = new QButtonGroup(this);
    const std::array<const char*, 3> pulseCaptions = {" N ", "F", "B"};
    for (std::size_t i = 0; i < pulseButtons_.size(); ++i) {
        pulseButtons_[i] = AddButton(sqrwvToolBar_, pulseCaptions[i]);
        pulseGroup->addButton(pulseButtons_[i]);
    }
    pulseButtons_[0]->setChecked(true);
    leftrightToolBar_ = AddBar("leftrightToolBar");
    const std::array<const char*, 3> axisCaptions = {" L ", "R", "2nd"};
    // Unlike the pulse buttons these are not grouped, so several can be down at once.
    for (std::size_t i = 0; i < axisButtons_.size(); ++i)
        axisButtons_[i] = AddButton(leftrightToolBar_, axisCaptions[i]);
    // " L " and "R" are down at start: a zoom acts on both Y axes.
    axisButtons_[0]->setChecked(true);
    axisButtons_[1]->setChecked(true);

    styleToolBar_ = AddBar("StyleToolBar");
    // Called before the style buttons are made, which puts "Scale" first on the bar.
    BuildScaleMenu();
    auto* styleGroup = new QButtonGroup(this);
    const std::array<const char*, 3> styleCaptions = {"2D ", "3D", "3Di"};
    const std::array<const char*, 3> styleNames = {"ToolButton5", "ToolButton6", "ToolButton3Di"};
    for (std::size_t i = 0; i < styleButtons_.size(); ++i) {
        styleButtons_[i] = AddButton(styleToolBar_, styleCaptions[i]);
        styleButtons_[i]->setObjectName(styleNames[i]);
        styleGroup->addButton(styleButtons_[i]);
    }
    styleButtons_[0]->setChecked(true);

    extraPlotBar_ = AddBar("ToolBar14");
    // The ids are the positions in kExtraPlotCaptions, and idClicked hands them unchanged to
    // OnExtraPlot: a click on "ocp" reports 2.
    extraPlotGroup_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < extraPlotButtons_.size(); ++i) {
        extraPlotButtons_[i] = AddButton(extraPlotBar_, kExtraPlotCaptions[i]);
        extraPlotGroup_->addButton(extraPlotButtons_[i], static_cast<int>(i));
    }
    extraPlotButtons_[0]->setChecked(true);
    connect(extraPlotGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        if (OnExtraPlot) OnExtraPlot(id);
    });
    BuildChargeBar();

    // The panel is a child of this widget but is not added to the strip layout. The same holds for
    // the charge bar panel, the side pages and the "E scan" page, which are reached through their
    // accessors.
    actionPanel_ = new QWidget(this);
    actionPanel_->setObjectName("Panel3");
    auto* actions = new QHBoxLayout(actionPanel_);
    actions->setContentsMargins(0, 0, 0, 0);
    // All three buttons start as children of the action panel. The third is later added to the
    // set-value layout, which reparents it to setValuePanel_, so it shows and hides together with
    // the edit.
    for (QToolButton*& button : actionButtons_) button = new QToolButton(actionPanel_);
    actions->addWidget(actionButtons_[0]);
    actions->addWidget(actionButtons_[1]);
    setValuePanel_ = new QWidget(actionPanel_);
    setValuePanel_->setObjectName("PanelSetE");
    auto* setValue = new QHBoxLayout(setValuePanel_);
    setValue->setContentsMargins(0, 0, 0, 0);
    applyCAEdit_ = new TKedit(setValuePanel_);
    applyCAEdit_->setObjectName("ApplyCAEdit");
    applyCAEdit_->valueFormat = "#0.000####";
    applyCAEdit_->Setvalue(0);
    unitLabel_ = new QLabel("V", setValuePanel_);
    unitLabel_->setObjectName("Label31");
    setValue->addWidget(applyCAEdit_);
    setValue->addWidget(unitLabel_);
    setValue->addWidget(actionButtons_[2]);
    actions->addWidget(setValuePanel_);
    actions->addStretch(1);
    actionPanel_->hide();

    // Both menu items start disabled; ShowSetUp enables them when the set-up allows it.
    setPhaseItem_ = new QAction("Set phase", this);
    setPhaseItem_->setObjectName("Setphase1");
    setPhaseItem_->setEnabled(false);
    cvPlotsItem_ = new QAction("CV plots", this);
    cvPlotsItem_->setObjectName("CVplots1");
    cvPlotsItem_->setEnabled(false);

    sidePages_ = new QTabWidget(this);
    sidePages_->setObjectName("PageControl5");
    sidePages_->setMaximumWidth(kSidePagesWidth);
    scanSheet_ = new QWidget(sidePages_);
    scanSheet_->setObjectName("scanSheet");
    auto* scanLayout = new QVBoxLayout(scanSheet_);
    scanLayout->setContentsMargins(0, 0, 0, 0);
    allExtraButton_ = new QPushButton("All extradata", scanSheet_);
    allExtraButton_->setObjectName("allextraButton");
    connect(allExtraButton_, &QPushButton::clicked, this, [this] {
        if (OnAllExtraData) OnAllExtraData();
    });
    scanLayout->addWidget(allExtraButton_);
    hideAllButton_ = new QPushButton("Hide all", scanSheet_);
    hideAllButton_->setObjectName("hideallButton");
    showAllButton_ = new QPushButton("Show all", scanSheet_);
    showAllButton_->setObjectName("Showallbutton");
    auto* showButtons = new QHBoxLayout;
    showButtons->addWidget(hideAllButton_);
    showButtons->addWidget(showAllButton_);
    scanLayout->addLayout(showButtons);
    hidePreviousBox_ = new QCheckBox("Hide previous", scanSheet_);
    hidePreviousBox_->setObjectName("HidePrevScans");
    scanLayout->addWidget(hidePreviousBox_);
    labelBox_ = new QComboBox(scanSheet_);
    labelBox_->setObjectName("labelComboBox");
    for (const char* item : kPointLabelItems) labelBox_->addItem(item);
    // Connected only after the items are in: adding the first item moves the current index from -1
    // to 0, which would otherwise already call the graphs during construction.
    connect(labelBox_, &QComboBox::currentIndexChanged, this, [this](int choice) {
        for (TZtGraph* graph : {&graphs_.result, &graphs_.extra1, &graphs_.extra2})
            graph->SetPointLabels(static_cast<std::uint16_t>(choice));
    });
    scanLayout->addWidget(labelBox_);
    connect(hideAllButton_, &QPushButton::clicked, this, [this] {
        if (OnShowAllScans) OnShowAllScans(false);
    });
    connect(showAllButton_, &QPushButton::clicked, this, [this] {
        if (OnShowAllScans) OnShowAllScans(true);
    });
    connect(hidePreviousBox_, &QCheckBox::clicked, this, [this](bool checked) {
        if (OnHidePreviousScans) OnHidePreviousScans(checked);
    });
    sidePages_->addTab(scanSheet_, "Scan");
    BuildChannelPage();
    // The tab can only be hidden once BuildChannelPage has added it, since SetTabShown ignores a
    // page it cannot find.
    SetTabShown(sidePages_, chanSheet_, false);

    // Stays a hidden child of this widget until PlaceEscanSheet moves it into the main tab widget.
    escanSheet_ = new QWidget(this);
    escanSheet_->setObjectName("EscanFRASheet");
    escanSheet_->hide();
}

// Takes a snapshot of the current check states. Right after construction it gives sweep 0,
// impedance 0 and both down flags false; an impedance value of -1 means that all those buttons are
// up.
ResultViewButtons ResultSheetBars::Buttons(bool multiView) const {
    ResultViewButtons buttons;
    buttons.multiView = multiView;
    buttons.sweepButton = sweepGroup_->checkedId();
    buttons.impedanceButton = ImpedanceChoice();
    buttons.chargeButtonDown = extraPlotButtons_[kChargeChoice]->isChecked();
    buttons.idensityDown = idensButton_->isChecked();
    return buttons;
}

// ShowExtraGraphs comes last because it builds on earlier steps: it writes names over the rows
// that FillChannelList made, and whether "Q" can be shown down depends on the enabled state set
// here.
void ResultSheetBars::ShowSetUp() {
    const ResultViewControls& controls = view_.Controls();
    logIToolBar_->setVisible(controls.logIToolBar);
    fraToolBar_->setVisible(controls.fraToolBar);
    dcAppearanceBar_->setVisible(controls.dcAppearanceBar);
    sqrwvToolBar_->setVisible(controls.sqrwvToolBar);
    leftrightToolBar_->setVisible(controls.leftrightToolBar);
    actionPanel_->setVisible(controls.actionPanel);
    setValuePanel_->setVisible(controls.setValuePanel);
    // The bounds and the unit are taken over only while the panel is offered; otherwise the edit
    // keeps its previous ones.
    if (controls.setValuePanel) {
        applyCAEdit_->min_value = controls.setValueMin;
        applyCAEdit_->max_value = controls.setValueMax;
        unitLabel_->setText(QString::fromStdString(controls.setValueUnit));
    }
    EnableStyleButtons();
    setPhaseItem_->setEnabled(controls.setPhaseItem);
    cvPlotsItem_->setEnabled(controls.cvPlotsItem);
    QToolButton* charge = extraPlotButtons_[kChargeChoice];
    charge->setEnabled(controls.chargeButton);
    // The shown plot stays until the user picks another; only the button is released.
    if (controls.releaseChargeButton) extraPlotButtons_[0]->setChecked(true);
    for (TZtGraph* graph : {&graphs_.result, &graphs_.extra1, &graphs_.extra2})
        graph->SegmentLines = controls.segmentLines;
    // Without a value the list keeps its rows and check marks. With one it is rebuilt and every
    // row is checked again.
    if (controls.analogChannelItems) FillChannelList(*controls.analogChannelItems);
    // Until PlaceEscanSheet has been called there is no tab widget to show the page in.
    if (mainPages_ != nullptr) SetTabShown(mainPages_, escanSheet_, controls.escanSheet);
    ShowExtraGraphs();
}

void ResultSheetBars::ShowExtraGraphs() {
    const ExtraGraphsLayout& extra = view_.ExtraGraphs();
    graphs_.extra1.SetDataContainer(extra.firstSource);
    graphs_.extra2.SetDataContainer(extra.secondSource);
    graphs_.extra2.setVisible(extra.secondVisible);
    graphs_.extraPanel.setVisible(extra.panelVisible);
    // Names and rows may differ in number, and only the common part is renamed: with 8 rows and 3
    // names, rows 0 to 2 change and the others keep their text.
    const int named =
        std::min(channelListBox_->count(), static_cast<int>(extra.channelNames.size()));
    // setText emits itemChanged just as a check mark does. Without the flag each renamed row would
    // run ChannelChecksChanged and redraw the extra graphs.
    fillingChannels_ = true;
    for (int i = 0; i < named; ++i)
        channelListBox_->item(i)->setText(
            QString::fromStdString(extra.channelNames[static_cast<std::size_t>(i)]));
    fillingChannels_ = false;
    SetTabShown(sidePages_, chanSheet_, extra.channelSheet);
    ShowExtraPlotButton(view_.ExtraPlotKind());
    chargeBarPanel_->setVisible(extra.extraPlotToolBar);
    // The set-up titles the charge plot "Charge" whatever it shows: the computation's labels
    // stand.
    if (view_.ExtraPlotKind() == kChargeChoice && chargeLabels_) {
        ApplyChargePlotLabels();
        graphs_.extra1.Refresh();
    }
}

// The position is cast straight to the enum, so the buttons, kChargePlotCaptions and
// ExtraPlotChoice must share one order. If no button were down, the first choice would be
// returned.
ExtraPlotChoice ResultSheetBars::ChargePlotChoice() const {
    for (std::size_t i = 0; i < chargeButtons_.size(); ++i)
        if (chargeButtons_[i]->isChecked()) return static_cast<ExtraPlotChoice>(i);
    return ExtraPlotChoice::ChargeOverTime;
}

// The labels are stored first, since ApplyChargePlotLabels reads them from the member and
// ShowExtraGraphs applies them again after later set-ups. The graph is not refreshed here.
void ResultSheetBars::ShowChargePlotLabels(const ExtraPlotLabels& labels) {
    chargeLabels_ = labels;
    ApplyChargePlotLabels();
}

// chargeLabels_ must hold a value, as it is dereferenced unchecked; both callers make sure of
// that. The title is emptied and the Y axis made linear whatever they were before. The density
// step comes last so that it works on the units just written.
void ResultSheetBars::ApplyChargePlotLabels() {
    TZtAattributes& graph = graphs_.extra1.Graphattributes();
    Tlegend& legend = graph.mlegends;
    legend.TitleLabel.clear();
    legend.XaxisLabel = chargeLabels_->xLabel;
    legend.YaxisLabel = chargeLabels_->yLabel;
    graph.maxisoutlook.Xaxis.UnitText = chargeLabels_->xUnit;
    graph.maxisoutlook.Yaxis.UnitText = chargeLabels_->yUnit;
    graph.maxisoutlook.Yaxis.transform = ttransform::_linear;
    // A charge in C follows "Idens" as the set-up's charge axis does.
    ApplyChargeDensity(graph, idensButton_->isChecked());
}

void ResultSheetBars::BuildChargeBar() {
    chargeBarPanel_ = new QWidget(this);
    chargeBarPanel_->setObjectName("ControlBarExtraplot");
    // As narrow as its buttons: the extra graphs take the panel's width.
    chargeBarPanel_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(chargeBarPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    chargeBar_ = new QToolBar(chargeBarPanel_);
    chargeBar_->setObjectName("ToolBarextraplot");
    chargeBar_->setOrientation(Qt::Vertical);
    chargeBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(chargeBar_);
    layout->addStretch(1);
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < chargeButtons_.size(); ++i) {
        chargeButtons_[i] = AddButton(chargeBar_, kChargePlotCaptions[i]);
        // The names run from "ToolButton45" for position 0 to "ToolButton52" for position 7.
        chargeButtons_[i]->setObjectName(QString("ToolButton%1").arg(45 + static_cast<int>(i)));
        group->addButton(chargeButtons_[i], static_cast<int>(i));
    }
    chargeButtons_[0]->setChecked(true);
    // Every button stays in view: the extra panel is no lower than the bar while it shows.
    chargeBar_->setMinimumHeight(chargeBar_->sizeHint().height());
    // The clicked id is dropped. The button is already down when the signal arrives, so a listener
    // can read the choice from ChargePlotChoice().
    connect(group, &QButtonGroup::idClicked, this, [this] {
        if (OnChargePlot) OnChargePlot();
    });
    chargeBarPanel_->hide();
}

void ResultSheetBars::BuildScaleMenu() {
    scaleMenu_ = new QMenu(this);
    scaleMenu_->setObjectName("scalePopupMenu");
    // Every menu command goes through this helper, so each one runs under guard_. The connection
    // copies the command but keeps only the pointer to doing, which must therefore stay valid as
    // long as the menu; string literals do.
    const auto add = [this](const char* name, const char* caption, const char* doing,
                            const std::function<void()>& command) {
        QAction* item = scaleMenu_->addAction(caption);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this,
                [this, doing, command] { guard_(doing, command); });
        return item;
    };
    add("Autoscale2", "Autoscale", "autoscale the graphs", [this] {
        for (TZtGraph* graph : {&graphs_.result, &graphs_.extra1, &graphs_.extra2})
            graph->Autoscale();
    });
    const std::array<const char*, 3> axisNames = {"ScaleXaxis2", "ScaleYaxis2", "ScaleZaxis2"};
    const std::array<const char*, 3> axisCaptions = {"Scale X axis", "Scale Y axis",
                                                     "Scale Z axis"};
    // The graph's axis numbers start at 1 and the arrays at 0: axis 2 takes element 1, "Scale Y
    // axis", and calls ShowAxisOptions(2).
    for (std::int32_t axis = 1; axis <= 3; ++axis)
        add(axisNames.at(Index(axis - 1)), axisCaptions.at(Index(axis - 1)), "scale the axis",
            [this, axis] { graphs_.result.ShowAxisOptions(axis); });
    scaleMenu_->addSeparator();
    // A checkable item has toggled before it reports the click.
    invertXItem_ = add("InvertXaxis1", "Invert X axis", "invert the X axis", [this] {
        graphs_.result.SetXInverted(invertXItem_->isChecked());
        graphs_.result.Refresh();
    });
    invertYItem_ = add("InvertYaxis1", "Invert Y axis", "invert the Y axis", [this] {
        graphs_.result.SetYInverted(invertYItem_->isChecked());
        graphs_.result.Refresh();
    });
    swapXYItem_ = add("SwapXYaxis1", "Swap XY axis", "swap the axes", [this] {
        graphs_.result.SetXYSwapped(swapXYItem_->isChecked());
        graphs_.result.Refresh();
    });
    for (QAction* item : {invertXItem_, invertYItem_, swapXYItem_}) item->setCheckable(true);

    scaleButton_ = new QToolButton(styleToolBar_);
    scaleButton_->setObjectName("scaleToolButton");
    scaleButton_->setText("Scale");
    scaleButton_->setMenu(scaleMenu_);
    scaleButton_->setPopupMode(QToolButton::InstantPopup);
    styleToolBar_->addWidget(scaleButton_);
}

void ResultSheetBars::BuildChannelPage() {
    chanSheet_ = new QWidget(sidePages_);
    chanSheet_->setObjectName("ChanSheet");
    auto* layout = new QVBoxLayout(chanSheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    channelListBox_ = new QListWidget(chanSheet_);
    channelListBox_->setObjectName("channelListBox");
    // itemChanged reports changes of text and flags as well as check marks, from code as well as
    // from the user. Code that edits rows has to set fillingChannels_ around it.
    connect(channelListBox_, &QListWidget::itemChanged, this, [this] {
        if (!fillingChannels_) ChannelChecksChanged();
    });
    layout->addWidget(channelListBox_, 1);
    struct Entry {
        const char* name;
        const char* caption;
        std::function<void()> handler;
    };
    // The order is fixed twice: the header's accessors pick these buttons by position, and the
    // loop below lays them out by it.
    const std::array<Entry, 5> entries = {{
        {"Button15", "Option",
         [this] { guard_("show the graph options", [&] { graphs_.extra1.ShowClientOptions(); }); }},
        {"Button23", "Data appear",
         [this] {
             guard_("show the data appearance", [&] { graphs_.extra1.ShowOutlookOptions(); });
             channelListBox_->viewport()->update();
         }},
        {"Button24", "Copy",
         [this] { guard_("copy the graph", [&] { graphs_.extra1.CopyToClipboard(); }); }},
        {"hidechannelsButton", "Hide all", [this] { ShowAllChannels(false); }},
        {"showchannelsButton", "Show all", [this] { ShowAllChannels(true); }},
    }};
    auto* buttons = new QGridLayout;
    // Two buttons to a row: "Hide all" at 3 goes to row 1, column 1, and "Show all" at 4 to row 2,
    // column 0.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* button = new QPushButton(entries[i].caption, chanSheet_);
        button->setObjectName(entries[i].name);
        connect(button, &QPushButton::clicked, this, entries[i].handler);
        buttons->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
        channelButtons_[i] = button;
    }
    layout->addLayout(buttons);
    sidePages_->addTab(chanSheet_, "Chan");
}

// Row i stands for element i of the flags passed to ShowCurves, so the rows have to keep the order
// of the curves. If ShowCurves throws, the redraw is skipped.
void ResultSheetBars::ChannelChecksChanged() {
    guard_("show the checked channels", [&] {
        std::vector<bool> checks;
        for (int i = 0; i < channelListBox_->count(); ++i)
            checks.push_back(channelListBox_->item(i)->checkState() == Qt::Checked);
        ShowCurves(graphs_.analogInputs, checks);
        RedrawExtraGraphs();
    });
}

// The flag holds back the signal of each row, and the explicit call at the end applies all marks
// together. Eight rows thus cost one redraw instead of up to eight.
void ResultSheetBars::ShowAllChannels(bool shown) {
    fillingChannels_ = true;
    for (int i = 0; i < channelListBox_->count(); ++i)
        channelListBox_->item(i)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    fillingChannels_ = false;
    ChannelChecksChanged();
}

void ResultSheetBars::RedrawExtraGraphs() {
    graphs_.extra1.Refresh();
    graphs_.extra2.Refresh();
}

// A default action gives the button its text and enabled state and is triggered by the click, so
// nothing else needs connecting. The third button sits in the set-value panel.
void ResultSheetBars::SetActions(QAction* reverseScan, QAction* pause, QAction* setValue) {
    actionButtons_[0]->setDefaultAction(reverseScan);
    actionButtons_[1]->setDefaultAction(pause);
    actionButtons_[2]->setDefaultAction(setValue);
}

// Goes to the top with stretch 1, so the list takes the spare height. The cast relies on the
// constructor having given scanSheet_ a QVBoxLayout.
void ResultSheetBars::PlaceScanList(QWidget* scanList) {
    static_cast<QVBoxLayout*>(scanSheet_->layout())->insertWidget(0, scanList, 1);
}

// The actions must not be null. Whether one has a menu is looked up here, so a menu has to be
// attached before this call for its button to open it at once. Each call starts with a separator.
void ResultSheetBars::AddGraphActions(
    const std::vector<std::pair<QAction*, const char*>>& actions) {
    styleToolBar_->addSeparator();
    for (const auto& [action, name] : actions) {
        auto* button = new QToolButton(styleToolBar_);
        button->setObjectName(name);
        button->setDefaultAction(action);
        if (action->menu() != nullptr) button->setPopupMode(QToolButton::InstantPopup);
        styleToolBar_->addWidget(button);
    }
}

// Position 1 is directly below the list only if PlaceScanList ran first. Called the other way
// round, the list goes in above "All extradata" and that button ends up between the two.
void ResultSheetBars::PlaceScanButtons(QWidget* buttons) {
    static_cast<QVBoxLayout*>(scanSheet_->layout())->insertWidget(1, buttons);
}

// addTab makes the page a child of pages. The pointer is kept for every later ShowSetUp, so pages
// must outlive those calls.
void ResultSheetBars::PlaceEscanSheet(QTabWidget& pages) {
    mainPages_ = &pages;
    pages.addTab(escanSheet_, "E scan");
    SetTabShown(mainPages_, escanSheet_, false);
}

// Changes only what is visible: the check state stays, and ImpedanceChoice still counts the button
// if it is down.
void ResultSheetBars::SetAmplitudeButtonVisible(bool visible) {
    // A tool bar hides its buttons through their actions.
    QToolButton* amplitude = impedanceButtons_[kImpedanceAmplitudeChoice];
    for (QAction* action : fraToolBar_->actions())
        if (fraToolBar_->widgetForAction(action) == amplitude) action->setVisible(visible);
}

// Needs the strip layout already set on this widget. The order of the calls is the order of the
// bars on the strip.
QToolBar* ResultSheetBars::AddBar(const char* name) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout()->addWidget(bar);
    return bar;
}

QToolButton* ResultSheetBars::AddButton(QToolBar* bar, const char* caption, bool checkable) {
    auto* button = new QToolButton(bar);
    button->setText(caption);
    button->setCheckable(checkable);
    bar->addWidget(button);
    return button;
}

std::int32_t ResultSheetBars::ImpedanceChoice() const {
    for (std::size_t i = 0; i < impedanceButtons_.size(); ++i)
        if (impedanceButtons_[i]->isChecked()) return static_cast<std::int32_t>(i);
    return -1;
}

// The button has already toggled on entry. With 0 down, a click on 3 finds 3 down and raises 0, so
// the choice is 3. A second click on 3 finds it up, the loop is skipped and the choice is -1.
void ResultSheetBars::ImpedanceButtonClicked(std::int32_t i) {
    // Grouped buttons that may all be up: a click on the one down raises it, which gives the
    // amplitude view without a button.
    if (impedanceButtons_.at(Index(i))->isChecked())
        for (std::size_t k = 0; k < impedanceButtons_.size(); ++k)
            if (k != Index(i)) impedanceButtons_[k]->setChecked(false);
    guard_("show the impedance view", [&] {
        view_.ApplyImpedanceView(ImpedanceChoice());
        leftrightToolBar_->setVisible(view_.Controls().leftrightToolBar);
        EnableStyleButtons();
    });
}

// Reads the set-up's current controls, so it must run after the set-up has changed them. Disabling
// a button does not raise it.
void ResultSheetBars::EnableStyleButtons() {
    const ResultViewControls& controls = view_.Controls();
    styleButtons_[0]->setEnabled(controls.graphStyleButtons);
    styleButtons_[1]->setEnabled(controls.graphStyleButtons);
    styleButtons_[2]->setEnabled(controls.threeDiButton);
}

// A choice outside the buttons leaves them as they are. Checking one here releases the others
// through the exclusive group and does not raise OnExtraPlot.
void ResultSheetBars::ShowExtraPlotButton(std::int32_t choice) {
    if (choice < 0 || choice >= static_cast<std::int32_t>(extraPlotButtons_.size())) return;
    QToolButton* button = extraPlotButtons_[Index(choice)];
    // A disabled "Q" is shown released: " X " goes down in its place.
    (button->isEnabled() ? button : extraPlotButtons_[0])->setChecked(true);
}

// Hiding keeps the page and its index in the tab widget. A page that is not in it gives -1 and is
// ignored.
void ResultSheetBars::SetTabShown(QTabWidget* pages, QWidget* page, bool shown) {
    const int index = pages->indexOf(page);
    if (index >= 0) pages->setTabVisible(index, shown);
}

// Rows count from 0 but the texts from 1, so row 0 reads "channel 1"; names from the set-up may
// replace them later. A count of 0 leaves the list empty. The flag keeps the new check marks from
// reaching the curves.
void ResultSheetBars::FillChannelList(std::int32_t count) {
    fillingChannels_ = true;
    channelListBox_->clear();
    for (std::int32_t i = 1; i <= count; ++i) {
        // Passing the list as parent appends the item and lets the list own it, so clear() above
        // deletes the old ones.
        auto* item = new QListWidgetItem(QString("channel %1").arg(i), channelListBox_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    fillingChannels_ = false;
}
