#include "app/ui/gui_form_remote_host.h"

#include <QMessageBox>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <string>

#include "app/direct_readout.h"
#include "app/remote_slot_status.h"
#include "app/routed_message_sink.h"
#include "app/runtime_folder_notes.h"
#include "app/slot_status.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/status_bar_part.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "parameters/g_database.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "remote/command_dispatcher.h"
#include "remote/command_record.h"
#include "remote/command_server.h"
#include "remote/status_map_layout.h"

namespace {

constexpr int kTraceSampleBytes = 4;

QMessageBox::Icon IconOf(platform::MessageKind kind) {
    switch (kind) {
        case platform::MessageKind::Information:
            return QMessageBox::Information;
        case platform::MessageKind::Warning:
            return QMessageBox::Warning;
        case platform::MessageKind::Error:
            return QMessageBox::Critical;
        case platform::MessageKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

}  // namespace

void TGUIForm::CreateStatusMap() {
    if (services_.remoteFolder.empty()) {
        statusMap_ = std::make_unique<NullSlotStatus>();
        return;
    }
    // A folder another user made first (or a link in its place) must not stop the program.
    if (std::string refused = RemoteControlNote(services_.remoteFolder); !refused.empty()) {
        statusBarPart_->AddStartNote(refused);
        statusMap_ = std::make_unique<NullSlotStatus>();
        return;
    }
    auto slot = std::make_unique<RemoteSlotStatus>(services_.remoteFolder, services_.clock);
    if (!slot->Problem().empty()) {
        statusMapProblem_ = slot->Problem();
        messages_.ShowMessage(platform::MessageKind::Error, statusMapProblem_);
        statusMap_ = std::make_unique<NullSlotStatus>();
        return;
    }
    if (slot->SlotNumber() == 0) statusBarPart_->AddStartNote(kNoFreeSlotNote);
    statusMap_ = std::move(slot);
}

void TGUIForm::StartRemoteControl() {
    remoteHost_ = std::make_unique<RemoteHost>(*this);
    const std::string problem = remoteHost_->Problem();
    if (problem.empty()) return;
    statusMapProblem_ =
        "Can't Create Memory Map in '" + services_.remoteFolder.string() + "': " + problem;
    messages_.ShowMessage(platform::MessageKind::Error, statusMapProblem_);
}

TGUIForm::RemoteHost::RemoteHost(TGUIForm& form) : form_(form) {
    auto* slot = dynamic_cast<RemoteSlotStatus*>(form_.statusMap_.get());
    if (slot == nullptr || slot->SlotNumber() == 0) return;
    server_ = std::make_unique<remote::CommandServer>(slot->Folder(), slot->SlotNumber(),
                                                      [this] { Perform(); });
    server_->SetWatch([this](int fd, bool watch) { Watch(fd, watch); });
    // Clients see the server only now: a request sent at once finds the socket listening.
    if (server_->IsListening()) slot->Publish();
}

TGUIForm::RemoteHost::~RemoteHost() {
    if (auto* slot = dynamic_cast<RemoteSlotStatus*>(form_.statusMap_.get())) slot->Withdraw();
    for (auto& [fd, notifier] : notifiers_) delete notifier;
}

std::string TGUIForm::RemoteHost::Problem() const {
    return server_ != nullptr ? server_->Problem() : std::string();
}

void TGUIForm::RemoteHost::Watch(int fd, bool watch) {
    auto found = notifiers_.find(fd);
    if (found != notifiers_.end()) {
        // It may be the notifier whose signal runs now: it goes once the signal returned.
        found->second->setEnabled(false);
        found->second->deleteLater();
        notifiers_.erase(found);
    }
    if (!watch) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &form_);
    QObject::connect(notifier, &QSocketNotifier::activated, &form_,
                     [this, fd] { server_->OnReadable(fd); });
    notifiers_[fd] = notifier;
}

void TGUIForm::RemoteHost::Perform() {
    auto* slot = dynamic_cast<RemoteSlotStatus*>(form_.statusMap_.get());
    if (slot == nullptr || form_.activeChannel_ == nullptr) return;
    std::uint8_t* bytes = slot->SlotBytes();
    remote::DispatchCommand(*this, platform::ReadU16Le(bytes + status_map_layout::kCodeOffset),
                            remote::RecordView(bytes + status_map_layout::kRecordOffset));
    form_.UpdateActions();
}

Ttorvane0& TGUIForm::RemoteHost::Active() { return *form_.activeChannel_; }

void TGUIForm::RemoteHost::RunDirect(const std::function<void()>& handler) {
    form_.pageControl1_->setCurrentWidget(form_.direct_->Sheet());
    handler();
    form_.direct_->Refresh();
}

void TGUIForm::RemoteHost::RouteMessages(platform::IMessageSink* sink) {
    form_.routedMessages_->Route(sink);
}

void TGUIForm::RemoteHost::ShowModeless(platform::MessageKind kind, std::string_view text) {
    auto* box = new QMessageBox(IconOf(kind), QString::fromUtf8(kProgramTitle),
                                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                QMessageBox::Ok, &form_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void TGUIForm::RemoteHost::ShowPage(remote::HostPage page) {
    form_.pageControl1_->setCurrentWidget(
        page == remote::HostPage::Method ? form_.methodSheet_ : form_.direct_->Sheet());
}

void TGUIForm::RemoteHost::SetCellOn(bool on) {
    RunDirect([&] {
        DirectControls& controls = form_.direct_->Page().Controls();
        if (controls.connectionItem == 0) {
            controls.connectionItem = 1;
            form_.direct_->Page().connectlistComboBoxChange();
        }
        controls.cellOn = on;
        form_.direct_->Page().ConnectcheckClick();
    });
}

void TGUIForm::RemoteHost::Connect(bool on) {
    form_.connectSpeedButton_->setChecked(on);
    form_.connectControl_->ConnectButtonClick();
}

std::int32_t TGUIForm::RemoteHost::CellStatus() {
    return Active().DirectControl().ReadAlarmState() +
           (form_.direct_->Page().Controls().cellOn ? 256 : 0);
}

void TGUIForm::RemoteHost::SetCurrentRange(std::uint8_t code) {
    RunDirect([&] {
        const int item = code - form_.direct_->Page().RangeOffset();
        if (item < 0 ||
            item >= static_cast<int>(form_.direct_->Page().Controls().rangeItems.size()))
            throw platform::RangeError("Remote command 103: current range " + std::to_string(code) +
                                       " is not offered by this instrument; nothing was done.");
        form_.direct_->Page().Controls().rangeItem = item;
        form_.direct_->Page().CRGroupClick();
    });
}

void TGUIForm::RemoteHost::SetConnectionMode(int index) {
    RunDirect([&] {
        DirectControls& controls = form_.direct_->Page().Controls();
        if (index >= static_cast<int>(controls.connectionItems.size()))
            throw platform::RangeError("Remote command 104: connection mode " +
                                       std::to_string(index) + " is beyond the list of " +
                                       std::to_string(controls.connectionItems.size()) +
                                       "; nothing was done.");
        controls.connectionItem = index;
        form_.direct_->Page().connectlistComboBoxChange();
    });
}

std::optional<std::size_t> TGUIForm::RemoteHost::ResultPointCount(std::uint16_t result) {
    TkxResultlist& results = Active().ResultList();
    const std::int32_t n = result == 0 ? results.CurrentIndex : result;
    // Asking never grows the list.
    if (n < 1 || n > results.Count()) return std::nullopt;
    return static_cast<std::size_t>(results.GetResult(n).Count());
}

remote::ResultPoint TGUIForm::RemoteHost::PointOfResult(std::uint16_t result, std::size_t point) {
    TkxResultlist& results = Active().ResultList();
    const TD_result& line = results.GetResult(result == 0 ? results.CurrentIndex : result);
    const auto row = static_cast<std::int32_t>(point);
    return {static_cast<double>(line.Get(1, row)), static_cast<double>(line.Get(2, row)),
            static_cast<double>(line.Get(3, row))};
}

void TGUIForm::RemoteHost::SetBistatMode(bool scanning) {
    RunDirect([&] {
        form_.direct_->Page().Controls().biStatScanning = scanning;
        form_.direct_->Page().BscanCheckBoxClick();
    });
}

void TGUIForm::RemoteHost::SetFilter(int index) {
    RunDirect([&] {
        form_.direct_->Page().Controls().filter = index;
        form_.direct_->Page().ComboBox5Change();
    });
}

void TGUIForm::RemoteHost::SetStability(int index) {
    RunDirect([&] {
        form_.direct_->Page().Controls().stability = index;
        form_.direct_->Page().ComboBox4Change();
    });
}

void TGUIForm::RemoteHost::SetWe2CurrentRange(int index) {
    RunDirect([&] {
        form_.direct_->Page().Controls().biStatRangeItem = index;
        form_.direct_->Page().BiStatCRgroupClick();
    });
}

std::optional<remote::PresentValues> TGUIForm::RemoteHost::ReadPresentValues() {
    // Without a connected instrument there is nothing to read: the client keeps its value.
    if (Active().State() == ChannelState::NotConnected ||
        Active().Despatcher().Mode() != LinkMode::Ready)
        return std::nullopt;
    remote::PresentValues values;
    if (!form_.direct_->Page().ReadDirectValues(values.current, values.we2Current,
                                                values.potential))
        return std::nullopt;
    return values;
}

void TGUIForm::RemoteHost::SetPotential(double volts) {
    RunDirect([&] {
        form_.direct_->Page().Controls().potentialV = volts;
        form_.direct_->Page().Button9Click();
    });
}

void TGUIForm::RemoteHost::SetCurrent(double amperes) {
    RunDirect([&] {
        form_.direct_->Page().Controls().current = amperes;
        form_.direct_->Page().Controls().currentUnit = 0;
        form_.direct_->Page().Button10Click();
    });
}

void TGUIForm::RemoteHost::SetWe2Potential(double volts) {
    RunDirect([&] {
        form_.direct_->Page().Controls().biStatPotentialV = volts;
        form_.direct_->Page().Button12Click();
    });
}

bool TGUIForm::RemoteHost::ReadTrace(remote::TraceSignal signal, std::uint16_t count,
                                     std::uint16_t intervalUnits, std::span<double> values) {
    Ttorvane0& channel = Active();
    const DirectSample last = IdleSampleOf(channel.DataManager().Raw);
    // The second electrode's currents convert only while the potential gain is 0.
    if (signal == remote::TraceSignal::We2Current && last.secondGain != 0) return false;
    if (!channel.DirectControl().ReadSignalTrace(count, intervalUnits)) return false;
    const auto& samples = channel.DirectControl().SampleBuffer();
    const Tdatacalc& calc = channel.DataCalc();
    for (std::size_t i = 0; i < values.size() && (i + 1) * kTraceSampleBytes <= samples.size();
         ++i) {
        const std::uint8_t* sample = samples.data() + i * kTraceSampleBytes;
        const std::uint16_t first = platform::ReadU16Le(sample);
        const std::uint16_t second = platform::ReadU16Le(sample + 2);
        long double value = 0;
        switch (signal) {
            case remote::TraceSignal::Current:
                value = calc.RawToCurrent(first, last.currentRange, last.currentGain);
                break;
            case remote::TraceSignal::We2Current:
                value = calc.RawToWE2Current(second, last.secondRange, last.secondGain);
                break;
            case remote::TraceSignal::Potential:
                value = calc.RawToPotential(second, last.secondGain);
                break;
        }
        values[i] = static_cast<double>(value);
    }
    return true;
}

std::pair<std::uint16_t, std::uint16_t> TGUIForm::RemoteHost::ReadAnalogInput(int input) {
    Ttorvane0& channel = Active();
    channel.InstrumentControl().SelectAnalogInput(static_cast<std::uint8_t>(input));
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    channel.DirectControl().ReadAdc(x, y);
    channel.InstrumentControl().SelectAnalogInput(0);
    return {x, y};
}

void TGUIForm::RemoteHost::SetDac(int dac, double volts) {
    RunDirect([&] {
        if (dac == 0) {
            form_.direct_->Page().Controls().analogOut1V = volts;
            form_.direct_->Page().Button19Click();
        } else {
            form_.direct_->Page().Controls().analogOut2V = volts;
            form_.direct_->Page().Button20Click();
        }
    });
}

void TGUIForm::RemoteHost::SetDigitalOutputs(std::uint8_t mask) {
    Active().DirectControl().SetDigitalOutputs(mask);
}

void TGUIForm::RemoteHost::SetMuxChannel(int channel) {
    RunDirect([&] {
        form_.direct_->Page().Controls().muxChannel = channel;
        form_.direct_->Page().Button39Click();
    });
}

int TGUIForm::RemoteHost::ReadDigitalInputs() {
    TQVBdirectcontrol& direct = Active().DirectControl();
    return (direct.ReadDigitalIn1() != 0 ? 1 : 0) + (direct.ReadDigitalIn2() != 0 ? 2 : 0);
}

void TGUIForm::RemoteHost::SetAcFrequency(double hertz) {
    form_.direct_->Page().Controls().acFrequencyHz = hertz;
    form_.direct_->Refresh();
    Active().InstrumentControl().SetAcFrequency(hertz);
}

void TGUIForm::RemoteHost::SetAcAmplitude(double volts) {
    form_.direct_->Page().Controls().acAmplitudeV = volts;
    form_.direct_->Refresh();
    Active().InstrumentControl().SetAcAmplitude(volts);
}

void TGUIForm::RemoteHost::SetMethodParameter(const std::string& name,
                                              const std::string& valueText) {
    if (!form_.CommitMethodEdit()) return;
    Tmethodparameters& method = Active().GetMethodParameters();
    Tmethodparameter& parameter = method.ParamByName(name);
    const std::string before = parameter.GetValueText();
    std::string refused;
    if (!parameter.SetValueText(valueText)) {
        refused = parameter.LastError;
    } else if (!method.ValidateText(parameter, parameter.GetDisplayText())) {
        refused = parameter.LastError;
        (void)parameter.SetValueText(before);
    }
    if (!refused.empty()) {
        form_.messages_.ShowMessage(platform::MessageKind::Error,
                                    "The value '" + valueText + "' of '" + name +
                                        "' was refused, the old value kept: " + refused);
        return;
    }
    method.RebuildIndex();
    form_.methodPage_->MethodChoiceChanged();
}

void TGUIForm::RemoteHost::LoadMethod(const std::filesystem::path& file) {
    if (!form_.CommitMethodEdit()) return;
    Active().GetMethodParameters().LoadMethodFile(file);
    form_.methodPage_->MethodLoaded();
    form_.methodPage_->AddToHistory(file.string());
}

void TGUIForm::RemoteHost::SaveMethod(const std::filesystem::path& file) {
    if (!form_.CommitMethodEdit()) return;
    std::string text;
    Active().GetMethodParameters().SaveToStream(text);
    platform::WriteFileAtomically(file, text);
}

void TGUIForm::RemoteHost::SaveData(const std::filesystem::path& file) {
    Active().ResultList().SaveCurrentToFile(file);
}

void TGUIForm::RemoteHost::StartMethod() {
    if (!form_.measurementControl_->UpdateActions().startEnabled) return;
    form_.measurementControl_->StartMethodExecute();
}

void TGUIForm::RemoteHost::Abort() { Active().Despatcher().SetAbortLine(true); }

void TGUIForm::RemoteHost::SetElectrodeOffset(int electrode, std::uint16_t code) {
    Active().InstrumentControl().SetTessel32Offset(electrode, code);
}

std::uint16_t TGUIForm::RemoteHost::ElectrodeOffset(int electrode) {
    return static_cast<std::uint16_t>(Active().InstrumentControl().ModuleOffset(electrode));
}

std::array<double, 32> TGUIForm::RemoteHost::ReadElectrodeCurrents() {
    Ttorvane0& channel = Active();
    std::array<double, 32> currents{};
    if (!channel.DirectControl().ReadTessel32Currents()) return currents;
    const DirectSample last = IdleSampleOf(channel.DataManager().Raw);
    const auto& block = channel.DirectControl().SampleBuffer();
    for (std::size_t i = 0; i < currents.size(); ++i)
        currents[i] = static_cast<double>(channel.DataCalc().RawToCurrent(
            platform::ReadU16Le(block.data() + 2 * i), last.currentRange, last.currentGain));
    return currents;
}

void TGUIForm::RemoteHost::SetIdleSampling(bool on) {
    Active().DirectControl().SetIdleSampling(on);
}

void TGUIForm::RemoteHost::SelectModuleChannel(int channel) {
    Active().DirectControl().SetMuxChannel(channel);
}
