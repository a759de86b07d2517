#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/charge_tools.h"
#include "app/result_view_setup.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class TKedit;
class TZtContainer;
class TZtGraph;

// The graphs of the result page that the set-up's decisions are shown on; not owned.
struct ResultSheetGraphs {
    TZtGraph& result;
    TZtGraph& extra1;
    TZtGraph& extra2;
    QWidget& extraPanel;         // holds both extra graphs
    TZtContainer& analogInputs;  // the curves the "Chan" page lists
};

// The result page's controls around the graphs: the strip of tool bars above the result graph
// (sweep and impedance appearances, "Ecor"/"Idens", " N "/"F"/"B", " L "/"R"/"2nd", the graph
// style bar with the "Scale" menu and the extra plot buttons " X " .. "Cs"), the charge plot's
// bar "Q/t" .. "Uc/cls" beside the extra graphs, the action panel under the result graph with
// the set-value edit, the side pages "Scan" (with "All extradata", "Hide all", "Show all",
// "Hide previous" and the point labels) and "Chan" (the analog channel list with its buttons),
// the "E scan" page and the graph menu items "Set phase" and "CV plots".
//
// The bars read their button states into ResultViewButtons for the set-up, run the sweep and
// impedance appearances through it and show what it decided (ShowSetUp, ShowExtraGraphs).
// The "Chan" page, the point labels and the "Scale" menu act on the graphs themselves. The
// extra plot, charge plot and "All extradata" clicks, which the window completes with its
// channel, go out through the events. Lives on the result page (Qt parent); the set-up, the
// graphs and the analog input curves outlive it. GUI thread only.
class ResultSheetBars : public QWidget {
    Q_OBJECT

public:
    // Runs a handler, telling the user what it raised ("cannot <doing>: ...").
    using GuardedRun = std::function<void(const char* doing, const std::function<void()>& handler)>;

    // The appearance buttons run the set-up through guard.
    ResultSheetBars(ResultViewSetup& view, const ResultSheetGraphs& graphs, GuardedRun guard,
                    QWidget* parent = nullptr);

    // The buttons the set-up reads; multiView is the window's tile view.
    ResultViewButtons Buttons(bool multiView) const;
    // Shows the last set-up: tool bars, enabled buttons, menu items, the action panel with the
    // set-value bounds and unit, the line-segment drawing of the three graphs, the analog
    // channel list, the "E scan" page and then the extra graphs (ShowExtraGraphs).
    void ShowSetUp();
    // Shows the extra graphs' sources and layout, the channel names, the "Chan" page and the
    // extra plot button of the current choice.
    void ShowExtraGraphs();

    // The action panel's buttons run these actions (reverse scan, pause, set value).
    void SetActions(QAction* reverseScan, QAction* pause, QAction* setValue);
    // Buttons of the window's actions on the graph style bar, named by buttonNames.
    void AddGraphActions(const std::vector<std::pair<QAction*, const char*>>& actions);
    // Puts the scan list on the "Scan" page.
    void PlaceScanList(QWidget* scanList);
    // The scan list's "Delete" and "Delete all" buttons, below the list.
    void PlaceScanButtons(QWidget* buttons);
    // Adds the "E scan" page to pages (hidden until an impedance potential scan is set up).
    void PlaceEscanSheet(QTabWidget& pages);
    // The "EIamp" button is offered only where the instrument can show amplitudes.
    void SetAmplitudeButtonVisible(bool visible);

    // The charge plot's choice: the first of its buttons that is down.
    ExtraPlotChoice ChargePlotChoice() const;
    // The charge plot was computed: the first extra graph takes its title, axis labels and
    // units, also after later set-ups while it shows the charge plot.
    void ShowChargePlotLabels(const ExtraPlotLabels& labels);

    // An extra plot button was clicked: choice 0..6.
    std::function<void(std::int32_t choice)> OnExtraPlot;
    // A charge plot button ("Q/t" .. "Uc/cls") was clicked.
    std::function<void()> OnChargePlot;
    // "All extradata" was clicked.
    std::function<void()> OnAllExtraData;
    // "Show all" (true) or "Hide all" (false) was clicked.
    std::function<void(bool shown)> OnShowAllScans;
    // "Hide previous" was ticked (true) or cleared.
    std::function<void(bool lastOnly)> OnHidePreviousScans;

