#include "app/connect_procedure.h"

#include <array>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_direct.h"
#include "platform/clock.h"

IConnectProcedureView::~IConnectProcedureView() = default;

ConnectProcedure::ConnectProcedure(IConnectProcedureView& view, platform::IClock& clock)
    : view_(view), clock_(clock) {}

bool ConnectProcedure::Run(Ttorvane0& channel) {
    Tdespatch& despatch = channel.Despatcher();
    despatch.FlushInput();
    if (!CtsHigh(channel)) StartFirmware(channel);
    if (!TestLink(channel)) {
        view_.SetPanelText(kSwitchOnText);
        despatch.SetPortOpen(false);
    }
    if (!despatch.IsPortOpen()) {
        view_.ReleaseConnectButton();
        return false;
    }
    Synchronise(channel);
    // Its waits let the device check run: an instrument unplugged meanwhile closed the port.
    if (!despatch.IsPortOpen()) {
        view_.ReleaseConnectButton();
        return false;
    }
    channel.SetState(ChannelState::Idle);
    view_.EnableDirectPage();
    return true;
}

bool ConnectProcedure::CtsHigh(Ttorvane0& channel) {
    bool cts = false;
    bool dsr = false;
    channel.Despatcher().GetModemLines(cts, dsr);
    return cts;
}

void ConnectProcedure::StartFirmware(Ttorvane0& channel) {
    Tdespatch& despatch = channel.Despatcher();
    view_.SetPanelText(kPowerUpText);
    clock_.ProcessMessages();
    despatch.SetFirmwareRunning(true);
    // The link test below still decides: an instrument whose CTS stays down may answer.
    if (!despatch.WaitForCts()) {
        view_.SetPanelText(kNotStartedText);
        view_.EnableDeviceBox();
    }
    despatch.FlushInput();
}

bool ConnectProcedure::TestLink(Ttorvane0& channel) {
    Tdespatch& despatch = channel.Despatcher();
    if (despatch.TestConnection()) return true;
    clock_.Sleep(kRetestPauseMs);
    despatch.FlushInput();
    return despatch.TestConnection();
}

void ConnectProcedure::Synchronise(Ttorvane0& channel) {
    Tdespatch& despatch = channel.Despatcher();
    TQVBdirectcontrol& direct = channel.DirectControl();
    TEnvoptionfile& record = channel.Record();
    direct.SetIdleSampling(false);
    view_.SetPanelText(kSynchronizingText);
    clock_.Sleep(kSettleMs);
    // Before the exchange adopts the attached instrument's serial.
    const bool recordOfAnother =
        record.GetStoredSerial() != record.GetText(envoption_layout::kIdentitySerial);
    const bool inStep = despatch.CheckSynchronized();
    std::array<std::uint16_t, 4> words{};
    if (direct.ReadChannelNumber(words)) channel.FirmwareVersionWord = words[1];
    if (!inStep || record.IsGemmelS()) {
        // The synchronisation writes the record's public options into the instrument: a record
        // made for another instrument (or the defaults) first takes the instrument's own. When
        // they cannot be read, nothing is written and the record stays out of step.
        const bool optionsKnown =
            !recordOfAnother || (direct.ReadFactoryOptions() && direct.ReadPublicOptions());
        if (optionsKnown) direct.Synchronize(synchronize_mode::kConnect);
    }
    direct.SetIdleSampling(true);
}
