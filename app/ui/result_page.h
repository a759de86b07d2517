#pragma once

// The main window's result page. Its jobs are split over these files:
//   result_page.cpp           the page's widgets, the result graph's set-up, the extra graphs
//                             and the charge plot
//   result_page_tools.cpp     the view tools: "Idens", "Ecor", the pulse views, the zoom axes,
//                             the graph styles, point editing, "Smooth all data" and the graph
//                             menu's "Set phase" and "CV plots"
//   result_page_scans.cpp     the "Scan" page: choosing a scan, its properties, the check marks
//   result_page_commands.cpp  the commands on all results: peak search and clearing,
//                             averaging, overlay arithmetic and the amplitude view

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/result_view_setup.h"

class GraphOptionMenu;
class OverlayPage;
class QAction;
class QDialog;
class QHBoxLayout;
class QMenu;
class ResultSheetBars;
class ScanListWidget;
class ToolWindowOpeners;
class Ttorvane0;
class TZtGraph;
struct ActionRuleOutputs;

namespace platform {
class IMessageSink;
}  // namespace platform

// What the result page asks of the window around it. Every member is set.
struct ResultPageLinks {
    // Runs a handler, telling the user what it threw ("cannot <doing>: ...").
    std::function<void(const char* doing, const std::function<void()>& handler)> guarded;
    // The channel whose results the page shows; null while no channel exists.
    std::function<Ttorvane0*()> activeChannel;
    // Whether the window shows the multi-channel view, and its tiles redrawn.
    std::function<bool()> multiView;
    std::function<void()> refreshTiles;
    // Takes over a value still being typed into the method grid; false when it was refused.
    std::function<bool()> commitMethodEdit;
    // The active channel's method was replaced: the method page shows it.
    std::function<void()> methodLoaded;
    // "Ecor" on a channel at rest: the stored method is read again.
    std::function<void()> reloadStoredMethod;
    // A line for the main status panel.
    std::function<void(const std::string& note)> showNote;
    std::function<void(QDialog& dialog)> showModal;
    // Something the enable rules read changed.
    std::function<void()> commandsChanged;
};

// The "Result" page of the main window: the result graph, the two extra graphs below it, the
// bars around them, the "Scan" page's check list, the "Olay" page, the graph option menu and
// the result graph's set-up for the active channel's method. It also holds the edit mode
// actions "Zm"/"Cor", the point menu and the edit menu. The window makes it, puts the file
// panel under the graphs and wires its menus to the commands below. Owned by the window
// through Qt's parent chain; the containers and the tool window openers outlive it. GUI thread
// only.
class ResultPage : public QWidget, private IResultViewHost {
    Q_OBJECT

public:
    ResultPage(MainWindowContainers& containers, ToolWindowOpeners& toolWindows,
               platform::IMessageSink& messages, ResultPageLinks links, QWidget* parent);
    ~ResultPage() override;

    // The file panel goes under the extra graphs.
    void PlaceFilePanel(QWidget* panel);
    // Makes the graphs' pop-up menu "GraphOptionpopup" and gives it to the result graph and
    // both extra graphs; null before.
    void GiveGraphsOptionMenu();
    // The graphs pick the point under the mouse (once the results are bound).
    void StartHoverPick();
    // The extra-data panel hides until an extra plot is chosen.
    void HideExtraData();
    // The set-up the parameter dialogs reach through the window's channel link.
    ResultViewSetup& View() { return *view_; }

    // Sets the result graph's axes and curves up for the active channel's method and current
    // result.
    void PrepareResultView();
    // The result graph redrawn, and the extra graphs while they show.
    void RedrawGraphs();
    // The extra-data panel shows plot kind (2 open-circuit data, 3 pretreatment data, 4 charge).
    void SetExtraPlot(std::int32_t kind);
    // The extra-data panel is visible.
    bool ExtraGraphsShown() const;
    // The extra-data panel is visible and shows the charge plot.
    bool ChargePlotShown() const;
    // The charge plot follows the points that arrived on the active channel (called by the
    // measurement side while a run with charge calculation records, and at its end): the
    // charge plot bar's computation on the current scan for the sweeps, step and mixed-mode
    // groups; and while the extra-data panel shows the charge plot outside the mixed-mode view,
    // the charge curves of every result, as BuildChargePlot. A division by zero left out is
    // told in the status bar.
    void UpdateChargePlot();
    // The charge curves of the active channel's results into ChargeData, which the data page
    // and the electrolysis window read; in the mixed-mode view of those groups the charge plot
    // bar's computation instead, whose charge column header it returns (empty otherwise).
    std::string BuildChargePlot();
    // After loading: every result's charge line.
    void RefreshDerivedLines();
    // The first extra graph redrawn now (its curves grew, or a run ended).
    void RedrawPeripheralGraph();
    // The second extra graph's title, redrawn at once.
    void ShowCorrosionGraphTitle(const std::string& title);
    // The value of the set-value edit of a running transient, in V or A.
    long double SetValueEditValue() const;
    // What the page's commands and menu items keep of the enable rules and installed openers.
    void ApplyRules(const ActionRuleOutputs& rules);

