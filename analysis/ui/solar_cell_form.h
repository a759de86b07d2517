#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "analysis/solarcell.h"

class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class RadioGroup;
class TD_result;
class TKedit;
class TZtGraph;
class TZtdata;
namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The "Solar cell analysis" window: short-circuit current, open-circuit potential, maximum
// power point, fill factor and efficiency of a solar cell's curve, directly or through a
// fitted one-diode model; "Calculate" writes the figures into the result's "SolarCell" group.
// The result is not owned and outlives the window; made, given its data, shown modally and
// freed by its opener. GUI thread only.
class TSolarCellForm : public QDialog {
    Q_OBJECT

public:
    TSolarCellForm(platform::IClock& clock, platform::IMessageSink& messages,
                   QWidget* parent = nullptr);
    ~TSolarCellForm() override;

    // Binds the result and draws its curve by the main window's plot mode (0 potential in
    // column 1, 1 current in column 1, 2, 3 and 7 potential in column 3).
    void SetData(TD_result& result, std::uint8_t plotMode);
    // The main window's graph pop-up menu for the graph; not owned.
    void SetGraphMenu(QMenu* menu);

    // "Calculate": with the model chosen and the two fields; a field that does not hold a
    // number within its limits is named in a message and nothing is calculated or stored.
    // The buttons, the model choice and the fields are disabled while it runs.
    void calcButtonClick();
    void Button1Click();      // "Copy result"
    void closeButtonClick();  // "Close"

    const SolarCellAnalysis& Analysis() const { return analysis_; }
    TZtGraph* Graph() const { return solargraph_; }
    TZtdata& Data() { return *fdata_; }
    TZtdata& FitData() { return *fitdata_; }
    RadioGroup* ModelChoice() const { return modeRadioGroup_; }
    TKedit* CellArea() const { return kedit1_; }
    TKedit* LightIntensity() const { return kedit2_; }
    QPlainTextEdit* Report() const { return reportMemo_; }
    QPushButton* CalcButton() const { return calcButton_; }
    QPushButton* CloseButton() const { return closeButton_; }

private:
    void ShowLines();
    void SetBusy(bool busy);

    platform::IMessageSink& messages_;
    SolarCellAnalysis analysis_;
    std::unique_ptr<TZtdata> fdata_;
    std::unique_ptr<TZtdata> fitdata_;
    RadioGroup* modeRadioGroup_ = nullptr;
    TKedit* kedit1_ = nullptr;
    TKedit* kedit2_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* calcButton_ = nullptr;
    QPlainTextEdit* reportMemo_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QToolBar* toolBar1_ = nullptr;
    TZtGraph* solargraph_ = nullptr;
};
