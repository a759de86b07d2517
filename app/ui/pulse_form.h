#pragma once

#include <QDialog>
#include <cstdint>

#include "app/instrument_tools.h"

namespace platform {
class IMessageSink;
}

class QComboBox;
class QLabel;
class QPushButton;
class TKedit;

// "Pulse generator": a square wave between two levels of potential ("Estat") or current
// ("Istat", on the current range the direct page had when the window opened) with two
// periods. "Apply" starts it, "Stop" and closing in any way stop it. Conversions, record and
// output outlive the window. GUI thread only.
class TpulseForm : public QDialog {
    Q_OBJECT

public:
    // range: the absolute current range (0 = 10 A) of a current pulse.
    TpulseForm(const Tdevice_conf& conf, const TEnvoptionfile& record, IPulseOutput& output,
               std::uint8_t range, QWidget* parent = nullptr);

    void ModeChange();
    // Sends the levels and periods and releases the abort line; nothing while an edit holds a
    // value outside its bounds (its message is shown).
    void ApplyClick();
    void StopClick();

    QComboBox* ModeBox() const { return mode_; }
    TKedit* HighPeriodEdit() const { return highPeriod_; }
    TKedit* LowPeriodEdit() const { return lowPeriod_; }
    TKedit* HighValueEdit() const { return highValue_; }
    TKedit* LowValueEdit() const { return lowValue_; }
    QLabel* HighUnitLabel() const { return highUnit_; }
    QLabel* HighCaption() const { return highCaption_; }
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* StopButton() const { return stop_; }
    QPushButton* CloseButton() const { return close_; }

    platform::IMessageSink* Messages = nullptr;  // not owned; none: message boxes

protected:
    void done(int result) override;

private:
    bool CurrentControlled() const;

    const Tdevice_conf& conf_;
    const TEnvoptionfile& record_;
    IPulseOutput& output_;
    std::uint8_t range_;

    // Owned through Qt's parent chain.
    QComboBox* mode_ = nullptr;
    TKedit* highPeriod_ = nullptr;
    TKedit* lowPeriod_ = nullptr;
    TKedit* highValue_ = nullptr;
    TKedit* lowValue_ = nullptr;
    QLabel* highCaption_ = nullptr;
    QLabel* lowCaption_ = nullptr;
    QLabel* highUnit_ = nullptr;
    QLabel* lowUnit_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* close_ = nullptr;
};
