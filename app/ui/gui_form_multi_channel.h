#pragma once

#include <cstdint>
#include <vector>

#include "app/multi_channel.h"
#include "app/ui/gui_form.h"

class TZtAattributes;
class TZtdata;
class Ttorvane0;

// The window as the multi-channel rules see it: the active channel's binding and display, the
// scan lists, the device box, the tiles, the "All in 1" graph and the pages of the multi view.
// Owned by the window. GUI thread only.
class TGUIForm::MultiChannelWindow : public IMultiChannelWindow {
public:
    explicit MultiChannelWindow(TGUIForm& form) : form_(form) {}

    void UnbindActiveChannel(Ttorvane0& channel) override;
    void BindActiveChannel(Ttorvane0& channel, bool multiView) override;
    void ShowActiveChannel(Ttorvane0& channel) override;
    void BindChannelScanList(Ttorvane0& channel) override;
    std::vector<bool> ScanListChecks() override;
    void SetScanListChecks(const std::vector<bool>& checks) override;
    std::vector<bool> ChannelScanListChecks() override;
    void SetChannelScanListChecks(const std::vector<bool>& checks) override;
    void SelectScanListItem(std::int32_t item) override;
    std::int32_t DeviceCount() override;
    void ConnectActiveChannel(bool firmwareCheck) override;
    void BuildTiles() override;
    void SetActiveTileHighlight(bool on) override;
    void RedrawActiveTile() override;
    TZtAattributes& AllChannelGraphSettings() override;
    TZtdata& AllChannelData() override;
    const TZtAattributes& ResultGraphSettings() override;
    void RedrawAllChannelGraph() override;
    void MultiChannelViewChanged() override;

private:
    TGUIForm& form_;
};
