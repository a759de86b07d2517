/*
 * Carries out remote-control commands by writing the pages' control fields and calling the
 * handlers behind them. Data on a watched socket goes from a notifier to the server's OnReadable,
 * on to Perform, and through remote::DispatchCommand back into the ICommandHost methods here.
 * Commands that change the direct page mostly go through RunDirect, which brings the page to the
 * front, runs the handler and refreshes the widget; readings go straight to the active channel.
 * Perform drops a command when no channel is active, and the methods after it rely on that when
 * they dereference Active().
 */
#include "app/ui/remote_host.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <stdexcept>
#include <string>

#include "app/connect_control.h"
#include "app/direct_page.h"
#include "app/direct_readout.h"
#include "app/measurement_control.h"
#include "app/method_page.h"
#include "app/remote_slot_status.h"
#include "app/routed_message_sink.h"
#include "app/ui/direct_page_widget.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "instrument/comdespatcher.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "parameters/g_database.h"
#include "parameters/set_snapshot.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "remote/command_dispatcher.h"
#include "remote/command_record.h"
#include "remote/command_server.h"
#include "remote/status_map_layout.h"

namespace {

// One trace sample is two little-endian 16-bit words, so sample 3 starts at byte 12. ReadTrace
// converts the first word as current and the second as second-electrode current or potential.
constexpr int kTraceSampleBytes = 4;

// A list index the page's list does not hold is not sent to the instrument.
void RequireListed(int code, const char* what, int index, std::size_t listed) {
    // With a list of 3, indices 0 to 2 return here, while 3 and -1 go on to the throw. An empty
    // list refuses every index.
    if (index >= 0 && static_cast<std::size_t>(index) < listed) return;
    // Callers check before they write the control field, so the throw leaves the old selection in
    // place. RunDirect has shown the direct page by then, and its refresh is skipped.
    throw platform::RangeError("Remote command " + std::to_string(code) + ": " + what + " " +
                               std::to_string(index) + " is beyond the list of " +
                               std::to_string(listed) + "; nothing was done.");
}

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
    // The switch has no default, so a compiler that checks enum switches can point at a kind added
    // later. This return covers a value outside the enumerators.
    return QMessageBox::Information;
}

}  // namespace

// The callbacks given to the server capture this, so the host must stay at one address for as long
// as the server lives.
RemoteHost::RemoteHost(RemoteHostParts parts) : parts_(std::move(parts)) {
    RemoteSlotStatus* slot = parts_.slot;
    // Without a slot, or with slot number 0, server_ stays null. No notifier is then made, and
    // Problem() answers with an empty text.
    if (slot == nullptr || slot->SlotNumber() == 0) return;
    server_ = std::make_unique<remote::CommandServer>(
        slot->Folder(), slot->SlotNumber(), slot->SlotBytes(),
        [this](std::uint16_t code, remote::RecordView record) { Perform(code, record); });
    // The server asks through this callback for a descriptor to be watched or let go; Watch keeps
    // at most one notifier for each.
    server_->SetWatch([this](int fd, bool watch) { Watch(fd, watch); });
    // Clients see the server only now: a request sent at once finds the socket listening.
    if (server_->IsListening()) slot->Publish();
}

RemoteHost::~RemoteHost() {
    // The slot is withdrawn before the notifiers and the server go, the reverse of the
    // constructor, which publishes last.
    if (parts_.slot != nullptr) parts_.slot->Withdraw();
    // The window is the notifiers' Qt parent and outlives the host, so they are deleted here. One
    // left alive would call into server_ of a destroyed host. Those Watch has retired are no
    // longer in the map, so none is deleted twice.
    for (auto& [fd, notifier] : notifiers_) delete notifier;
}

std::string RemoteHost::Problem() const {
    return server_ != nullptr ? server_->Problem() : std::string();
}

// A descriptor number can be reused after a close, so a notifier already held for the number is
// retired before a new one is made. With watch false the method only retires. Disabling comes
// first because deleteLater acts only later, and no signal may arrive in between.
void RemoteHost::Watch(int fd, bool watch) {
    auto found = notifiers_.find(fd);
    if (found != notifiers_.end()) {
        // It may be the notifier whose signal runs now: it goes once the signal returned.
        found->second->setEnabled(false);
        found->second->deleteLater();
        notifiers_.erase(found);
    }
    if (!watch) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &parts_.window);
    QObject::connect(notifier, &QSocketNotifier::activated, &parts_.window,
                     [this, fd] { server_->OnReadable(fd); });
    notifiers_[fd] = notifier;
}

