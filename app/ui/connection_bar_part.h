#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/connect_control.h"
#include "app/main_window_rules.h"

class ChannelTabs;
class DirectControlPart;
class GuiSettings;
class ISlotStatus;
class QComboBox;
class QDialog;
class QMainWindow;
class QTimer;
class QToolBar;
class QToolButton;
class Tchannels;
class Ttorvane0;

namespace platform {
class ID2xx;
class IClock;
class IDeviceChangeMonitor;
class IMessageSink;
}  // namespace platform

// What the connection bar works with from the start; all outlive the part.
struct ConnectionBarServices {
    // The window whose caption the connect rules set and over which "Connect device" and
    // "Define channels" open.
    QMainWindow& window;
    platform::IMessageSink& messages;
    platform::IClock& clock;
    // Where "Define channels" stores the slot table.
    GuiSettings& settings;
    // Attached or removed instruments; none: the part watches the D2XX listing itself.
    platform::IDeviceChangeMonitor* deviceMonitor;
    platform::ID2xx& d2xx;
    // The active channel; never null while the part is attached.
    std::function<Ttorvane0*()> activeChannel;
    // Shows a modal dialog and returns once it closed.
    std::function<void(QDialog& dialog)> showModal;
    // Runs a handler, telling the user what it threw.
    std::function<void(const char* doing, const std::function<void()>& handler)> guarded;
    // Applies the enable rules of the commands now.
    std::function<void()> updateActions;
    // The active channel's techniques refill the method page's tree.
    std::function<void()> refillTechniqueTree;
    // The direct page adapts to the active channel's instrument.
    std::function<void()> applyInstrumentCapabilities;
    // The connect rules took in a device that came or went: what the channels recorded (a run
    // the unplug ended) shows now, not at the next poll.
    std::function<void()> devicesChanged;
};

// What the connect rules work on once the channels exist; all outlive the attachment.
struct ConnectionBarTargets {
    Tchannels& channels;
    // The remote-control slot, which gets the connection state.
    ISlotStatus& slot;
    DirectControlPart& direct;
    ChannelTabs& channelTabs;
    // The 200 ms poll, started by the first connect.
    QTimer& pollTimer;
};

// The main window's connection bar: the Connect button (a toggle) and the device box, the
// connect rules behind them, "Define channels", and the watching of attached and removed
// instruments. The setters the rules call change the controls without running their own
// handlers. Made by the main window with its tool bar, which owns the widgets; the rules run
// between Attach and Detach, the watching between StartWatching and StopWatching. GUI thread
// only.
class ConnectionBarPart : private IDeviceControls, private IConnectWindow {
public:
    // The Connect button and the device box go at the end of bar.
    ConnectionBarPart(ConnectionBarServices services, QToolBar& bar);
    ~ConnectionBarPart() override;

    // Makes the connect rules over the channels; before the device list is first read.
    void Attach(const ConnectionBarTargets& targets);
    // Frees the connect rules; before the slot goes.
    void Detach();
    // Looks for attached and removed instruments once a second from now on.
    void StartWatching();
    // No more looks; before the channels disconnect.
    void StopWatching();

    QToolButton* ConnectButton() const { return connectButton_; }
    QComboBox* DeviceBox() const { return deviceBox_; }
    // The connect rules; only between Attach and Detach.
    ConnectControl& Connection() { return *connection_; }

    // Refreshes the device list (the application's activate handler); nothing unless attached.
    void AppActivate() override;
    // The application went to the background: Connect waits for the next activation.
    void AppDeactivate();
    // An instrument came or went; nothing unless attached.
    void WMDeviceChange();
    // "Define channels": the slot assignment dialog for the active channel (not connected),
    // then the device box lists the instruments under their new names.
    void DefineSlotsExecute();
    // The device box's choice becomes the port's device: Connect opens that instrument.
    void ConnectionComboBoxChange(int index);
    // Ctrl+F2 in the device box: the channel-count box shows and the technique tree refills.
    void ConnectionComboBoxCtrlF2();
    // The bar shows channel's connection: button, caption, device box and window title.
    void ShowChannel(Ttorvane0& channel);
    // Presses Connect for the active channel on the first instrument no other channel holds;
    // firmwareCheck off skips the firmware version warning.
    void ConnectActiveChannel(bool firmwareCheck);
    // The potential limits of the active channel's method follow its instrument; nothing
    // unless attached.
    void ApplyPotentialLimits();

private:
    void SetConnectEnabled(bool enabled) override;
    void SetDevices(const std::vector<SlotListEntry>& entries, std::int32_t selected) override;
    void SetDeviceText(std::string_view text) override;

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
    void ShowDisconnected() override;
    void EnablePollTimer() override;
    bool ChannelTabsVisible() override;
    void RepaintChannelTabs() override;
    std::unique_ptr<IConnectProgress> OpenConnectWindow() override;

    ConnectionBarServices services_;
    QToolButton* connectButton_ = nullptr;  // owned by the bar
    QComboBox* deviceBox_ = nullptr;        // owned by the bar
    std::optional<ConnectionBarTargets> targets_;
    std::unique_ptr<ConnectControl> connection_;
    std::unique_ptr<platform::IDeviceChangeMonitor> ownMonitor_;
    // services_.deviceMonitor, else ownMonitor_; made by StartWatching.
    platform::IDeviceChangeMonitor* monitor_ = nullptr;
    std::unique_ptr<QTimer> deviceTimer_;
};
