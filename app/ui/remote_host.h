#pragma once

#include <functional>
#include <map>
#include <memory>

#include "remote/command_host.h"
#include "remote/command_record.h"

class ConnectControl;
class DirectPage;
class DirectPageWidget;
class MeasurementControl;
class MethodPage;
class QSocketNotifier;
class QTabWidget;
class QToolButton;
class QWidget;
class RemoteSlotStatus;
class RoutedMessageSink;
class Ttorvane0;
namespace remote {
class CommandServer;
}

// What the remote host works through: the controls and handlers a user would use. Everything
// outlives the host.
struct RemoteHostParts {
    // The slot served; none: no remote control.
    RemoteSlotStatus* slot = nullptr;
    // The main window: the parent of the socket notifiers and of the modeless boxes.
    QWidget& window;
    // The window's messages, which a command may route to its client while it runs.
    RoutedMessageSink& messages;
    // The active channel; none while no channel exists.
    std::function<Ttorvane0*()> activeChannel;
    QTabWidget& pages;
    QWidget& directSheet;
    QWidget& methodSheet;
    DirectPage& direct;
    DirectPageWidget& directWidget;
    // The Connect button and what its click runs.
    QToolButton& connectButton;
    ConnectControl& connection;
    MethodPage& method;
    // Takes over a value still being typed into the method grid; false when it was refused.
    std::function<bool()> commitMethodEdit;
    MeasurementControl& measurement;
    // Applies the enable rules of the measurement commands now.
    std::function<void()> updateActions;
};

// The window as the remote-control server sees it: each command the dispatcher checked is
// done on the active channel through the same controls and handlers a user would use, and
// the window shows the result. Owns the request socket of the window's slot and watches it
// (and each client's connection) with socket notifiers on the GUI thread, so requests are
// served also inside the waits that pump events. Owned by the window. GUI thread only.
class RemoteHost : public remote::ICommandHost {
public:
    // Serves the slot of parts; nothing when it has none.
    explicit RemoteHost(RemoteHostParts parts);
    ~RemoteHost() override;

    // Why requests cannot be served (the socket could not be made); empty when they can.
    std::string Problem() const;

    void RouteMessages(platform::IMessageSink* sink) override;
    void ShowModeless(platform::MessageKind kind, std::string_view text) override;
    void ShowPage(remote::HostPage page) override;
    void SetCellOn(bool on) override;
    void Connect(bool on) override;
    std::int32_t CellStatus() override;
    void SetCurrentRange(std::uint8_t code) override;
    void SetConnectionMode(int index) override;
    std::optional<std::size_t> ResultPointCount(std::uint16_t result) override;
    remote::ResultPoint PointOfResult(std::uint16_t result, std::size_t point) override;
    void SetBistatMode(bool scanning) override;
    void SetFilter(int index) override;
    void SetStability(int index) override;
    void SetWe2CurrentRange(int index) override;
    std::optional<remote::PresentValues> ReadPresentValues() override;
    void SetPotential(double volts) override;
    void SetCurrent(double amperes) override;
    void SetWe2Potential(double volts) override;
    bool ReadTrace(remote::TraceSignal signal, std::uint16_t count, std::uint16_t intervalUnits,
                   std::span<double> values) override;
    std::pair<std::uint16_t, std::uint16_t> ReadAnalogInput(int input) override;
    void SetDac(int dac, double volts) override;
    void SetDigitalOutputs(std::uint8_t mask) override;
    void SetMuxChannel(int channel) override;
    int ReadDigitalInputs() override;
    void SetAcFrequency(double hertz) override;
    void SetAcAmplitude(double volts) override;
    void SetMethodParameter(const std::string& name, const std::string& valueText) override;
    void LoadMethod(const std::filesystem::path& file) override;
    void SaveMethod(const std::filesystem::path& file) override;
    void SaveData(const std::filesystem::path& file) override;
    void StartMethod() override;
    void Abort() override;
    void SetElectrodeOffset(int electrode, std::uint16_t code) override;
    std::uint16_t ElectrodeOffset(int electrode) override;
    std::array<double, 32> ReadElectrodeCurrents() override;
    void SetIdleSampling(bool on) override;
    void SelectModuleChannel(int channel) override;

private:
    // Performs the command of the code on its record.
    void Perform(std::uint16_t code, remote::RecordView record);
    void Watch(int fd, bool watch);
    // A direct-page control changed: its handler runs as a click would run it, then the page
    // shows the new state.
    void RunDirect(const std::function<void()>& handler);
    Ttorvane0& Active();

    RemoteHostParts parts_;
    std::unique_ptr<remote::CommandServer> server_;
    std::map<int, QSocketNotifier*> notifiers_;  // owned by the window through Qt's parents
};
