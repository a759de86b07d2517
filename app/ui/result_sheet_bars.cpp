#include "app/ui/result_sheet_bars.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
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

#include "graph/ui/z_man.h"
#include "parameters/ui/tkedit.h"

namespace {

constexpr const char* kSweepCaptions[] = {"I/E", "E/I", "Log(I)/E", "E/Log(I)"};
constexpr const char* kImpedanceCaptions[] = {"|Z|,Phi", "Rs, Cs",  "Z', Z''", "Y', Y''", "Z,freq",
                                              "Y,freq",  "epsilon", "Tan(d)",  "Cole",    "EIamp"};
// The button's position is its extra plot choice (its tag).
constexpr const char* kExtraPlotCaptions[] = {" X ", "Ain", "ocp", "pre", "Q", "Rs", "Cs"};
constexpr std::int32_t kChargeChoice = 4;
constexpr int kSidePagesWidth = 180;

}  // namespace

ResultSheetBars::ResultSheetBars(ResultViewSetup& view, const ResultSheetGraphs& graphs,
                                 GuardedRun guard, QWidget* parent)
    : QWidget(parent), view_(view), graphs_(graphs), guard_(std::move(guard)) {
    setObjectName("ResultSheetBars");
    auto* strip = new QHBoxLayout(this);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(2);

    fraToolBar_ = AddBar("FRAToolBar1");
    for (std::size_t i = 0; i < impedanceButtons_.size(); ++i) {
        impedanceButtons_[i] = AddButton(fraToolBar_, kImpedanceCaptions[i]);
        connect(impedanceButtons_[i], &QToolButton::clicked, this,
                [this, i] { ImpedanceButtonClicked(static_cast<std::int32_t>(i)); });
    }
    impedanceButtons_[0]->setChecked(true);
    SetAmplitudeButtonVisible(false);

    logIToolBar_ = AddBar("LogIToolBar");
    sweepGroup_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < sweepButtons_.size(); ++i) {
        sweepButtons_[i] = AddButton(logIToolBar_, kSweepCaptions[i]);
        sweepGroup_->addButton(sweepButtons_[i], static_cast<int>(i));
    }
    sweepButtons_[0]->setChecked(true);
    connect(sweepGroup_, &QButtonGroup::idClicked, this, [this](int id) {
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
    for (std::size_t i = 0; i < axisButtons_.size(); ++i)
        axisButtons_[i] = AddButton(leftrightToolBar_, axisCaptions[i]);
    // " L " and "R" are down at start: a zoom acts on both Y axes.
    axisButtons_[0]->setChecked(true);
    axisButtons_[1]->setChecked(true);

    styleToolBar_ = AddBar("StyleToolBar");
    auto* styleGroup = new QButtonGroup(this);
    const std::array<const char*, 3> styleCaptions = {"2D ", "3D", "3Di"};
    const std::array<const char*, 3> styleNames = {"ToolButton5", "ToolButton6", "ToolButton3Di"};
    for (std::size_t i = 0; i < styleButtons_.size(); ++i) {
        styleButtons_[i] = AddButton(styleToolBar_, styleCaptions[i]);
        styleButtons_[i]->setObjectName(styleNames[i]);
        styleGroup->addButton(styleButtons_[i]);
    }
    styleButtons_[0]->setChecked(true);

    strip->addStretch(1);
    extraPlotBar_ = AddBar("ToolBar14");
    extraPlotGroup_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < extraPlotButtons_.size(); ++i) {
        extraPlotButtons_[i] = AddButton(extraPlotBar_, kExtraPlotCaptions[i]);
        extraPlotGroup_->addButton(extraPlotButtons_[i], static_cast<int>(i));
    }
    extraPlotButtons_[0]->setChecked(true);
    connect(extraPlotGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        if (OnExtraPlot) OnExtraPlot(id);
    });

    actionPanel_ = new QWidget(this);
    actionPanel_->setObjectName("Panel3");
    auto* actions = new QHBoxLayout(actionPanel_);
    actions->setContentsMargins(0, 0, 0, 0);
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
    chanSheet_ = new QWidget(sidePages_);
    chanSheet_->setObjectName("ChanSheet");
    auto* chanLayout = new QVBoxLayout(chanSheet_);
    chanLayout->setContentsMargins(0, 0, 0, 0);
    channelListBox_ = new QListWidget(chanSheet_);
    channelListBox_->setObjectName("channelListBox");
    chanLayout->addWidget(channelListBox_);
    sidePages_->addTab(chanSheet_, "Chan");
    SetTabShown(sidePages_, chanSheet_, false);

    escanSheet_ = new QWidget(this);
    escanSheet_->setObjectName("EscanFRASheet");
    escanSheet_->hide();
}

ResultViewButtons ResultSheetBars::Buttons(bool multiView) const {
    ResultViewButtons buttons;
    buttons.multiView = multiView;
    buttons.sweepButton = sweepGroup_->checkedId();
    buttons.impedanceButton = ImpedanceChoice();
    buttons.chargeButtonDown = extraPlotButtons_[kChargeChoice]->isChecked();
    buttons.idensityDown = idensButton_->isChecked();
    return buttons;
}

