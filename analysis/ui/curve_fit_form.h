#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "graph/z_data.h"

class CurveAnalysis;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TKedit;
class TZtGraph;
struct ProjectionSettings;
namespace platform {
class IMessageSink;
}  // namespace platform

// The "Curve analysis" window: a projection of two of a result's columns through axis
// transforms, a polynomial fit of a range picked with the mouse, its subtraction and the
// statistics of the range. Works on its own copy; the result and the main graph are not owned
// and must outlive the window, and nothing is written back. Opened modally by "Curve Fit".
// GUI thread only.
class TcurveFitform : public QDialog {
    Q_OBJECT

public:
    explicit TcurveFitform(QWidget* parent = nullptr);
    ~TcurveFitform() override;

    // dataKind: the main window's result view kind (0 potential sweep .. 8 corrosion rate),
    // which names the columns; sampleInterval in s.
    void SetData(TZtGraph& mainGraph, const TZtLine& line, long double sampleInterval,
                 std::int32_t dataKind);

    // A click at x (data coordinates) while "Click mouse to set fitrange:" is ticked.
    void RangeClicked(long double x, long double y);
    void Button1Click();  // "Restore" and every change of the projection settings
    void Button2Click();  // "Apply fit", and a choice of order
    void Button3Click();  // "Subtract fit"
    void Button4Click();  // "Calculate"
    void rangeCheckBoxClick();
    void ToolButton4Click();  // "Copy results"
    void ToolButton5Click();  // "Zoom fitrange"

    platform::IMessageSink* Messages = nullptr;  // not owned; none: message boxes

    CurveAnalysis& Model() { return *model_; }
    // The main window's graph pop-up menu for the graph; not owned.
    void SetGraphMenu(QMenu* menu);
    TZtGraph* Graph() const { return fgraph_; }
    TZtContainer& FitLines() { return linedata_; }
    TZtContainer& Arrows() { return arrowdata_; }
    QButtonGroup* Projections() const { return projections_; }
    QGroupBox* ProjectionBox() const { return projectionRadioGroup_; }
    QCheckBox* SwapBox() const { return swapaxisCheckBox_; }
    QComboBox* VerticalTransform() const { return VaxisComboBox_; }
    QComboBox* HorizontalTransform() const { return HaxisComboBox_; }
    TKedit* VerticalK() const { return KVaxisedit_; }
    TKedit* VerticalMultiplier() const { return multiVedit_; }
    TKedit* HorizontalK() const { return Khaxisedit_; }
    TKedit* HorizontalMultiplier() const { return multiHedit_; }
    QGroupBox* VerticalBox() const { return VaxisGroupBox_; }
    QGroupBox* HorizontalBox() const { return HaxisGroupBox_; }
    QCheckBox* RangeBox() const { return rangeCheckBox_; }
    QLineEdit* StartEdit() const { return Editstart_; }
    QLineEdit* EndEdit() const { return Editend_; }
    QComboBox* OrderBox() const { return polyorderComboBox_; }
    QPlainTextEdit* FitMemo() const { return Memo1_; }
    QPlainTextEdit* StatisticsMemo() const { return Memo2_; }

private:
    ProjectionSettings Settings() const;
    void FillProjectionItems();
    void ShowModel();

    TZtdata fdata_;
    TZtdata linedata_;
    TZtdata arrowdata_;
    std::unique_ptr<CurveAnalysis> model_;
    TZtGraph* mainGraph_ = nullptr;  // not owned
    TZtGraph* fgraph_;
    QGroupBox* projectionRadioGroup_;
    QButtonGroup* projections_;
    QCheckBox* swapaxisCheckBox_;
    QGroupBox* VaxisGroupBox_;
    QComboBox* VaxisComboBox_;
    TKedit* KVaxisedit_;
    TKedit* multiVedit_;
    QGroupBox* HaxisGroupBox_;
    QComboBox* HaxisComboBox_;
    TKedit* Khaxisedit_;
    TKedit* multiHedit_;
    QCheckBox* rangeCheckBox_;
    QLineEdit* Editstart_;
    QLineEdit* Editend_;
    QComboBox* polyorderComboBox_;
    QPlainTextEdit* Memo1_;
    QPlainTextEdit* Memo2_;
    QGroupBox* availableGroupBox_;
};
