/*
 * Connects the instrument's dialogs and side pages to the active channel, channel(0). Small
 * adapters turn the interfaces the dialogs expect into calls on a Ttorvane0. The Open functions
 * make an adapter and a dialog on the stack for one modal run and stay on the channel they were
 * opened for; the Install functions make widgets that the main window keeps and that look the
 * channel up again when needed. PeripheryState holds what both kinds share, and the registered
 * openers point into it, so it must exist for as long as an opener can be called.
 */
#include "app/ui/periphery_windows.h"

#include <QAction>
#include <QMainWindow>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>

#include "app/direct_model.h"
#include "app/direct_page.h"
#include "app/instrument_tools.h"
#include "app/options_mapper.h"
#include "app/signal_monitor.h"
#include "app/tool_windows.h"
#include "app/ui/action_form.h"
#include "app/ui/calibration_page_widget.h"
#include "app/ui/escan_page.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/message_box_sink.h"
#include "app/ui/options_form.h"
#include "app/ui/pulse_form.h"
#include "app/ui/restore_form.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/signal_form.h"
#include "app/ui/tessel32_form.h"
#include "channel/torvane0.h"
#include "data/data_library_state.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/conversion_settings.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "parameters/g_database.h"
#include "platform/byte_order.h"

namespace {

// The active channel's instrument and record, asked anew at every sample.
class ActiveChannelSignalSource : public ISignalSource {
public:
    explicit ActiveChannelSignalSource(std::function<Ttorvane0&(std::int32_t)> channel)
        : channel_(std::move(channel)) {}

    std::span<const std::uint8_t> ReadTrace(std::uint16_t intervalCode) override {
        TQVBdirectcontrol& direct = channel_(0).DirectControl();
        // Without a link the buffer keeps what it held; the monitor shows that.
        static_cast<void>(direct.ReadSignalTrace(kDcSampleCount, intervalCode));
        // A span owns nothing: the samples stay in the direct control, and the next trace read
        // there overwrites them.
        return direct.SampleBuffer();
    }
    SignalZeroOffsets ZeroOffsets() override { return ZeroOffsetsOf(channel_(0).Record()); }

private:
    std::function<Ttorvane0&(std::int32_t)> channel_;
};

// Bound to one channel by reference, unlike the signal source above, so that a dialog's write-back
// goes to the channel whose record it was filled from.
class ChannelOptionsInstrument : public IOptionsInstrument {
public:
    explicit ChannelOptionsInstrument(Ttorvane0& channel) : channel_(channel) {}