void ResultSheetBars::ShowSetUp() {
    const ResultViewControls& controls = view_.Controls();
    logIToolBar_->setVisible(controls.logIToolBar);
    fraToolBar_->setVisible(controls.fraToolBar);
    dcAppearanceBar_->setVisible(controls.dcAppearanceBar);
    sqrwvToolBar_->setVisible(controls.sqrwvToolBar);
    leftrightToolBar_->setVisible(controls.leftrightToolBar);
    actionPanel_->setVisible(controls.actionPanel);
    setValuePanel_->setVisible(controls.setValuePanel);
    if (controls.setValuePanel) {
        applyCAEdit_->min_value = controls.setValueMin;
        applyCAEdit_->max_value = controls.setValueMax;
        unitLabel_->setText(QString::fromStdString(controls.setValueUnit));
    }
    styleButtons_[0]->setEnabled(controls.graphStyleButtons);
    styleButtons_[1]->setEnabled(controls.graphStyleButtons);
    styleButtons_[2]->setEnabled(controls.threeDiButton);
    setPhaseItem_->setEnabled(controls.setPhaseItem);
    cvPlotsItem_->setEnabled(controls.cvPlotsItem);
    QToolButton* charge = extraPlotButtons_[kChargeChoice];
    charge->setEnabled(controls.chargeButton);
    // The shown plot stays until the user picks another; only the button is released.
    if (controls.releaseChargeButton) extraPlotButtons_[0]->setChecked(true);
    for (TZtGraph* graph : {&graphs_.result, &graphs_.extra1, &graphs_.extra2})
        graph->SegmentLines = controls.segmentLines;
    if (controls.analogChannelItems) FillChannelList(*controls.analogChannelItems);
    if (mainPages_ != nullptr) SetTabShown(mainPages_, escanSheet_, controls.escanSheet);
    ShowExtraGraphs();
}

void ResultSheetBars::ShowExtraGraphs() {
    const ExtraGraphsLayout& extra = view_.ExtraGraphs();
    graphs_.extra1.SetDataContainer(extra.firstSource);
    graphs_.extra2.SetDataContainer(extra.secondSource);
    graphs_.extra2.setVisible(extra.secondVisible);
    graphs_.extraPanel.setVisible(extra.panelVisible);
    const int named =
        std::min(channelListBox_->count(), static_cast<int>(extra.channelNames.size()));
    for (int i = 0; i < named; ++i)
        channelListBox_->item(i)->setText(
            QString::fromStdString(extra.channelNames[static_cast<std::size_t>(i)]));
    SetTabShown(sidePages_, chanSheet_, extra.channelSheet);
    ShowExtraPlotButton(view_.ExtraPlotKind());
}

void ResultSheetBars::SetActions(QAction* reverseScan, QAction* pause, QAction* setValue) {
    actionButtons_[0]->setDefaultAction(reverseScan);
    actionButtons_[1]->setDefaultAction(pause);
    actionButtons_[2]->setDefaultAction(setValue);
}

void ResultSheetBars::PlaceScanList(QWidget* scanList) {
    static_cast<QVBoxLayout*>(scanSheet_->layout())->insertWidget(0, scanList, 1);
}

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

void ResultSheetBars::PlaceScanButtons(QWidget* buttons) {
    static_cast<QVBoxLayout*>(scanSheet_->layout())->insertWidget(1, buttons);
}

void ResultSheetBars::PlaceEscanSheet(QTabWidget& pages) {
    mainPages_ = &pages;
    pages.addTab(escanSheet_, "E scan");
    SetTabShown(mainPages_, escanSheet_, false);
}

void ResultSheetBars::SetAmplitudeButtonVisible(bool visible) {
    // A tool bar hides its buttons through their actions.
    QToolButton* amplitude = impedanceButtons_[kImpedanceAmplitudeChoice];
    for (QAction* action : fraToolBar_->actions())
        if (fraToolBar_->widgetForAction(action) == amplitude) action->setVisible(visible);
}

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

void ResultSheetBars::ImpedanceButtonClicked(std::int32_t i) {
    // Grouped buttons that may all be up: a click on the one down raises it, which gives the
    // amplitude view without a button.
    if (impedanceButtons_.at(Index(i))->isChecked())
        for (std::size_t k = 0; k < impedanceButtons_.size(); ++k)
            if (k != Index(i)) impedanceButtons_[k]->setChecked(false);
    guard_("show the impedance view", [&] {
        view_.ApplyImpedanceView(ImpedanceChoice());
        leftrightToolBar_->setVisible(view_.Controls().leftrightToolBar);
    });
}

void ResultSheetBars::ShowExtraPlotButton(std::int32_t choice) {
    if (choice < 0 || choice >= static_cast<std::int32_t>(extraPlotButtons_.size())) return;
    QToolButton* button = extraPlotButtons_[Index(choice)];
    // A disabled "Q" is shown released: " X " goes down in its place.
    (button->isEnabled() ? button : extraPlotButtons_[0])->setChecked(true);
}

void ResultSheetBars::SetTabShown(QTabWidget* pages, QWidget* page, bool shown) {
    const int index = pages->indexOf(page);
    if (index >= 0) pages->setTabVisible(index, shown);
}

void ResultSheetBars::FillChannelList(std::int32_t count) {
    channelListBox_->clear();
    for (std::int32_t i = 1; i <= count; ++i) {
        auto* item = new QListWidgetItem(QString("channel %1").arg(i), channelListBox_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}
