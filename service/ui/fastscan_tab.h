#pragma once

#include <QLabel>
#include <QWidget>

#include "service/ui/service_tab_kit.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class Tchannels;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The groups "FastScan", "ADC hires" and "hires testing" of the service window's "PGA" tab, on
// the active channel: the FastScan board's DAC offset, filter and inputs, its averaged inputs
// and its two calibrations, and the reads of the high-resolution converter. GUI thread only;
// channels, messages and clock outlive the page.
class FastScanTab : public QWidget {
    Q_OBJECT

public:
    FastScanTab(Tchannels& channels, platform::IMessageSink& messages, platform::IClock& clock,
                QWidget* parent = nullptr);

    // "DAC_calib" then "ADC_calib", as the options dialog's "Calibrate FastScan" asks.
    void CalibrateFastScan();
    void DacCalibrationClick();
    void AdcCalibrationClick();

    QLabel* ResultLabel(const QString& name) const { return findChild<QLabel*>(name); }

private:
    ServiceTabKit kit_;
    platform::IClock& clock_;
    // Owned through Qt's parent chain.
    QLineEdit* dacCode_ = nullptr;
    QButtonGroup* dacFilter_ = nullptr;
    QCheckBox* acCouple_ = nullptr;
    QCheckBox* ohm50_ = nullptr;
    QCheckBox* div16_ = nullptr;
    QCheckBox* div4_ = nullptr;
};
