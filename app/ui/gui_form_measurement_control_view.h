#pragma once

#include <string_view>

#include "app/measurement_control.h"
#include "app/ui/gui_form.h"

// The window as the measurement commands see it: the status bar, the result graph and page,
// the set-value edit, the direct page and the charge plot. Owned by the window. GUI thread
// only.
class TGUIForm::MeasurementControlView : public IMeasurementControlView {
public:
    explicit MeasurementControlView(TGUIForm& form) : form_(form) {}

    void ShowMeasurementStatus(std::string_view text) override;
    void PrepareResultGraph() override;
    void SelectZoomTool() override;
    void SetResultGraphTorch(bool on) override;
    long double SetValueEditValue() const override;
    void DirectControlsChanged() override;
    bool ChargePlotShown() const override;
    void BuildChargePlot() override;
    bool CommitMethodEdit() override;

private:
    TGUIForm& form_;
};
