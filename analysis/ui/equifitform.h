#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/calibration_fits.h"
#include "analysis/equifit_model.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QToolButton;
class CircuitGridWidget;
class TD_result;
class TEnvoptionfile;
class TKedit;
class Tmulticolparametergrid;
class TZtGraph;
namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// "Kelvo Equivalent  Circuit Evaluator": the window in which the user draws or types an
// equivalent circuit, simulates and fits it to a result's impedance data, looks at data, model
// and residuals in five views and a table, exchanges data and fits with files and, at the
// Service level, runs the instrument's calibration fits. A thin layer over ImpFittingModel;
// every handler runs without an event loop and reports failures through the message sink.
// While a fit runs only Stop is enabled, and closing waits for the fit to return. Made by its
// opener, which owns it. GUI thread only.
class TImpfittingform : public QDialog {
    Q_OBJECT

public:
    enum class FileKind { ZPlot, FitResult };

    // messages, clock: not owned, outlive the window; clock may be none (the fit then does not
    // process events between its steps). accessLevel 2 shows the Calibrations menu.
    TImpfittingform(platform::IMessageSink& messages, platform::IClock* clock,
                    std::int32_t accessLevel, QWidget* parent = nullptr);
    ~TImpfittingform() override;

    ImpFittingModel& Model() { return *model_; }
    ImpCalibrations& Calibrations() { return *calibrations_; }

    // What the calibration handlers reach of the active channel (set by the opener).
    CalibrationChannel CalibrationContext;
    // The record the calibration constants go into; none: the current instrument record.
    std::function<TEnvoptionfile*()> CalibrationTarget;
    // The file to read or write; none when the user cancels. Default: a file dialog.
    std::function<std::optional<std::filesystem::path>(FileKind kind, bool forSaving)> AskFile;

    void SetData(TD_result& result);

    // The window's handlers, also called by the calibration sequences and tests.
    void Button1Click();  // Accept: stores the fit in the result when one ran, closes
    void cancelButtonClick();
    void Button4Click();  // accept the drawing
    void Button5Click();  // clear the drawing
    void equationcomboChange(int index);
    void eqappplyButtonClick();
    void Simulatebutton1Click();
    // True when the fit ran to its end.
    bool executeButton1Click();
    void Button6Click();  // Stop
    void startvalueButtonClick();
    void Fittingoptions1Click();
    void zphibuttonClick(ImpView view);
    void ShowTable(ImpTable table);
    void ToolButton20Click();  // Copy data
    void Copyfitparameters1Click();
    void loaddata1Click();
    void saveasZplot1Click();
    void loadfitresult1Click();
    void savefitresult1Click();
    void SwapZforY1Click();
    void copysimulation1Click();
    void SubtractasAdmittance1Click();
    void SubtractasImpedance1Click();
    // One calibration handler; true when it stored its constants.
    bool RunCalibration(CalibrationHandler handler);

    // The main window's graph pop-up menu for the graph, whatever view it shows; not owned.
    void SetGraphMenu(QMenu* menu);
    TZtGraph* Graph() const { return graph_; }
    QTableWidget* DataGrid() const { return impdataGrid_; }

    // Escape and Cancel: while a fit runs they ask it to stop and close once it returned.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A double click on the panel under the drawing redraws the drawing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout(std::int32_t accessLevel);
    QWidget* BuildDrawingSide();
    QWidget* BuildGraphPage();
    QWidget* BuildDataPage();
    void BuildMenu(std::int32_t accessLevel);
    void ShowModelTexts();
    void RefreshParameterGrid();
    void ShowLabels();
    void SetRunning(bool running);
    void ApplyViewToGraph();
    // Runs a handler; an exception it throws goes to the message sink.
    void Guard(const std::function<void()>& handler);
    bool PointInView(std::int32_t k);
    // Takes the fit range fields over; false, after telling the user which field is wrong,
    // when one is not a row number, and the caller then runs nothing.
    bool ReadRangeFields();
    void ShowRangeFields();

    platform::IMessageSink& messages_;
    std::unique_ptr<ImpFittingModel> model_;
    std::unique_ptr<ImpCalibrations> calibrations_;
    bool closeAfterFit_ = false;

    CircuitGridWidget* drawing_ = nullptr;
    QWidget* panel3_ = nullptr;
    QActionGroup* tools_ = nullptr;
    QLineEdit* equationedit_ = nullptr;
    QComboBox* equationcombo_ = nullptr;
    QWidget* parameterPanel_ = nullptr;
    Tmulticolparametergrid* parameterGrid_ = nullptr;
    QGroupBox* progressGroup_ = nullptr;
    QLabel* iterationLabel_ = nullptr;
    QLabel* chisquareLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;  // the last fit's verdict or error
    TKedit* startindexedit_ = nullptr;
    TKedit* endindexedit_ = nullptr;
    QCheckBox* visualrangeCheckBox_ = nullptr;
    TZtGraph* graph_ = nullptr;
    std::array<QToolButton*, 5> viewButtons_{};
    QToolButton* style2DButton_ = nullptr;
    QToolButton* style3DButton_ = nullptr;
    QTableWidget* impdataGrid_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QTabWidget* pages_ = nullptr;
    // Everything that a running fit disables.
    std::vector<QWidget*> idleWidgets_;
    std::vector<QAction*> idleActions_;
};
