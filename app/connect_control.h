#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/usb_com1.h"

class ISlotStatus;
class Tchannels;
class Tmethodparameters;
class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

inline constexpr char kNoDevicesText[] = "no devices";
inline constexpr char kNotConnectedText[] = "not connected";
inline constexpr char kNoDeviceAvailable[] = "No device available";
inline constexpr char kConnectCaption[] = "Connect";
inline constexpr char kConnectedCaption[] = "Connected";
inline constexpr char kProgramTitle[] = "KelvoSoft";
// The firmware version this program is matched with.
inline constexpr std::uint16_t kMatchedFirmware = 454;
// Entries of the cell-connection list an instrument without BiStat keeps ("Off" .. "dummy
// Istat").
inline constexpr std::size_t kEntriesWithoutBiStat = 10;

// The progress window of a connect ("Connect device"): a panel whose text names the step.
// Destroying it hides and frees the window.
class IConnectProgress {
public:
    virtual ~IConnectProgress();
    virtual void SetStepText(std::string_view text) = 0;
};

// What the connect rules need of the main window. The setters change controls as the program
// does: none of them runs the control's own handler. GUI thread only.
class IConnectWindow {
public:
    virtual ~IConnectWindow();

    // --- Device box (ConnectionComboBox) ---
    virtual std::string DeviceBoxText() = 0;
    virtual void SetDeviceBoxText(std::string_view text) = 0;
    virtual void SetDeviceBoxEnabled(bool enabled) = 0;
    // Replaces the entries with names (text and device object); an empty list leaves the box
    // empty.
    virtual void SetDeviceBoxItems(const std::vector<SlotListEntry>& names) = 0;

    // --- Connect button (connectSpeedButton, a toggle) ---
    virtual bool ConnectButtonDown() = 0;
    virtual void SetConnectButtonDown(bool down) = 0;
    virtual void SetConnectCaption(std::string_view caption) = 0;

    // The application's title ("KelvoSoft", "Kelvo " + device name while connected).
    virtual void SetApplicationTitle(std::string_view title) = 0;
    // Shows or hides the direct page's "Enable peripheral port" check box.
    virtual void SetPeripheralPortVisible(bool visible) = 0;
    // Fills the technique tree again from the active channel's method configurator.
    virtual void RefillTechniqueTree() = 0;
    // The direct page's cell-connection list (connectlistComboBox) and its replacement.
    virtual std::vector<std::string> CellConnectionItems() = 0;
    virtual void SetCellConnectionItems(const std::vector<std::string>& items) = 0;
    virtual void EnableDirectPage() = 0;
    // The direct page's "sample" button.
    virtual void TakeDirectSample() = 0;
    // The main window adapts its pages to the active channel's instrument.
    virtual void ApplyInstrumentCapabilities() = 0;
    // The direct page's cell-connection state goes to the instrument.
    virtual void ApplyCellMode() = 0;
    // The direct page and the status bar show the link down and what became of the cell.
    virtual void ShowDisconnected() = 0;
    // The 200 ms poll timer; once enabled it stays enabled.
    virtual void EnablePollTimer() = 0;
    virtual bool ChannelTabsVisible() = 0;
    virtual void RepaintChannelTabs() = 0;
    // Refreshes the device list (the application's activate handler).
    virtual void AppActivate() = 0;
    // Creates and shows the non-modal, always-on-top window "Connect device".
    virtual std::unique_ptr<IConnectProgress> OpenConnectWindow() = 0;
};

// The main window's Connect button and what hangs on it: the connect and disconnect of the
// active channel, the firmware check, the potential limits of the method and the reaction to
// a device that went away. Messages go to the message sink, the remote-control slot gets the
// connection state. Every reference outlives the object. GUI thread only.
class ConnectControl {
public:
    ConnectControl(IConnectWindow& window, Tchannels& channels, ISlotStatus& slot,
                   platform::IMessageSink& messages, platform::IClock& clock);

    // Warn at connect when the instrument's firmware is not the matched one; Connect all
    // clears it.
    bool FirmwareCheck = true;

    // The Connect button's click (also the remote command's connect and Connect all): connects
    // the active channel when the button is down, else disconnects it.
    void ConnectButtonClick();
    // After a connect that released the button: the port reopens or closes, the device box
    // lists the devices again and shows the channel's name when the port is open.
    void ShowPortState();
    // "E start", "E end", "Vertex 1", "Vertex 2" and the first child of "Cell after meas" of
    // the active channel's method get +/- the instrument's largest potential.
    void ApplyPotentialLimits();
    // A device came or went. Every channel whose link is no longer alive is no longer
    // connected: a running scan ends as scans end (its points are kept and saved) and the
    // channel goes to not connected; the user is told of the ended runs once all have ended.
    // When that is the active channel, the slot is cleared, the device list is read again and
    // the Connect button goes up.
    void DeviceChanged();

    // The warning shown for an installed firmware version other than the matched one.
    static std::string FirmwareWarning(std::uint16_t installed);
    // Drops entries from the end of a cell-connection list until at most ten are left when the
    // instrument has no BiStat.
    static void TrimConnectionList(std::vector<std::string>& items, bool hasBiStat);
    // The limit rule of ApplyPotentialLimits on a method set.
    static void ApplyPotentialLimits(Tmethodparameters& method, long double emax);

private:
    Ttorvane0& Active();
    void Connect();
    void Disconnect();
    void NoDevice();

    IConnectWindow& window_;
    Tchannels& channels_;
    ISlotStatus& slot_;
    platform::IMessageSink& messages_;
    platform::IClock& clock_;
};