    // The view tools: "Idens", "Ecor", " N "/"F"/"B", " L "/"R", "2nd".
    void IdensityToolButtonClick();
    void EcorrToolButtonClick();
    void ToolButton8Click();
    void ToolButton4Click();
    void ToolButton23Click();
    // The graph style: "2D " (the twin-axis style for the two-electrode and mixed-mode views,
    // else plain; the extra graphs plain), "3D" (z from the points' third column) and "3Di"
    // (z from the line number), the last two on the result graph and both extra graphs.
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton3DiClick();
    // The charge plot bar's computation ("Q/t" .. "Uc/cls", the first button down) on the
    // active channel's current result into ChargeData, the first extra graph labelled for it;
    // returns the charge column header it set, empty when the result has fewer than 2 points.
    std::string ToolButton51Click();
    // "Zm": point editing off, the result graph's menu the graph options; "Cor": point editing
    // on, the result graph's menu "Delete Point".
    void SetzoomExecute();
    void SetcorrectExecute();
    // "Delete Point": the point picked in point-edit mode leaves its curve.
    void DE1Click();
    // "Smooth all data": every result of the active channel smoothed, the graph redrawn.
    void SmoothdataExecute();
    // "Set phase" and "CV plots" of the graph options menu open their windows through the
    // tool window openers; each stays disabled until its opener is installed.
    void Setphase1Click();
    void CVplots1Click();
    // What "CV plots" hands its window: per result of the active channel, the quantised
    // "E step" over "Scanrate" in s per point, 0 without "Scanrate".
    std::vector<long double> CvPlotTimeSteps();
    // Toggles the "Scale" menu's "Invert X axis" and mirrors the result graph's X axis by it.
    void InvertXaxis1Click();

    // The "Scan" page: the check marks show and hide the active channel's results; "Show all"
    // and "Hide all" set every mark; "Hide previous" shows only the newest result.
    void ScanCheckListBoxClickCheck();
    // A click on scan item (0-based): nothing while the active channel measures; else the scan
    // becomes the current result and, with ctrl, its method the channel's method.
    void ScanCheckListBoxClick(std::int32_t item, bool ctrl);
    // A right press on scan item (0-based): its properties dialog; nothing below the last scan.
    void ScanCheckListBoxMouseDown(std::int32_t item);
    void ShowAllScans(bool shown);
    void HidePrevScansClick(bool lastOnly);

    // The commands on all of the active channel's results, each redrawing the result graph:
    // "Peakfind automatic" (every result searched with the channel's peak settings), "Clear
    // all peaks" (the stored peaks too), "Average scans" (result 1 becomes the mean of the
    // results of its length, the others are deleted; false when there was nothing to average),
    // "Subtract overlay[1]" and "Add overlay[1]" (the first overlay curve, complex for
    // impedance; false without one) and the impedance points as amplitudes (true) or not.
    void FindPeaksInEveryResult();
    void ClearAllPeaks();
    bool AverageScans();
    bool CombineWithOverlay(bool subtract);
    void ShowAmplitudes(bool amplitudes);

    // The controls, views owned by the page.
    TZtGraph* ResultGraph() const { return resultGraph_; }
    // 1: the first extra graph, 2: the second.
    TZtGraph* PeripheralGraph(int i) const {
        return i == 1 ? peripheralGraph1_ : peripheralGraph2_;
    }
    // The tool bars, action panel, side pages and graph menu items.
    ResultSheetBars* ResultBars() const { return resultBars_; }
    ScanListWidget* ScanCheckListBox() const { return scanCheckListBox_; }
    // The "Olay" side page.
    OverlayPage* OverlaySheet() const { return overlayPage_; }
    // The graphs' pop-up menu "GraphOptionpopup"; null before GiveGraphsOptionMenu.
    GraphOptionMenu* GraphOptionpopup() const { return graphOptionMenu_; }
    // "Zm", "Cor", the result graph's point menu and the edit menu with "Smooth all data".
    QAction* SetzoomAction() const { return setzoomAction_; }
    QAction* SetcorrectAction() const { return setcorrectAction_; }
    QMenu* DeletepointPopupMenu() const { return deletePointMenu_; }
    QMenu* EditPopupMenu() const { return editPopupMenu_; }
    QAction* SmoothdataAction() const { return smoothdataAction_; }
    // The result graph's "Scale" menu item "Invert X axis" (checkable).
    QAction* InvertXAxisAction() const;

private:
    // IResultViewHost: what the set-up asks to be redrawn or recomputed.
    void RefreshTiles() override;
    void ShowFreqOrAmplitude(bool amplitudes) override;
    void ReapplyCorrectionButtons() override;
    void ComputeChargePlot() override;
    void RedrawResultGraph() override;
    void RedrawExtraGraphs() override;

    // The graphs in their layout; returns the row of the result graph and the scan list.
    QHBoxLayout* BuildGraphs();
    void BuildBars();
    // The scan list leaves graphRow for the side pages, which take the "Olay" page.
    void BuildSidePages(QHBoxLayout& graphRow);
    // Connects the view tool buttons to their handlers and makes the edit mode actions.
    void ConnectTools();
    // "3D" and "3Di" on the result graph and both extra graphs.
    void ShowThreeDimensional(bool zFromLineNumber);
    Ttorvane0& Channel() const;
    bool MultiView() const { return links_.multiView(); }

    MainWindowContainers& containers_;
    ToolWindowOpeners& toolWindows_;
    platform::IMessageSink& messages_;
    ResultPageLinks links_;
    std::unique_ptr<ResultViewSetup> view_;

    // Owned by the page through Qt's parent chain.
    TZtGraph* resultGraph_ = nullptr;
    TZtGraph* peripheralGraph1_ = nullptr;
    TZtGraph* peripheralGraph2_ = nullptr;
    QWidget* extraDataPanel_ = nullptr;
    ResultSheetBars* resultBars_ = nullptr;
    ScanListWidget* scanCheckListBox_ = nullptr;
    OverlayPage* overlayPage_ = nullptr;
    GraphOptionMenu* graphOptionMenu_ = nullptr;
    QAction* setzoomAction_ = nullptr;
    QAction* setcorrectAction_ = nullptr;
    QAction* smoothdataAction_ = nullptr;
    QMenu* deletePointMenu_ = nullptr;
    QMenu* editPopupMenu_ = nullptr;
};
