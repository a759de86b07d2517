#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "analysis/corrosion.h"

class DataLibraryState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;
class TD_result;
class TKedit;
class TZtGraph;
class TZtdata;
namespace platform {
class IMessageSink;
}

// The "Corrosion Analysis" window: polarisation resistance, Tafel analysis and the corrosion
// model fit of a polarisation curve, with markers placed automatically or clicked on the graph,
// the results table and the constants kept in the result's "Corrosion" set. The result is not
// owned and outlives the window; made, given its data, shown modally and freed by its opener.
// GUI thread only.
class TCorrosionForm : public QDialog {
    Q_OBJECT

public:
    // library: the corrosion-rate unit ("mpy instead of mm/yr"); outlives the window.
    TCorrosionForm(const DataLibraryState& library, platform::IMessageSink& messages,
                   QWidget* parent = nullptr);
    ~TCorrosionForm() override;

    void SetData(TD_result& result);

    // The three analyses. Each first takes the five constants over; a field that does not hold
    // a number within its limits is named in a message and nothing starts.
    void SlopeAnalysisExecute();
    void TafelanalysisExecute();
    void ModelanalysisExecute();
    // A click on the graph at data coordinates, as the graph's mouse-position event delivers
    // it while markers are placed by hand.
    void GraphPointPicked(long double x, long double y);
    void copydataoptionsButton3Click();
    void AutoCheckBoxClick();
    void Button5Click();  // "Clear results"
    void Button1Click();  // "Copy results"
    // "Exit": stores the constants (not when a field is bad: the message says so and the
    // window stays open), then closes.
    void Button2Click();
    void linearButtonClick();
    void ToolButton2Click();   // "Log"
    void IEToolButtonClick();  // "i vs E" and "E vs i"
    void ToolButton8Click();   // "Copy plot"
    void ToolButton1Click();   // "Rescale"
    void Button4Click();       // "Clear" of the markers

    const CorrosionAnalysis& Analysis() const { return analysis_; }
    // The main window's graph pop-up menu for the graph; not owned.
    void SetGraphMenu(QMenu* menu);
    TZtGraph* Graph() const { return fGraph_; }
    TZtdata& Data() { return *fdata_; }
    TZtdata& MarkerData() { return *markers_; }
    TZtdata& FittedLines() { return *raaklijnen_; }
    QTableWidget* ResultGrid() const { return resultGrid_; }
    QLabel* StatusBar() const { return statusBar1_; }
    QWidget* ButtonPanel() const { return panel4_; }
    TKedit* AreaEdit() const { return areaedit_; }
    TKedit* EqWeightEdit() const { return eqweightedit_; }
    TKedit* DensityEdit() const { return densityedit_; }
    TKedit* BaEdit() const { return baedit_; }
    TKedit* BcEdit() const { return bcedit_; }
    QCheckBox* AutoCheckBox() const { return autoCheckBox_; }
    QCheckBox* LogFitCheckBox() const { return logfitCheckBox_; }
    // Ea1, Ea2, Ec1, Ec2.
    QLineEdit* MarkerEdit(int k) const { return markerEdits_[static_cast<std::size_t>(k)]; }
    // The hints beside slope, Tafel and model button.
    QLabel* Hint(int k) const { return hints_[static_cast<std::size_t>(k)]; }
    QToolButton* LinearButton() const { return linearButton_; }
    QToolButton* LogButton() const { return logButton_; }
    QToolButton* EIButton() const { return eiToolButton_; }
    QToolButton* IEButton() const { return ieToolButton_; }
    QPushButton* SlopeButton() const { return slopebutton_; }
    QPushButton* TafelButton() const { return tafelButton_; }
    QPushButton* ModelButton() const { return modelButton_; }

private:
    void BuildConstants(QWidget* box);
    void BuildButtons();
    void BuildMarkers(QWidget* box);
    QWidget* BuildGraphSide();
    bool TakeConstants();
    void Start(CorrosionMode mode);
    // Containers, table, marker texts and status from the analysis; the graph redrawn.
    void ShowAnalysis();
    void ShowTable();
    void AfterAnalysis();
    void ApplyLinearView();
    void ApplyLogView();
    // "Log" (logarithmic) or "Linear" down and the Y axis after it.
    void ApplyCurrentAxis(bool logarithmic);

    const DataLibraryState& library_;
    platform::IMessageSink& messages_;
    CorrosionAnalysis analysis_;
    Tmethodparameters* methodSet_ = nullptr;  // the result's; not owned
    std::unique_ptr<TZtdata> fdata_;
    std::unique_ptr<TZtdata> markers_;
    std::unique_ptr<TZtdata> raaklijnen_;
    TZtGraph* fGraph_ = nullptr;
    QTableWidget* resultGrid_ = nullptr;
    QLabel* statusBar1_ = nullptr;
    QWidget* panel4_ = nullptr;
    TKedit* areaedit_ = nullptr;
    TKedit* eqweightedit_ = nullptr;
    TKedit* densityedit_ = nullptr;
    TKedit* baedit_ = nullptr;
    TKedit* bcedit_ = nullptr;
    QPushButton* copydataoptionsButton3_ = nullptr;
    QPushButton* slopebutton_ = nullptr;
    QPushButton* tafelButton_ = nullptr;
    QPushButton* modelButton_ = nullptr;
    std::array<QLabel*, 3> hints_{};
    QCheckBox* autoCheckBox_ = nullptr;
    QCheckBox* logfitCheckBox_ = nullptr;
    std::array<QLineEdit*, 4> markerEdits_{};
    QToolButton* linearButton_ = nullptr;
    QToolButton* logButton_ = nullptr;
    QToolButton* ieToolButton_ = nullptr;
    QToolButton* eiToolButton_ = nullptr;
};