    // --- Controls (views owned through Qt's parent chain) ---
    QToolBar* LogIToolBar() const { return logIToolBar_; }
    QToolBar* FRAToolBar1() const { return fraToolBar_; }
    QToolBar* DCappearancebar() const { return dcAppearanceBar_; }
    QToolBar* SqrwvToolBar() const { return sqrwvToolBar_; }
    QToolBar* LeftrightToolBar() const { return leftrightToolBar_; }
    QToolBar* ToolBar14() const { return extraPlotBar_; }
    // The charge plot's bar, shown while the extra graphs show the charge plot.
    QWidget* ControlBarExtraplot() const { return chargeBarPanel_; }
    QToolBar* ToolBarextraplot() const { return chargeBar_; }
    // Charge plot button of choice 0 "Q/t" .. 7 "Uc/cls".
    QToolButton* ChargePlotButton(ExtraPlotChoice choice) const {
        return chargeButtons_.at(static_cast<std::size_t>(choice));
    }
    // "Scale" and its menu: "Autoscale", "Scale X/Y/Z axis", "Invert X/Y axis", "Swap XY axis".
    QToolButton* ScaleButton() const { return scaleButton_; }
    QMenu* ScalePopupMenu() const { return scaleMenu_; }
    QAction* InvertXaxis1() const { return invertXItem_; }
    QAction* InvertYaxis1() const { return invertYItem_; }
    // Its check is the window's swap-axes flag: the result graph draws its X values upwards.
    QAction* SwapXYaxis1() const { return swapXYItem_; }
    // Sweep button 0 "I/E" .. 3 "E/Log(I)".
    QToolButton* SweepButton(std::int32_t i) const { return sweepButtons_.at(Index(i)); }
    // Impedance button 0 "|Z|,Phi" .. 9 "EIamp".
    QToolButton* ImpedanceButton(std::int32_t i) const { return impedanceButtons_.at(Index(i)); }
    // Extra plot button of choice 0 " X " .. 6 "Cs".
    QToolButton* ExtraPlotButton(std::int32_t choice) const {
        return extraPlotButtons_.at(Index(choice));
    }
    QToolButton* EcorrToolButton() const { return ecorButton_; }
    // " N ", "F", "B" (0..2).
    QToolButton* PulseButton(std::int32_t i) const { return pulseButtons_.at(Index(i)); }
    // " L ", "R", "2nd" (0..2).
    QToolButton* AxisButton(std::int32_t i) const { return axisButtons_.at(Index(i)); }
    QToolButton* IdensityToolButton() const { return idensButton_; }
    // "2D ", "3D", "3Di" (0..2); "2D " down at start.
    QToolButton* StyleButton(std::int32_t i) const { return styleButtons_.at(Index(i)); }
    QToolBar* StyleToolBar() const { return styleToolBar_; }
    QWidget* Panel3() const { return actionPanel_; }
    QWidget* PanelSetE() const { return setValuePanel_; }
    TKedit* ApplyCAEdit() const { return applyCAEdit_; }
    QLabel* Label31() const { return unitLabel_; }
    QAction* Setphase1() const { return setPhaseItem_; }
    QAction* CVplots1() const { return cvPlotsItem_; }
    QTabWidget* PageControl5() const { return sidePages_; }
    QWidget* ChanSheet() const { return chanSheet_; }
    QListWidget* ChannelListBox() const { return channelListBox_; }
    // The "Chan" page's "Option", "Data appear", "Copy", "Hide all" and "Show all".
    QPushButton* ChannelOptionButton() const { return channelButtons_[0]; }
    QPushButton* ChannelAppearanceButton() const { return channelButtons_[1]; }
    QPushButton* ChannelCopyButton() const { return channelButtons_[2]; }
    QPushButton* HideChannelsButton() const { return channelButtons_[3]; }
    QPushButton* ShowChannelsButton() const { return channelButtons_[4]; }
    // The point labels of the result graph and both extra graphs: "no labels" .. "label 200th".
    QComboBox* LabelComboBox() const { return labelBox_; }
    QPushButton* AllExtraButton() const { return allExtraButton_; }
    QPushButton* HideAllButton() const { return hideAllButton_; }
    QPushButton* ShowAllButton() const { return showAllButton_; }
    QCheckBox* HidePrevScans() const { return hidePreviousBox_; }
    QWidget* EscanFRASheet() const { return escanSheet_; }

private:
    static std::size_t Index(std::int32_t i) { return static_cast<std::size_t>(i); }
    QToolBar* AddBar(const char* name);
    QToolButton* AddButton(QToolBar* bar, const char* caption, bool checkable = true);
    // The first impedance button down, -1 none.
    std::int32_t ImpedanceChoice() const;
    void ImpedanceButtonClicked(std::int32_t i);
    // "2D ", "3D" and "3Di" enabled as the view's set-up says.
    void EnableStyleButtons();
    void ShowExtraPlotButton(std::int32_t choice);
    void SetTabShown(QTabWidget* pages, QWidget* page, bool shown);
    void FillChannelList(std::int32_t count);
    void BuildChargeBar();
    void BuildScaleMenu();
    void BuildChannelPage();
    // The check marks of the channel list become the analog curves' visible flags.
    void ChannelChecksChanged();
    void ShowAllChannels(bool shown);
    void RedrawExtraGraphs();
    void ApplyChargePlotLabels();

