#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "analysis/peak_marking.h"
#include "graph/z_data.h"
#include "numerics/peak_sweeps.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TZtGraph;
class Tmethodparameters;
class Tmulticolparametergrid;
class Tpeaklist;
namespace platform {
class IMessageSink;
}  // namespace platform

// The "Search Peaks" window: finds the peaks of a result automatically or from markers
// clicked on its graph, and subtracts a baseline from the curve first when asked. It works on
// a working curve, the result reordered with its rising sweep first; the peak list changes at
// once, "Peakresults" with each search and marked peak, and the result's y values only when
// the window is destroyed after a subtraction that was not undone. The result, its peak list,
// the peak analysis set and the main graph are not owned and must outlive the window. Opened
// modally by "Peakfind advanced". GUI thread only.
class TPeakSearchForm : public QDialog {
    Q_OBJECT

public:
    explicit TPeakSearchForm(QWidget* parent = nullptr);
    ~TPeakSearchForm() override;

    // sampleInterval: seconds between the result's points.
    void SetData(TZtGraph& mainGraph, TZtLine& line, Tmethodparameters& peakSet, Tpeaklist& peaks,
                 long double sampleInterval);

    // A click at x (data coordinates) on either graph places a marker.
    void MarkerClicked(long double x, long double y);
    void Button1Click();          // "Automatic peak find"
    void ToolButton5Click();      // "Add marked peak"
    void ClearMarkers();          // "Clear markers", "clear markers", both CV boxes
    void ToolButton1Click();      // "Clear all peaks"
    void ToolButton4Click();      // "Remove peak nr"
    void CalculateBaseline();     // "calculate baseline"
    void Button9Click();          // "subtract baseline "
    void Button10Click();         // "undo subtraction"
    void CopypeaksbuttonClick();  // "Copy peaks "

    platform::IMessageSink* Messages = nullptr;  // not owned; none: message boxes

    // The main window's graph pop-up menu for every graph; not owned.
    void SetGraphMenu(QMenu* menu);
    TZtGraph* PeakGraph() const { return fGraph_; }
    TZtGraph* BaselineGraph() const { return baselinegraph_; }
    TZtLine& Curve() { return *fdata_.GetLine(1); }
    TZtLine& Baseline() { return *fdata_.GetLine(2); }
    TZtContainer& Arrows() { return arrowdata_; }
    TZtContainer& Markers() { return linedata_; }
    QTabWidget* Pages() const { return pages_; }
    QTableWidget* PeakGrid() const { return peakGrid1_; }
    QSpinBox* NumberBox() const { return UpDown2_; }
    QCheckBox* ReverseBox() const { return CVrevcheckbox_; }
    QCheckBox* BaselineReverseBox() const { return cvrev2_; }
    QCheckBox* BothSweepsBox() const { return applybothCheckBox_; }
    QCheckBox* AutoUpdateBox() const { return autoupdatecheck_; }
    QButtonGroup* BaselineTypes() const { return baselineTypes_; }
    QButtonGroup* Orders() const { return orders_; }
    QGroupBox* MarkedBaselineBox() const { return GroupBox4_; }
    QPushButton* CalculateButton() const { return calculatebaseline_; }
    bool CurveChanged() const { return curveChanged_; }

private:
    QWidget* BuildPeakPage();
    QWidget* BuildBaselinePage();
    void PageShown(int page);
    void BaselineChoiceChanged();
    void AutoUpdateClicked();
    bool MarkedBaselineNow();
    void ShowPeaks();
    void RedrawBoth();

    TZtdata fdata_;
    TZtdata linedata_;
    TZtdata arrowdata_;
    QTabWidget* pages_;
    TZtGraph* fGraph_ = nullptr;
    TZtGraph* baselinegraph_ = nullptr;
    QGroupBox* GroupBox2_ = nullptr;
    Tmulticolparametergrid* grid_ = nullptr;
    QCheckBox* CVrevcheckbox_ = nullptr;
    QTableWidget* peakGrid1_ = nullptr;
    QSpinBox* UpDown2_ = nullptr;
    QButtonGroup* baselineTypes_ = nullptr;
    QGroupBox* GroupBox4_ = nullptr;
    QButtonGroup* orders_ = nullptr;
    QCheckBox* cvrev2_ = nullptr;
    QCheckBox* autoupdatecheck_ = nullptr;
    QPushButton* calculatebaseline_ = nullptr;
    QCheckBox* applybothCheckBox_ = nullptr;

    Tpeaklist* peaks_ = nullptr;            // the result's, not owned
    TZtLine* line_ = nullptr;               // the result, not owned
    TZtGraph* mainGraph_ = nullptr;         // not owned
    Tmethodparameters* peakSet_ = nullptr;  // the result's, not owned
    long double interval_ = 1.0L;
    long double xStep_ = 0.0L;
    MarkerCycle peakMarkers_;
    std::int32_t baselineMarkers_ = 0;
    SweepTurns turns_;
    std::int32_t risingEnd_ = 0;  // the working curve's rows 1..risingEnd_ are its rising sweep
    std::vector<std::int32_t> sourceRows_;  // working row r came from result row [r - 1]
    bool baselineShown_ = false;
    bool curveChanged_ = false;
};
