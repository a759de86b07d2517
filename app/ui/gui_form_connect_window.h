#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/connect_control.h"
#include "app/main_window_rules.h"

class ChannelTabs;
class DirectControlPart;
class QComboBox;
class QMainWindow;
class QTimer;
class QToolButton;

// The device box (ConnectionComboBox) and the Connect button (connectSpeedButton, a toggle)
// as the device and connect rules set them: no setter runs the control's own handler. The
// widgets belong to the window and outlive it. GUI thread only.
class ConnectionControls : public IDeviceControls {
public:
    ConnectionControls(QToolButton& connectButton, QComboBox& deviceBox);

    void SetConnectEnabled(bool enabled) override;
    void SetDevices(const std::vector<SlotListEntry>& entries, std::int32_t selected) override;
    void SetDeviceText(std::string_view text) override;

    std::string DeviceBoxText() const;
    void SetDeviceBoxEnabled(bool enabled);
    bool ConnectButtonDown() const;
    void SetConnectButtonDown(bool down);
    void SetConnectCaption(std::string_view caption);

private:
    QToolButton& connectButton_;
    QComboBox& deviceBox_;
};

// The main window's pieces the connect rules work on; all outlive the view.
struct ConnectWindowParts {
    // The window whose caption the rules set and over which "Connect device" opens.
    QMainWindow& window;
    ConnectionControls& controls;
    DirectControlPart& direct;
    ChannelTabs& channelTabs;
    QTimer& pollTimer;
    // The active channel's techniques refill the method page's tree.
    std::function<void()> refillTechniqueTree;
    // The direct page adapts to the active channel's instrument.
    std::function<void()> applyInstrumentCapabilities;
    // The device list is refreshed (the application's activate handler).
    std::function<void()> appActivate;
};

// The main window as the connect rules see it: the device box and the Connect button, the
// title, the direct page, the technique tree, the poll timer, the channel tabs and the
// "Connect device" window. Owned by the main window. GUI thread only.
class ConnectWindow : public IConnectWindow {
public:
    explicit ConnectWindow(ConnectWindowParts parts) : parts_(std::move(parts)) {}

    std::string DeviceBoxText() override;
    void SetDeviceBoxText(std::string_view text) override;
    void SetDeviceBoxEnabled(bool enabled) override;
    void SetDeviceBoxItems(const std::vector<SlotListEntry>& names) override;
    bool ConnectButtonDown() override;
    void SetConnectButtonDown(bool down) override;
    void SetConnectCaption(std::string_view caption) override;
    void SetApplicationTitle(std::string_view title) override;
    void SetPeripheralPortVisible(bool visible) override;
    void RefillTechniqueTree() override;
    std::vector<std::string> CellConnectionItems() override;
    void SetCellConnectionItems(const std::vector<std::string>& items) override;
    void EnableDirectPage() override;
    void TakeDirectSample() override;
    void ApplyInstrumentCapabilities() override;
    void ApplyCellMode() override;
    void EnablePollTimer() override;
    bool ChannelTabsVisible() override;
    void RepaintChannelTabs() override;
    void AppActivate() override;
    std::unique_ptr<IConnectProgress> OpenConnectWindow() override;

private:
    ConnectWindowParts parts_;
};
