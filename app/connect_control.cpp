#include "app/connect_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/connect_procedure.h"
#include "app/slot_status.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "instrument/comarraytranslator.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/method_parameter_ids.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "parameters/g_database.h"
#include "platform/message_sink.h"

namespace {

// Only the first parameters of a method carry potentials the instrument applies.
constexpr std::int32_t kLimitedParameters = 98;

void SetSymmetricLimit(Tmethodparameter& parameter, long double emax) {
    parameter.Working.Max = static_cast<double>(emax);
    parameter.Working.Min = static_cast<double>(-emax);
}

// The procedure's view: the step texts go to the connect window, the rest to the main window.
class ProcedureView : public IConnectProcedureView {
public:
    ProcedureView(IConnectWindow& window, IConnectProgress& progress)
        : window_(window), progress_(progress) {}
    void SetPanelText(std::string_view text) override { progress_.SetStepText(text); }
    void ReleaseConnectButton() override { window_.SetConnectButtonDown(false); }
    void EnableDeviceBox() override { window_.SetDeviceBoxEnabled(true); }
    void EnableDirectPage() override { window_.EnableDirectPage(); }

private:
    IConnectWindow& window_;
    IConnectProgress& progress_;
};

}  // namespace

IConnectProgress::~IConnectProgress() = default;
IConnectWindow::~IConnectWindow() = default;

ConnectControl::ConnectControl(IConnectWindow& window, Tchannels& channels, ISlotStatus& slot,
                               platform::IMessageSink& messages, platform::IClock& clock)
    : window_(window), channels_(channels), slot_(slot), messages_(messages), clock_(clock) {}

void ConnectControl::ConnectButtonClick() {
    if (window_.ConnectButtonDown())
        Connect();
    else
        Disconnect();
}

void ConnectControl::ShowPortState() {
    Tkxs_usbport& port = Active().Despatcher().Port();
    port.PollReconnect();
    std::vector<SlotListEntry> names;
    port.EnumerateDevices(names);
    window_.SetDeviceBoxItems(names);
    std::string name = kNotConnectedText;
    if (port.IsOpen()) port.GetChannelName(name);
    window_.SetDeviceBoxText(name);
}

void ConnectControl::ApplyPotentialLimits() {
    Ttorvane0& channel = Active();
    ApplyPotentialLimits(channel.GetMethodParameters(), channel.Record().MaxPotential());
}

void ConnectControl::DeviceChanged() {
    Ttorvane0& active = Active();
    bool activeGone = false;
    // Every channel is looked at, not only the one shown, and every run whose instrument went
    // ends before the user is told of any: a message box runs the event loop.
    std::vector<Ttorvane0*> endedRuns;
    for (std::int32_t index = 1; index <= channels_.Count(); ++index) {
        Ttorvane0& channel = channels_.GetChannel(index);
        Tdespatch& despatch = channel.Despatcher();
        if (despatch.IsPortOpen() && despatch.Port().CheckLink()) continue;
        if (&channel == &active) activeGone = true;
        if (channel.State() == ChannelState::NotConnected) continue;
        // The instrument is gone: the link stops reading, a run ends on the host side as the
        // instrument's end record would end it (its points finished and saved, the user told),
        // and the channel is no longer connected.
        // A start that is still sending its method has begun no run: the run before it is
        // over and saved, and is not ended again.
        const bool running = channel.State() == ChannelState::Measuring && despatch.ScanOpen();
        despatch.SetMode(LinkMode::Closed);
        if (running && channel.EndRunOnHostUntold(Ttorvane0::kRunEndedText))
            endedRuns.push_back(&channel);
        channel.SetState(ChannelState::NotConnected);
        if (&channel != &active) continue;
        slot_.SetName("");
        slot_.SetStatus(static_cast<std::uint16_t>(ChannelState::NotConnected));
        window_.SetApplicationTitle(kProgramTitle);
        window_.SetConnectCaption(kConnectCaption);
    }
    if (activeGone) {
        window_.AppActivate();
        window_.SetDeviceBoxEnabled(true);
        window_.SetConnectButtonDown(false);
    }
    for (Ttorvane0* channel : endedRuns)
        channel->ReportRunFault("The instrument of channel " +
                                std::to_string(channel->ChannelIndex()) +
                                " was removed during the run; the run was ended and its points "
                                "saved. Plug it in and connect again.");
}

std::string ConnectControl::FirmwareWarning(std::uint16_t installed) {
    return "Warning: this software version is matched with firmware " +
           std::to_string(kMatchedFirmware) + ", while installed version is " +
           std::to_string(installed) +
           ". Not all functions may work properly. Please upgrade software or firmware.";
}

