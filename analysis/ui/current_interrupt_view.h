#pragma once

#include <QDialog>
#include <memory>

#include "analysis/ci_view.h"

class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class RadioGroup;
class TKedit;
class TZtGraph;
class TZtdata;
namespace platform {
class IMessageSink;
}

// The "Current interrupt" window: on "Apply" the active channel's instrument interrupts the
// cell current and records a transient, whose potential decay is fitted and extrapolated to the
// interruption; the memo reports iR, the current, R and a time constant. Nothing is stored.
// Made, shown modally and freed by its opener; the source and the sink outlive it. GUI thread
// only.
class TCurrIntrView : public QDialog {
    Q_OBJECT

public:
    TCurrIntrView(ICurrentInterruptSource& source, platform::IMessageSink& messages,
                  QWidget* parent = nullptr);
    ~TCurrIntrView() override;

    // "Apply": measures and evaluates with the period, interpolation and data range shown.
    // Apply and Close are disabled during the exchange.
    void Button1Click();
    void Button2Click();  // "Close"
    void rescaleToolButton1Click();
    void OptionToolButtonClick();
    void copyToolButtonClick();
    void ToolButton1Click();  // "Copy result"

    // The main window's graph pop-up menu for the graph; not owned.
    void SetGraphMenu(QMenu* menu);
    TZtGraph* Graph() const { return ztGraph1_; }
    TZtdata& SignalData() { return *signaldata_; }
    TZtdata& FitData() { return *fitdata_; }
    RadioGroup* Interpolation() const { return radioGroup1_; }
    QComboBox* DataRange() const { return comboBox2_; }
    TKedit* Period() const { return periodedit_; }
    QPlainTextEdit* Memo() const { return memo1_; }
    QPushButton* ApplyButton() const { return button1_; }
    QPushButton* CloseButton() const { return button2_; }

private:
    void BuildToolBar(QWidget* bar);
    void ShowEvaluation();

    ICurrentInterruptSource& source_;
    platform::IMessageSink& messages_;
    CurrentInterruptView view_;
    std::unique_ptr<TZtdata> signaldata_;
    std::unique_ptr<TZtdata> fitdata_;
    TZtGraph* ztGraph1_ = nullptr;
    RadioGroup* radioGroup1_ = nullptr;
    QComboBox* comboBox2_ = nullptr;
    QComboBox* comboBox1_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    TKedit* periodedit_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
};
