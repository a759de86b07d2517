#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "app/measurement_control.h"

class DirectControlPart;
class QTabWidget;
class ResultPage;
class StatusBarPart;
class Ttorvane0;

// The main window's parts the measurement commands show their work on; all outlive the view.
struct MeasurementControlParts {
    StatusBarPart& statusBar;
    ResultPage& result;
    DirectControlPart& direct;
    // The pages, of which the result page is shown when a run prepares its graph, unless its
    // tab is hidden (the multi view).
    QTabWidget& pages;
    // The active channel, which keeps the main status text; none while no channel is bound.
    std::function<Ttorvane0*()> activeChannel;
    // Takes over a value still being typed into the method grid (see IMeasurementControlView).
    std::function<bool()> commitMethodEdit;
    // Writes the active channel's method where the next start reads it.
    std::function<void()> keepMethod;
};

// The main window as the measurement commands see it: the status bar, the result graph and
// page, the set-value edit, the direct page and the charge plot. Owned by the main window. GUI
// thread only.
class MeasurementControlView : public IMeasurementControlView {
public:
    explicit MeasurementControlView(MeasurementControlParts parts) : parts_(std::move(parts)) {}

    void ShowMeasurementStatus(std::string_view text) override;
    // Sets the result graph up for the active channel's technique and shows the result page;
    // in the multi view the all-channel page stays.
    void PrepareResultGraph() override;
    void SelectZoomTool() override;
    void SetResultGraphTorch(bool on) override;
    long double SetValueEditValue() const override;
    void DirectControlsChanged() override;
    bool ChargePlotShown() const override;
    void BuildChargePlot() override;
    bool CommitMethodEdit() override;
    void KeepMethod() override;

private:
    MeasurementControlParts parts_;
};