void ConnectControl::TrimConnectionList(std::vector<std::string>& items, bool hasBiStat) {
    if (!hasBiStat && items.size() > kEntriesWithoutBiStat) items.resize(kEntriesWithoutBiStat);
}

void ConnectControl::ApplyPotentialLimits(Tmethodparameters& method, long double emax) {
    const std::int32_t count = std::min(method.Count(), kLimitedParameters);
    for (std::int32_t i = 1; i <= count; ++i) {
        Tmethodparameter& parameter = method.Param(i);
        const std::int32_t id = parameter.Working.Id;
        if (id >= method_ids::kEStart && id <= method_ids::kVertex2) {
            SetSymmetricLimit(parameter, emax);
        } else if (id == method_ids::kCellAfterMeas && parameter.ChildSet != nullptr &&
                   parameter.ChildSet->Count() >= 1) {
            // Its first child holds the potential the cell is left at.
            SetSymmetricLimit(parameter.ChildSet->Param(1), emax);
        }
    }
}

Ttorvane0& ConnectControl::Active() { return channels_.GetChannel(channels_.ActiveIndex()); }

void ConnectControl::NoDevice() {
    messages_.ShowMessage(platform::MessageKind::Information, kNoDeviceAvailable);
    slot_.SetStatus(static_cast<std::uint16_t>(ChannelState::NotConnected));
    window_.SetConnectButtonDown(false);
}

void ConnectControl::Connect() {
    Ttorvane0& channel = Active();
    Tdespatch& despatch = channel.Despatcher();
    TEnvoptionfile& record = channel.Record();
    if (window_.DeviceBoxText() == kNoDevicesText) {
        NoDevice();
        return;
    }
    // A port left open by a connect that failed is the old instrument's, not the chosen one's.
    if (channel.State() == ChannelState::NotConnected && despatch.IsPortOpen())
        despatch.SetPortOpen(false);
    despatch.SetPortOpen(true);
    if (!despatch.IsPortOpen()) {
        // The button goes up too, so that the next click connects again.
        NoDevice();
        return;
    }
    window_.SetApplicationTitle("Kelvo " + window_.DeviceBoxText());
    window_.SetDeviceBoxEnabled(false);

    bool connected = false;
    {
        const std::unique_ptr<IConnectProgress> progress = window_.OpenConnectWindow();
        ProcedureView view(window_, *progress);
        connected = ConnectProcedure(view, clock_).Run(channel);
        // The slot tells other programs about a connection only once there is one.
        if (connected) {
            slot_.SetName(record.GetSerialNumber());
            slot_.SetStatus(static_cast<std::uint16_t>(ChannelState::Idle));
            despatch.UpdateHardwareOptions();
        }
        window_.SetPeripheralPortVisible(record.Flags().IsIOVariant);
        ApplyPotentialLimits();
        window_.SetConnectCaption(connected ? kConnectedCaption : kConnectCaption);
        window_.RefillTechniqueTree();
        std::vector<std::string> items = window_.CellConnectionItems();
        TrimConnectionList(items, record.Flags().HasBiStat);
        window_.SetCellConnectionItems(items);
    }
    if (connected) window_.TakeDirectSample();
    window_.ApplyInstrumentCapabilities();
    channel.Translator().ForceUpload();
    if (window_.ConnectButtonDown()) {
        despatch.SetMode(LinkMode::Ready);
    } else {
        // Nothing is connected: the title and the device box are as before the click, so
        // that another device can be chosen.
        window_.SetApplicationTitle(kProgramTitle);
        window_.SetDeviceBoxEnabled(true);
        ShowPortState();
    }
    if (connected && FirmwareCheck && channel.FirmwareVersionWord != kMatchedFirmware)
        messages_.ShowMessage(platform::MessageKind::Warning,
                              FirmwareWarning(channel.FirmwareVersionWord));
    if (connected && record.HasBooster()) {
        channel.DirectControl().Synchronize(synchronize_mode::kPublicOptionsWritten);
        channel.InstrumentControl().SetBoosterDefault();
    }
    if (window_.ChannelTabsVisible()) window_.RepaintChannelTabs();
    window_.ApplyCellMode();
    window_.EnablePollTimer();
}

void ConnectControl::Disconnect() {
    Ttorvane0& channel = Active();
    channel.InstrumentControl().Disconnect();
    channel.SetState(ChannelState::NotConnected);
    slot_.SetName("");
    slot_.SetStatus(static_cast<std::uint16_t>(ChannelState::NotConnected));
    channel.Despatcher().SetPortOpen(false);
    window_.SetDeviceBoxEnabled(true);
    window_.SetApplicationTitle(kProgramTitle);
    window_.SetConnectCaption(kConnectCaption);
    window_.ApplyCellMode();
    window_.ShowDisconnected();
}