// Every remote command enters here. Without an active channel it is dropped before the dispatcher
// sees it. The enable rules are applied after the command, since it may have changed the state
// they depend on; an exception that left DispatchCommand would skip that step.
void RemoteHost::Perform(std::uint16_t code, remote::RecordView record) {
    if (parts_.activeChannel() == nullptr) return;
    remote::DispatchCommand(*this, code, record);
    parts_.updateActions();
}

// Asks for the channel at each call instead of keeping it, so a command follows a change of the
// active channel. The pointer is not checked: call this only where a channel is known to exist.
Ttorvane0& RemoteHost::Active() { return *parts_.activeChannel(); }

// The handler must run before Refresh, or the page would show the old control values. When the
// handler throws, the page stays in front and the refresh does not run.
void RemoteHost::RunDirect(const std::function<void()>& handler) {
    parts_.pages.setCurrentWidget(&parts_.directSheet);
    handler();
    parts_.directWidget.Refresh();
}

void RemoteHost::RouteMessages(platform::IMessageSink* sink) { parts_.messages.Route(sink); }

void RemoteHost::ShowModeless(platform::MessageKind kind, std::string_view text) {
    // The length is passed along because a string_view need not end in a zero byte. QString copies
    // the text, so the view may go once this returns.
    auto* box = new QMessageBox(IconOf(kind), QString::fromUtf8(kProgramTitle),
                                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                QMessageBox::Ok, &parts_.window);
    // show() does not wait, so the command goes on while the box is still open. The box therefore
    // frees itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void RemoteHost::ShowPage(remote::HostPage page) {
    parts_.pages.setCurrentWidget(page == remote::HostPage::Method ? &parts_.methodSheet
                                                                   : &parts_.directSheet);
}

void RemoteHost::SetCellOn(bool on) {
    RunDirect([&] {
        DirectControls& controls = parts_.direct.Controls();
        // Entry 0 of the connection list is replaced by entry 1, with the list's handler run,
        // before the cell switch is handled, for on and off alike. Another chosen entry is kept.
        if (controls.connectionItem == 0) {
            controls.connectionItem = 1;
            parts_.direct.connectlistComboBoxChange();
        }
        controls.cellOn = on;
        parts_.direct.ConnectcheckClick();
    });
}

void RemoteHost::Connect(bool on) {
    // setChecked does not emit clicked, so the click handler is called by hand, after the button
    // holds the wished state.
    parts_.connectButton.setChecked(on);
    parts_.connection.ConnectButtonClick();
}

std::int32_t RemoteHost::CellStatus() {
    // Adds 256 to the alarm state when the page's cell switch is on: alarm state 3 with the cell
    // on gives 259. A client can separate the two as long as the alarm state stays below 256. The
    // cell part comes from the page's control, not from a query to the instrument.
    return Active().DirectControl().ReadAlarmState() + (parts_.direct.Controls().cellOn ? 256 : 0);
}

void RemoteHost::SetCurrentRange(std::uint8_t code) {
    RunDirect([&] {
        // The code is an absolute range, while the page's list starts at RangeOffset(). With an
        // offset of 2, code 5 selects item 3, and code 1 gives -1 and is refused. The check comes
        // before the write, so a refused code leaves the selection alone.
        const int item = code - parts_.direct.RangeOffset();
        if (item < 0 || item >= static_cast<int>(parts_.direct.Controls().rangeItems.size()))
            throw platform::RangeError("Remote command 103: current range " + std::to_string(code) +
                                       " is not offered by this instrument; nothing was done.");
        parts_.direct.Controls().rangeItem = item;
        parts_.direct.CRGroupClick();
    });
}

void RemoteHost::SetConnectionMode(int index) {
    RunDirect([&] {
        DirectControls& controls = parts_.direct.Controls();
        RequireListed(104, "connection mode", index, controls.connectionItems.size());
        controls.connectionItem = index;
        parts_.direct.connectlistComboBoxChange();
    });
}

