#pragma once

#include <cstdint>
#include <string_view>

class Ttorvane0;

namespace platform {
class IClock;
}

// Texts the connect window's panel shows while the procedure runs.
inline constexpr char kPowerUpText[] = "Power up remote device 1";
inline constexpr char kNotStartedText[] = "Remote device not started";
inline constexpr char kSwitchOnText[] = "Please switch on instrument, and retry";
inline constexpr char kSynchronizingText[] = "Synchronizing with remote device";

// What the connect procedure shows and changes around it: the connect window's panel and the
// main window's Connect button, device box and direct-control page.
class IConnectProcedureView {
public:
    virtual ~IConnectProcedureView();
    virtual void SetPanelText(std::string_view text) = 0;
    // The Connect button goes up (the instrument could not be reached); runs no handler.
    virtual void ReleaseConnectButton() = 0;
    virtual void EnableDeviceBox() = 0;
    virtual void EnableDirectPage() = 0;
};

// The start-up of a connection on a channel whose port is open: starts the instrument's
// firmware when its CTS line is down, tests the link (twice), and with idle sampling off
// brings instrument and record into step. Every wait runs on the clock, which pumps events.
// GUI thread only.
class ConnectProcedure {
public:
    static constexpr std::uint32_t kRetestPauseMs = 350;
    static constexpr std::uint32_t kSettleMs = 100;

    // Both outlive the procedure.
    ConnectProcedure(IConnectProcedureView& view, platform::IClock& clock);

    // Runs the procedure on channel; true when the port is still open at the end, the channel
    // then idle. On failure the port is closed and the Connect button released.
    //
    // When the record was made for another instrument than the one attached (its stored
    // serial differs from the port's), the instrument's factory and public options are read
    // into the record before the synchronisation writes the public options back, so that a
    // default or foreign record never overwrites the instrument's own. The instrument's
    // firmware version is read into the channel's FirmwareVersionWord.
    bool Run(Ttorvane0& channel);

    // The instrument's CTS input line is set.
    static bool CtsHigh(Ttorvane0& channel);

private:
    void StartFirmware(Ttorvane0& channel);
    bool TestLink(Ttorvane0& channel);
    void Synchronise(Ttorvane0& channel);

    IConnectProcedureView& view_;
    platform::IClock& clock_;
};
