#pragma once

#include <QWidget>
#include <functional>

#include "app/signal_monitor.h"
#include "graph/z_data.h"

class QAction;
class QCheckBox;
class QLabel;
class QTableWidget;
class QToolBar;
class TKedit;
class TZtGraph;

namespace platform {
class IClock;
}

// "Signal Monitor": a stay-on-top tool window made once at program start and only shown and
// hidden afterwards (closing hides it). In DC mode it samples the active instrument's current
// and potential and shows their mean and noise; in AC mode it shows an impedance point's
// waveforms and readout; "Freq" shows the harmonic content. The data managers write the
// waveforms into its container. Source and clock outlive the window. GUI thread only.
class TSignalForm : public QWidget, public ISignalMonitor {
    Q_OBJECT

public:
    TSignalForm(ISignalSource& source, platform::IClock& clock, QWidget* parent = nullptr);
    ~TSignalForm() override;

    // The container the data managers feed ("signaldata").
    TZtdata& SignalData() { return signaldata_; }

    // ISignalMonitor
    void SetACMode(bool ac) override;
    void ShowImpedanceReadout(std::int32_t scan, std::int32_t point, long double f,
                              long double zReal, long double zImag) override;
    void ApplyViewMode() override;
    void SetFrequency(long double hz) override;
    void ShowLabels(const SignalLabels& labels) override;

    // "Sample": one DC sample (the "Auto" loop stops).
    void SampleClick();
    // "Auto" pressed: samples until released, "Sample" or "Hide".
    void AutoClick(bool down);
    // "Hide": hides the window and stops the "Auto" loop.
    void HideClick();
    // "Copy harmonic data".
    void CopyHarmonicsClick();

    // Told when the window hides itself, so that the main window's "SigView" button is
    // released.
    std::function<void()> OnHidden;

    bool AutoRunning() const { return autoRunning_; }
    bool ACMode() const { return acMode_; }
    TZtGraph* Graph() const { return graph_; }
    TKedit* PeriodEdit() const { return periodEdit_; }
    QLabel* CurrentNoiseLabel() const { return currentNoise_; }
    QLabel* PotentialNoiseLabel() const { return potentialNoise_; }
    QWidget* DcPanel() const { return dcPanel_; }
    QWidget* AcPanel() const { return acPanel_; }
    QWidget* HarmonicsPanel() const { return harmonicsPanel_; }
    QTableWidget* HarmonicsGridWidget() const { return harmonicsTable_; }
    QAction* FreqAction() const { return freqAction_; }
    QAction* SampleAction() const { return sampleAction_; }
    QAction* AutoAction() const { return autoAction_; }
    QAction* HideAction() const { return hideAction_; }
    QCheckBox* ImpedanceFormatBox() const { return impedanceFormat_; }
    // The AC panel's labels: frequency, "Igain", "Egain", "filter", "coupling", "CR",
    // "Correlation", "Nonlin".
    QLabel* AcLabel(int i) const { return acLabels_[static_cast<std::size_t>(i)]; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolBar();
    void BuildPanels();
    void TakeSample();
    void ShowHarmonics();

    ISignalSource& source_;
    platform::IClock& clock_;
    TZtdata signaldata_;
    bool autoRunning_ = false;
    bool acMode_ = false;
    bool placed_ = false;  // placed on the screen at its first showing
    long double fundamental_ = 0;
    HarmonicsGrid harmonics_{};

    // Owned through Qt's parent chain.
    QToolBar* graphBar_ = nullptr;
    QToolBar* sampleBar_ = nullptr;
    QAction* freqAction_ = nullptr;
    QAction* sampleAction_ = nullptr;
    QAction* autoAction_ = nullptr;
    QAction* hideAction_ = nullptr;
    TZtGraph* graph_ = nullptr;
    QWidget* dcPanel_ = nullptr;
    TKedit* periodEdit_ = nullptr;
    QLabel* currentNoise_ = nullptr;
    QLabel* potentialNoise_ = nullptr;
    QWidget* acPanel_ = nullptr;
    std::array<QLabel*, 8> acLabels_{};
    QWidget* harmonicsPanel_ = nullptr;
    QCheckBox* impedanceFormat_ = nullptr;
    QTableWidget* harmonicsTable_ = nullptr;
};