std::optional<std::size_t> RemoteHost::ResultPointCount(std::uint16_t result) {
    TkxResultlist& results = Active().ResultList();
    // Result 0 stands for the current one, and the others count from 1 up to and including
    // Count(). With 4 results, 4 is answered and 5 gives nothing. CurrentIndex passes the same
    // check, so an index of 0 also gives nothing.
    const std::int32_t n = result == 0 ? results.CurrentIndex : result;
    // Asking never grows the list.
    if (n < 1 || n > results.Count()) return std::nullopt;
    return static_cast<std::size_t>(results.GetResult(n).Count());
}

// Neither number is checked here: the caller has to keep them within what ResultPointCount
// answered.
remote::ResultPoint RemoteHost::PointOfResult(std::uint16_t result, std::size_t point) {
    TkxResultlist& results = Active().ResultList();
    const TD_result& line = results.GetResult(result == 0 ? results.CurrentIndex : result);
    const auto row = static_cast<std::int32_t>(point);
    // Columns 1, 2 and 3 of the row make up the point, in that order.
    return {static_cast<double>(line.Get(1, row)), static_cast<double>(line.Get(2, row)),
            static_cast<double>(line.Get(3, row))};
}

void RemoteHost::SetBistatMode(bool scanning) {
    RunDirect([&] {
        parts_.direct.Controls().biStatScanning = scanning;
        parts_.direct.BscanCheckBoxClick();
    });
}

void RemoteHost::SetFilter(int index) {
    RunDirect([&] {
        // The filter and stability lists are checked against fixed counts, whereas
        // SetWe2CurrentRange and SetConnectionMode ask the list as it stands now.
        RequireListed(108, "filter", index, DirectControls::kFilterChoices);
        parts_.direct.Controls().filter = index;
        parts_.direct.ComboBox5Change();
    });
}

void RemoteHost::SetStability(int index) {
    RunDirect([&] {
        RequireListed(109, "stability", index, DirectControls::kStabilityChoices);
        parts_.direct.Controls().stability = index;
        parts_.direct.ComboBox4Change();
    });
}

void RemoteHost::SetWe2CurrentRange(int index) {
    RunDirect([&] {
        RequireListed(110, "second electrode's current range", index,
                      parts_.direct.Controls().biStatRangeItems.size());
        parts_.direct.Controls().biStatRangeItem = index;
        parts_.direct.BiStatCRgroupClick();
    });
}

std::optional<remote::PresentValues> RemoteHost::ReadPresentValues() {
    // Without a connected instrument there is nothing to read: the client keeps its value.
    if (Active().State() == ChannelState::NotConnected ||
        Active().Despatcher().Mode() != LinkMode::Ready)
        return std::nullopt;
    remote::PresentValues values;
    // When the read fails, the whole set is withheld, so a partly filled one never reaches the
    // client. RunDirect is not used here, so asking does not change the visible page.
    if (!parts_.direct.ReadDirectValues(values.current, values.we2Current, values.potential))
        return std::nullopt;
    return values;
}

void RemoteHost::SetPotential(double volts) {
    RunDirect([&] {
        parts_.direct.Controls().potentialV = volts;
        parts_.direct.Button9Click();
    });
}

void RemoteHost::SetCurrent(double amperes) {
    RunDirect([&] {
        parts_.direct.Controls().current = amperes;
        // The command gives amperes, so the unit choice is forced to entry 0 together with the
        // value. With a unit the user picked earlier, the same number would mean another current.
        parts_.direct.Controls().currentUnit = 0;
        parts_.direct.Button10Click();
    });
}

void RemoteHost::SetWe2Potential(double volts) {
    RunDirect([&] {
        parts_.direct.Controls().biStatPotentialV = volts;
        parts_.direct.Button12Click();
    });
}