    void SynchronizePublicOptions() override {
        channel_.DirectControl().Synchronize(synchronize_mode::kPublicOptionsWritten);
    }
    void SetBoosterDefault() override { channel_.InstrumentControl().SetBoosterDefault(); }
    void WriteFactoryOptions() override {
        static_cast<void>(channel_.DirectControl().WriteFactoryOptions());
    }

private:
    Ttorvane0& channel_;
};

class ChannelPulseOutput : public IPulseOutput {
public:
    explicit ChannelPulseOutput(Ttorvane0& channel) : channel_(channel) {}
    void SetAbortLine(bool raised) override { channel_.Despatcher().SetAbortLine(raised); }
    void SetPulseLevels(std::uint16_t high, std::uint16_t low) override {
        channel_.InstrumentControl().SetPulseLevels(high, low);
    }
    // The flag is true for the pulse form's "Istat" mode. The same two period codes go out in
    // either mode, but by a different instrument command.
    void SetPulsePeriods(bool currentControlled, std::uint16_t high, std::uint16_t low) override {
        if (currentControlled)
            channel_.InstrumentControl().SetPulsePeriodsIstat(high, low);
        else
            channel_.InstrumentControl().SetPulsePeriodsEstat(high, low);
    }

private:
    Ttorvane0& channel_;
};

class ChannelTessel32Module : public ITessel32Module {
public:
    ChannelTessel32Module(Ttorvane0& channel, DirectPage& direct)
        : channel_(channel), direct_(direct) {}
    void SetCurrentRange(std::uint8_t item) override {
        channel_.InstrumentControl().SetTessel32CurrentRange(item);
    }
    void SetOffsetMode(std::uint8_t mode) override {
        channel_.InstrumentControl().SetTessel32OffsetMode(mode);
    }
    void SetOffset(int channel, std::uint16_t code) override {
        channel_.InstrumentControl().SetTessel32Offset(channel, code);
    }
    // Hands back the electrode number as it stands after the read, not the one asked for, so that
    // the caller can tell which electrode the value belongs to. A failed read gives nullopt rather
    // than a current of 0.
    std::optional<std::pair<int, long double>> ReadElectrode(int electrode) override {
        auto echoed = static_cast<std::uint16_t>(electrode);
        std::uint16_t raw = 0;
        if (!channel_.DirectControl().ReadTessel32Raw(echoed, raw)) return std::nullopt;
        return std::pair<int, long double>{echoed, ToCurrent(raw)};
    }
    // One read fetches all 32 electrodes. The result is either empty, when that read failed, or
    // has exactly 32 entries with electrode e at index e, counted from 0.
    std::vector<Tessel32Current> ReadAllElectrodes() override {
        if (!channel_.DirectControl().ReadTessel32Currents()) return {};
        const auto& block = channel_.DirectControl().Tessel32Currents();
        std::vector<Tessel32Current> currents;
        for (std::size_t e = 0; e < 32; ++e) {
            // Each raw word takes two bytes, low byte first: entry 5 is read from bytes 10 and 11.
            const std::uint16_t raw = platform::ReadU16Le(block.data() + 2 * e);
            // The flag marks a word at either end of the 16-bit range, where the word cannot tell
            // how far beyond it the current lies. 0xFFFE is still unmarked.
            currents.push_back({ToCurrent(raw), raw == 0 || raw == 0xFFFF});
        }
        return currents;
    }
    void SetMuxChannel(int channel) override {
        channel_.InstrumentControl().SetMuxChannel(static_cast<std::uint16_t>(channel));
    }
    long double ReadDirectCurrent() override {
        // ReadDirectValues fills three values and only the first is wanted here. They start at 0,
        // so a call that leaves them alone yields 0.
        double current = 0;
        double second = 0;
        double potential = 0;
        direct_.ReadDirectValues(current, second, potential);
        return current;
    }
    void SetReferenceMode(bool on) override {
        channel_.InstrumentControl().SetTessel32ReferenceMode(on ? 1 : 0);
    }
    void SelectUnit(std::uint8_t unit) override {
        channel_.InstrumentControl().SelectTessel32Unit(unit);
    }
    void Initialize() override {
        // The same range number that ToCurrent passes to RawToCurrent. The two must change
        // together, or the module's words would be scaled for a range the instrument is not on.
        constexpr std::uint8_t kOneMilliampere = 4;
        channel_.InstrumentControl().SetCurrentRange(kOneMilliampere);
    }

private:
    // The module's raw words read as the 1 mA range at gain 0.
    long double ToCurrent(std::uint16_t raw) const {
        return channel_.DataCalc().RawToCurrent(raw, 4, 0);
    }

    Ttorvane0& channel_;
    DirectPage& direct_;
};

}  // namespace

// What the installed windows work on and keep for the window's life.
struct PeripheryState {
    explicit PeripheryState(const MainWindowParts& parts)
        : window(parts.window),
          result(parts.result),
          direct(parts.direct),
          measurement(parts.measurement),
          setSignalMonitor(parts.setSignalMonitor),
          signalSource(parts.window.channel),
          messages(&parts.window.window) {}

    WindowContext window;
    // Its bars, graph and graphMenu can be null; the Install functions test each one before using
    // it.
    ResultPageViews result;
    DirectPageViews direct;
    MeasurementCommands measurement;
    std::function<void(ISignalMonitor*)> setSignalMonitor;
    // Lives here because the signal monitor reads through it long after InstallSignalMonitor has
    // returned.
    ActiveChannelSignalSource signalSource;
    MessageBoxSink messages;
    ICalibrationSequences* sequences = nullptr;        // the service subsystem's; not owned
    TSignalForm* monitor = nullptr;                    // the window's
    CalibrationPageWidget* calibrationPage = nullptr;  // the window's; none without its sheet
};

