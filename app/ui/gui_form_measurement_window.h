#pragma once

#include <cstdint>
#include <string>

#include "app/ui/gui_form.h"
#include "data/tmeasdata_man_views.h"

class Tmeasdata_man;

// The window as the channels' data managers see it: the result graph's point hover and line
// drawing, the extra and peripheral graphs, the all-channel page, the end of a run, the
// instrument's capabilities, the caption, the direct readings and the signal monitor
// (its calls show nothing while the window has none). Owned by the window. GUI thread only.
class TGUIForm::MeasurementWindow : public IMeasurementWindow {
public:
    explicit MeasurementWindow(TGUIForm& form) : form_(form) {}

    std::int32_t ActiveChannelIndex() const override;
    void SetPointHoverHandler(Tmeasdata_man* manager) override;
    void ReleasePointHoverHandler(Tmeasdata_man* manager) override;
    void SetThinLongLines(bool on) override;
    void SetSignalMonitorACMode(bool on) override;
    void ShowImpedanceReadout(std::int32_t line, std::int32_t point, long double x, long double y,
                              long double z) override;
    void ApplySignalViewMode() override;
    void SetSignalFrequency(long double hz) override;
    void ShowSignalLabels(const SignalLabels& labels) override;
    void ShowCorrosionGraphTitle(const std::string& title) override;
    bool AllChannelSheetVisible() const override;
    void UpdateChannelStatusLine(std::int32_t channel) override;
    void RecomputeChargePlot() override;
    bool ChargePlotShown() const override;
    void BuildChargePlot() override;
    void SetExtraPlot(std::int32_t kind) override;
    void RedrawPeripheralGraph() override;
    void RedrawPeripheralGraphAfterRun() override;
    void ApplyCellAfterMeasurement() override;
    void SetRemoteStatusIdle() override;
    void ApplyPotentialLimits() override;
    void ApplyInstrumentCapabilities() override;
    void SetCaption(const std::string& caption) override;
    void UpdateDirectReadings() override;

private:
    TGUIForm& form_;
    Tmeasdata_man* hoverManager_ = nullptr;  // not owned
};