// Returns false with values untouched when the present state cannot be read, when the second gain
// does not suit the signal, or when the trace itself fails. The ranges are queried before the
// trace, because the conversion below needs them.
bool RemoteHost::ReadTrace(remote::TraceSignal signal, std::uint16_t count,
                           std::uint16_t intervalUnits, std::span<double> values) {
    Ttorvane0& channel = Active();
    // The trace is measured on the ranges and gains the instrument holds now. The data manager's
    // latest point may be older than the last range change or the connect: the instrument
    // reports its idle state only every few hundred milliseconds, and words converted on
    // another range are wrong by decades.
    DirectSample present;
    if (!QueryDirectSample(channel.DirectControl(), present)) return false;
    // The second electrode's currents convert only while the potential gain is 0.
    if (signal == remote::TraceSignal::We2Current && present.secondGain != 0) return false;
    if (!channel.DirectControl().ReadSignalTrace(count, intervalUnits)) return false;
    const auto& samples = channel.DirectControl().SampleBuffer();
    const Tdatacalc& calc = channel.DataCalc();
    // Stops at the end of values or at the last whole sample, whichever comes first: 10 bytes hold
    // two samples, and bytes 8 and 9 are ignored. Elements beyond that keep what the caller put
    // there, and the result is still true.
    for (std::size_t i = 0; i < values.size() && (i + 1) * kTraceSampleBytes <= samples.size();
         ++i) {
        const std::uint8_t* sample = samples.data() + i * kTraceSampleBytes;
        const std::uint16_t first = platform::ReadU16Le(sample);
        const std::uint16_t second = platform::ReadU16Le(sample + 2);
        long double value = 0;
        switch (signal) {
            case remote::TraceSignal::Current:
                value = calc.RawToCurrent(first, present.currentRange, present.currentGain);
                break;
            case remote::TraceSignal::We2Current:
                // The gain is 0 here, since another gain returned false above.
                value = calc.RawToWE2Current(second, present.secondRange, present.secondGain);
                break;
            case remote::TraceSignal::Potential:
                value = calc.RawToPotential(second, present.secondGain);
                break;
        }
        values[i] = static_cast<double>(value);
    }
    return true;
}

// Both words start at 0, which is what the client gets for a word ReadAdc does not write. The
// input number is narrowed to 8 bits, so the caller has to keep it from 0 to 255.
std::pair<std::uint16_t, std::uint16_t> RemoteHost::ReadAnalogInput(int input) {
    Ttorvane0& channel = Active();
    channel.InstrumentControl().SelectAnalogInput(static_cast<std::uint8_t>(input));
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    channel.DirectControl().ReadAdc(x, y);
    // Goes back to input 0, so that the client's selection does not outlast its command.
    channel.InstrumentControl().SelectAnalogInput(0);
    return {x, y};
}

void RemoteHost::SetDac(int dac, double volts) {
    RunDirect([&] {
        // Number 0 is the first output; any other number sets the second.
        if (dac == 0) {
            parts_.direct.Controls().analogOut1V = volts;
            parts_.direct.Button19Click();
        } else {
            parts_.direct.Controls().analogOut2V = volts;
            parts_.direct.Button20Click();
        }
    });
}

void RemoteHost::SetDigitalOutputs(std::uint8_t mask) {
    Active().DirectControl().SetDigitalOutputs(mask);
}

void RemoteHost::SetMuxChannel(int channel) {
    RunDirect([&] {
        parts_.direct.Controls().muxChannel = channel;
        parts_.direct.Button39Click();
    });
}

int RemoteHost::ReadDigitalInputs() {
    TQVBdirectcontrol& direct = Active().DirectControl();
    // Input 1 counts 1 and input 2 counts 2, so both set give 3. The inputs are read one after the
    // other, not at the same moment.
    return (direct.ReadDigitalIn1() != 0 ? 1 : 0) + (direct.ReadDigitalIn2() != 0 ? 2 : 0);
}

void RemoteHost::SetAcFrequency(double hertz) {
    // The page takes the new value but is not brought to the front. The frequency then goes
    // directly to the instrument, without a page handler; SetAcAmplitude works the same way.
    parts_.direct.Controls().acFrequencyHz = hertz;
    parts_.directWidget.Refresh();
    Active().InstrumentControl().SetAcFrequency(hertz);
}

void RemoteHost::SetAcAmplitude(double volts) {
    parts_.direct.Controls().acAmplitudeV = volts;
    parts_.directWidget.Refresh();
    Active().InstrumentControl().SetAcAmplitude(volts);
}