namespace {

void OpenOptions(PeripheryState& parts) {
    Ttorvane0& channel = parts.window.channel(0);
    ChannelOptionsInstrument instrument(channel);
    // A working copy: the dialog holds it by reference and changes it there, and the program's own
    // settings take the values over only at the end of this function.
    ProgramWideOptions program{ProgramDataLibraryState().Inches(),
                               ConversionSettings::Program().ACfactor()};
    TOptionsForm dialog(channel.Record(), channel.DeviceConf(), program, instrument,
                        &parts.window.window);
    dialog.SetCalibrationSequences(parts.sequences);
    // The way the dialog was closed is not asked: Finish runs after every close, so closing the
    // dialog never discards the edits.
    parts.window.showModal(dialog);
    // Caught here so that the steps below still run when a value is refused.
    try {
        dialog.Finish();
    } catch (const std::exception& error) {
        QMessageBox::warning(
            &parts.window.window, "Torvane Options",
            QString::fromStdString(std::string("The options were not all stored: ") + error.what() +
                                   " (open the options again and correct them)"));
    }
    // Also reached after a failed Finish, when part of the options may already be in the record.
    // The direct page and the instrument control are therefore brought up to date in both cases.
    ProgramDataLibraryState().SetInches(program.inches);
    ConversionSettings::Program().SetACfactor(program.acFactor);
    parts.direct.applyInstrumentCapabilities();
    channel.InstrumentControl().NotifyOptionsChanged();
}

void OpenPulseGenerator(PeripheryState& parts) {
    Ttorvane0& channel = parts.window.channel(0);
    // Declared before the dialog and so destroyed after it; the dialog can still send through it
    // while it closes. The other Open functions keep the same order.
    ChannelPulseOutput output(channel);
    // A negative item counts as the first one. Without this, -1 with an offset of 0 would become
    // range 255 in the cast below.
    const int item = std::max(parts.direct.page.Controls().rangeItem, 0);
    // The item counts from the first range the page offers, the form from the instrument's first
    // range: item 2 with an offset of 3 gives range 5.
    const auto range = static_cast<std::uint8_t>(item + RangeOffset(channel.Record()));
    TpulseForm dialog(channel.DeviceConf(), channel.Record(), output, range, &parts.window.window);
    parts.window.showModal(dialog);
}

void OpenTessel32(PeripheryState& parts) {
    ChannelTessel32Module module(parts.window.channel(0), parts.direct.page);
    TMultiTessel32form dialog(module, parts.window.clock, &parts.window.window);
    parts.window.showModal(dialog);
}

void OpenRestore(PeripheryState& parts) {
    Ttorvane0& channel = parts.window.channel(0);
    // Exactly level 2 counts, so a higher level does not open the service variant. It is read at
    // each opening, and a change of level shows the next time.
    const bool service = ProgramParameterFramework().AccessLevel == 2;
    TRestoreForm dialog(channel.Despatcher(), channel.DirectControl(), parts.window.clock,
                        parts.messages, service, &parts.window.window);
    parts.window.showModal(dialog);
}

void InstallSignalMonitor(PeripheryState& parts) {
    const WindowContext& window = parts.window;
    auto* monitor = new TSignalForm(parts.signalSource, window.clock, &window.window);
    parts.monitor = monitor;
    monitor->hide();
    // Gives the monitor data from the channel that is active at start; the "SigView" button
    // attaches it again to whichever channel is active then.
    window.channel(0).DataManager().AttachSignalMonitor(&monitor->SignalData());
    parts.setSignalMonitor(monitor);
    parts.direct.page.OnAcModeChanged = [monitor](bool ac) { monitor->SetACMode(ac); };

    auto* bar = window.window.findChild<QToolBar*>("ConnectToolBar");
    // Without the bar the monitor is still made, attached and told of the AC mode; it just has no
    // button.
    if (bar == nullptr) return;
    QAction* sigView = bar->addAction("SigView");
    sigView->setObjectName("sigviewToolButton");
    sigView->setCheckable(true);
    // With the monitor as context object, Qt drops the connection when the monitor is destroyed.
    // The channel lookup is captured as a copy, so the slot does not reach into PeripheryState.
    QObject::connect(sigView, &QAction::toggled, monitor,
                     [channel = window.channel, monitor](bool down) {
                         // The active channel feeds the monitor from now on.
                         channel(0).DataManager().AttachSignalMonitor(&monitor->SignalData());
                         // Runs on both edges of the button, so the monitor leaves AC mode when it
                         // is hidden as well as before it is shown.
                         monitor->SetACMode(false);
                         monitor->setVisible(down);
                     });
    monitor->OnHidden = [sigView] {
        // The monitor is already hidden here. Unblocked, setChecked(false) would emit toggled and
        // run the slot above once more.
        const QSignalBlocker quiet(sigView);
        sigView->setChecked(false);
    };
}

void InstallEscanPage(PeripheryState& parts) {
    const ResultPageViews& result = parts.result;
    QWidget* sheet = result.bars != nullptr ? result.bars->EscanFRASheet() : nullptr;
    if (sheet == nullptr) return;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    TZtGraph* graph = result.graph;
    auto* page = new EscanPage(
        parts.window.containers.escandata, parts.window.activeResults,
        [graph] {
            // Read at each call, so the page sees a title that was changed after it was made.
            // Without a result graph the title is empty.
            return graph != nullptr ? graph->Graphattributes().mlegends.TitleLabel : std::string();
        },
        sheet);
    layout->addWidget(page);
    if (result.graphMenu != nullptr) result.graphMenu->GiveTo(*page->Graph());
}

void InstallCalibrationPage(PeripheryState& parts) {
    auto* sheet = parts.window.window.findChild<QWidget*>("calibrationTabSheet");
    if (sheet == nullptr) return;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The written return type is needed: a deduced one would drop the reference and return the
    // channel by value.
    auto* page = new CalibrationPageWidget(
        [channel = parts.window.channel]() -> Ttorvane0& { return channel(0); }, parts.window.clock,
        parts.messages, sheet);
    // The form is asked for at each use, so it need not exist when the page is made. Triggering
    // its action sends the method the same way as the form does; without the form or the action
    // nothing happens.
    page->SendMethod = [actions = parts.measurement.actions] {
        TActionForm* form = actions();
        if (form != nullptr && form->SendMethod() != nullptr) form->SendMethod()->trigger();
    };
    TZtGraph* graph = parts.result.graph;
    page->RedrawResult = [graph] {
        if (graph != nullptr) graph->Refresh();
    };
    page->ProgramFolder = parts.window.programFolder;
    layout->addWidget(page);
    // Stays null when the window has no calibration sheet, which is why the public methods below
    // test it.
    parts.calibrationPage = page;
}

}  // namespace