    ResultViewSetup& view_;
    ResultSheetGraphs graphs_;
    GuardedRun guard_;
    QTabWidget* mainPages_ = nullptr;  // holds the "E scan" page; not owned

    QToolBar* logIToolBar_ = nullptr;
    QToolBar* fraToolBar_ = nullptr;
    QToolBar* dcAppearanceBar_ = nullptr;
    QToolBar* sqrwvToolBar_ = nullptr;
    QToolBar* leftrightToolBar_ = nullptr;
    QToolBar* extraPlotBar_ = nullptr;
    std::array<QToolButton*, 4> sweepButtons_{};
    std::array<QToolButton*, 10> impedanceButtons_{};
    std::array<QToolButton*, 7> extraPlotButtons_{};
    QWidget* chargeBarPanel_ = nullptr;
    QToolBar* chargeBar_ = nullptr;
    std::array<QToolButton*, 8> chargeButtons_{};
    // What the last charge plot computation set; none before the first.
    std::optional<ExtraPlotLabels> chargeLabels_;
    QToolButton* scaleButton_ = nullptr;
    QMenu* scaleMenu_ = nullptr;
    QAction* invertXItem_ = nullptr;
    QAction* invertYItem_ = nullptr;
    QAction* swapXYItem_ = nullptr;
    QButtonGroup* sweepGroup_ = nullptr;
    QButtonGroup* extraPlotGroup_ = nullptr;
    QToolButton* ecorButton_ = nullptr;
    QToolButton* idensButton_ = nullptr;
    std::array<QToolButton*, 3> pulseButtons_{};
    std::array<QToolButton*, 3> axisButtons_{};
    QToolBar* styleToolBar_ = nullptr;
    std::array<QToolButton*, 3> styleButtons_{};
    QWidget* actionPanel_ = nullptr;
    std::array<QToolButton*, 3> actionButtons_{};
    QWidget* setValuePanel_ = nullptr;
    TKedit* applyCAEdit_ = nullptr;
    QLabel* unitLabel_ = nullptr;
    QAction* setPhaseItem_ = nullptr;
    QAction* cvPlotsItem_ = nullptr;
    QTabWidget* sidePages_ = nullptr;
    QWidget* scanSheet_ = nullptr;
    QWidget* chanSheet_ = nullptr;
    QListWidget* channelListBox_ = nullptr;
    std::array<QPushButton*, 5> channelButtons_{};
    bool fillingChannels_ = false;  // the channel list is refilled: its changes are not the user's
    QComboBox* labelBox_ = nullptr;
    QPushButton* allExtraButton_ = nullptr;
    QPushButton* hideAllButton_ = nullptr;
    QPushButton* showAllButton_ = nullptr;
    QCheckBox* hidePreviousBox_ = nullptr;
    QWidget* escanSheet_ = nullptr;
};
