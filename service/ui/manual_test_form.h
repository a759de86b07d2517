#pragma once

#include <QDialog>
#include <functional>

class IServiceHost;
class QPushButton;

// The "Manual Test" window: three checks on the active channel's instrument that the operator
// judges by ear or by eye (three tones, the plug-in module's power LED, a short stored cyclic
// voltammogram). It keeps no state. Created per use, shown modally; the host outlives it.
// GUI thread only.
class TManualTestForm : public QDialog {
    Q_OBJECT

public:
    explicit TManualTestForm(IServiceHost& host, QWidget* parent = nullptr);

    // Runs a stored method by number on the active channel to its end; the calibration step
    // library's run unless replaced. None disables "Test CV Scan".
    void SetRunStoredMethod(std::function<void(std::int32_t method)> run);

    void Button1Click();              // "Audio Test"
    void SerialBusTestbuttonClick();  // "Serial Bus"
    void Button2Click();              // "Test CV Scan"

    QPushButton* AudioButton() const { return audioButton_; }
    QPushButton* SerialBusButton() const { return serialBusButton_; }
    QPushButton* CvScanButton() const { return cvScanButton_; }

private:
    IServiceHost& host_;
    std::function<void(std::int32_t method)> runStoredMethod_;
    QPushButton* audioButton_ = nullptr;
    QPushButton* serialBusButton_ = nullptr;
    QPushButton* cvScanButton_ = nullptr;
};
