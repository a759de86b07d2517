#pragma once

#include <QDialog>
#include <cstdint>

#include "graph/z_data.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QPushButton;
class TZtGraph;
class Tpeaklist;

// The "getmanualpeaks" window: the user adds peaks to a result's peak list by clicking two
// baseline ends and an optional top on the curve, and removes them one by one or all at once.
// The list and the line belong to the result and must outlive the window; the list is changed
// in place. Opened modally by the manual peak command. GUI thread only.
class Tgetmanualpeaks : public QDialog {
    Q_OBJECT

public:
    explicit Tgetmanualpeaks(QWidget* parent = nullptr);
    ~Tgetmanualpeaks() override;

    // Shows the line with its rising sweep first and the list's peaks.
    void SetData(const TZtLine& line, Tpeaklist& peaks);

    // A click at x (data coordinates) places the next arrow: 1, 2, 3, then 1 again.
    void PointPicked(long double x, long double y);
    void Button2Click();  // "add selected peak"
    void Button1Click();  // "remove all"
    void Button3Click();  // "remove nr"
    void ClearSelection();

    // The main window's graph pop-up menu for the graph; not owned.
    void SetGraphMenu(QMenu* menu);
    TZtGraph* Graph() const { return fgraph_; }
    const TZtLine& Curve() { return *fdata_.GetLine(1); }
    TZtContainer& Arrows() { return arrowdata_; }
    TZtContainer& Markers() { return linedata_; }
    QTableWidget* PeakGrid() const { return peakGrid1_; }
    QSpinBox* NumberBox() const { return UpDown2_; }
    QCheckBox* ReverseBox() const { return CVrevcheckbox_; }
    QToolButton* AddButton() const { return ToolButton4_; }
    QToolButton* RemoveAllButton() const { return ToolButton1_; }
    QToolButton* RemoveNrButton() const { return ToolButton3_; }

private:
    void RefreshPeaks();
    void Redraw();

    TZtdata fdata_;
    TZtdata linedata_;
    TZtdata arrowdata_;
    TZtGraph* fgraph_;
    QTableWidget* peakGrid1_;
    QToolButton* ToolButton1_;
    QToolButton* ToolButton3_;
    QSpinBox* UpDown2_;
    QToolButton* ToolButton4_;
    QToolButton* ToolButton6_;
    QCheckBox* CVrevcheckbox_;
    QToolButton* ToolButton7_;
    QPushButton* Button5_;

    Tpeaklist* peaks_ = nullptr;  // the result's, not owned
    std::int32_t arrowRows_[3] = {0, 0, 0};
    std::int32_t clicks_ = 0;
    std::int32_t risingEnd_ = 0;  // the curve's rows 1..risingEnd_ are its rising sweep
};