PeripheryWindows::PeripheryWindows(const MainWindowParts& parts)
    : state_(std::make_unique<PeripheryState>(parts)) {
    PeripheryState& state = *state_;
    InstallSignalMonitor(state);
    InstallEscanPage(state);
    InstallCalibrationPage(state);
    ToolWindowOpeners& openers = state.window.toolWindows;
    // The openers capture the heap-held state, whose address stays the same for as long as state_
    // owns it.
    PeripheryState* kept = state_.get();
    openers.SetOpener(ToolWindow::Options, [kept] { OpenOptions(*kept); });
    openers.SetOpener(ToolWindow::PulseGenerator, [kept] { OpenPulseGenerator(*kept); });
    openers.SetOpener(ToolWindow::MultiTessel32, [kept] { OpenTessel32(*kept); });
    openers.SetOpener(ToolWindow::RestoreDevice, [kept] { OpenRestore(*kept); });
}

// Defined here, where PeripheryState is complete: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
PeripheryWindows::~PeripheryWindows() = default;

void PeripheryWindows::ShowCalibrationIfChanged() {
    if (state_->calibrationPage != nullptr) state_->calibrationPage->ShowIfRecordChanged();
}

void PeripheryWindows::SetCalibrationSequences(ICalibrationSequences* sequences) {
    // Kept for the options dialog, which takes it over the next time it is opened; the calibration
    // page, which already exists, is told at once.
    state_->sequences = sequences;
    if (state_->calibrationPage != nullptr) state_->calibrationPage->SetSequences(sequences);
}

TSignalForm* PeripheryWindows::SignalMonitor() const { return state_->monitor; }
