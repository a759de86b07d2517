#pragma once

#include "app/result_view_setup.h"
#include "app/ui/gui_form.h"

// The window as the result graph's set-up sees it: the tiles, the result and extra graphs and
// the active channel's data manager. (The window's extra plots are defined beside it.) Owned by the
// window. GUI thread only.
class TGUIForm::ResultViewHost : public IResultViewHost {
public:
    explicit ResultViewHost(TGUIForm& form) : form_(form) {}

    void RefreshTiles() override;
    void ShowFreqOrAmplitude(bool amplitudes) override;
    void ReapplyCorrectionButtons() override;
    void ComputeChargePlot() override;
    void RedrawResultGraph() override;
    void RedrawExtraGraphs() override;

private:
    TGUIForm& form_;
};