void RemoteHost::SetMethodParameter(const std::string& name, const std::string& valueText) {
    // A value still being typed is taken over first, so it cannot replace the remote value
    // afterwards. When it is refused, the command ends here.
    if (!parts_.commitMethodEdit()) return;
    Tmethodparameters& method = Active().GetMethodParameters();
    Tmethodparameter& parameter = method.ParamByName(name);
    // Kept for the second check below, which can judge a value only after the parameter holds it.
    const std::string before = parameter.GetValueText();
    std::string refused;
    // Two checks follow each other. Text the parameter itself refuses ends at the first; text it
    // accepts is then judged by the method, and a refusal there puts the old text back. The reason
    // is copied before that, because setting the text again may change LastError.
    if (!parameter.SetValueText(valueText)) {
        refused = parameter.LastError;
    } else if (!method.ValidateText(parameter, parameter.GetDisplayText())) {
        refused = parameter.LastError;
        (void)parameter.SetValueText(before);
    }
    if (!refused.empty()) {
        parts_.messages.ShowMessage(platform::MessageKind::Error,
                                    "The value '" + valueText + "' of '" + name +
                                        "' was refused, the old value kept: " + refused);
        return;
    }
    // Reached only with an accepted value. The index is rebuilt before the page is told, so the
    // page does not work from the old one.
    method.RebuildIndex();
    parts_.method.MethodChoiceChanged();
}

void RemoteHost::LoadMethod(const std::filesystem::path& file) {
    if (!parts_.commitMethodEdit()) return;
    Tmethodparameters& method = Active().GetMethodParameters();
    LoadAllOrNothing(method, [&] { method.LoadMethodFile(file); });
    // An exception that leaves the load skips both the page update and the history entry.
    parts_.method.MethodLoaded();
    parts_.method.AddToHistory(file.string());
}

void RemoteHost::SaveMethod(const std::filesystem::path& file) {
    if (!parts_.commitMethodEdit()) return;
    // The method is first written into memory, so a failure while it is being serialised does not
    // touch the file.
    std::string text;
    Active().GetMethodParameters().SaveToStream(text);
    platform::WriteFileAtomically(file, text);
}

void RemoteHost::SaveData(const std::filesystem::path& file) {
    Active().ResultList().SaveCurrentToFile(file);
}

void RemoteHost::StartMethod() {
    // A start that the enable rules forbid ends silently, whereas an open modal window is reported
    // by the exception below. The rules are evaluated now rather than taken from the last update.
    if (!parts_.measurement.UpdateActions().startEnabled) return;
    // A window open over the main one may show a result the run would clear.
    if (QApplication::activeModalWidget() != nullptr)
        throw std::runtime_error(
            "Remote start: a window of the program is open over the main window; nothing was "
            "started (close the window, then start again)");
    parts_.measurement.StartMethodExecute();
}

// Only sets the abort line; it neither waits for the run to end nor releases the line.
void RemoteHost::Abort() { Active().Despatcher().SetAbortLine(true); }

void RemoteHost::SetElectrodeOffset(int electrode, std::uint16_t code) {
    Active().InstrumentControl().SetTessel32Offset(electrode, code);
}

std::uint16_t RemoteHost::ElectrodeOffset(int electrode) {
    return static_cast<std::uint16_t>(Active().InstrumentControl().ModuleOffset(electrode));
}

std::array<double, 32> RemoteHost::ReadElectrodeCurrents() {
    Ttorvane0& channel = Active();
    std::array<double, 32> currents{};
    // On the range the instrument holds now, as the traces.
    DirectSample present;
    // The array starts as zeros and is returned that way when either query fails.
    if (!QueryDirectSample(channel.DirectControl(), present)) return currents;
    if (!channel.DirectControl().ReadTessel32Currents()) return currents;
    const auto& block = channel.DirectControl().Tessel32Currents();
    // Each electrode has one 16-bit word, so index 5 is read from bytes 10 and 11. All 32 need a
    // block of at least 64 bytes; its length is not checked here.
    for (std::size_t i = 0; i < currents.size(); ++i)
        currents[i] = static_cast<double>(channel.DataCalc().RawToCurrent(
            platform::ReadU16Le(block.data() + 2 * i), present.currentRange, present.currentGain));
    return currents;
}

void RemoteHost::SetIdleSampling(bool on) { Active().DirectControl().SetIdleSampling(on); }

void RemoteHost::SelectModuleChannel(int channel) {
    // Goes straight to the instrument, so the page's multiplexer field keeps its value, unlike
    // with SetMuxChannel.
    Active().DirectControl().SetMuxChannel(channel);
}
