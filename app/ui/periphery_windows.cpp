#include "app/ui/periphery_windows.h"

#include <QAction>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

#include "app/direct_model.h"
#include "app/direct_page.h"
#include "app/instrument_tools.h"
#include "app/options_mapper.h"
#include "app/signal_monitor.h"
#include "app/ui/calibration_page_widget.h"
#include "app/ui/escan_page.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form.h"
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
    explicit ActiveChannelSignalSource(TGUIForm& form) : form_(form) {}

    std::span<const std::uint8_t> ReadTrace(std::uint16_t intervalCode) override {
        TQVBdirectcontrol& direct = form_.GetChannel(0).DirectControl();
        // Without a link the buffer keeps what it held; the monitor shows that.
        static_cast<void>(direct.ReadSignalTrace(kDcSampleCount, intervalCode));
        return direct.SampleBuffer();
    }
    SignalZeroOffsets ZeroOffsets() override { return ZeroOffsetsOf(form_.GetChannel(0).Record()); }

private:
    TGUIForm& form_;
};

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
    std::optional<std::pair<int, long double>> ReadElectrode(int electrode) override {
        auto echoed = static_cast<std::uint16_t>(electrode);
        std::uint16_t raw = 0;
        if (!channel_.DirectControl().ReadTessel32Raw(echoed, raw)) return std::nullopt;
        return std::pair<int, long double>{echoed, ToCurrent(raw)};
    }
    std::vector<long double> ReadAllElectrodes() override {
        if (!channel_.DirectControl().ReadTessel32Currents()) return {};
        const auto& block = channel_.DirectControl().Tessel32Currents();
        std::vector<long double> currents;
        for (std::size_t e = 0; e < 32; ++e)
            currents.push_back(ToCurrent(platform::ReadU16Le(block.data() + 2 * e)));
        return currents;
    }
    void SetMuxChannel(int channel) override {
        channel_.InstrumentControl().SetMuxChannel(static_cast<std::uint16_t>(channel));
    }
    long double ReadDirectCurrent() override {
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

// Holds what the installed windows need for the window's life.
class PeripheryParts : public QObject {
public:
    explicit PeripheryParts(TGUIForm& form) : QObject(&form), signalSource(form), messages(&form) {}
    ActiveChannelSignalSource signalSource;
    MessageBoxSink messages;
    ICalibrationSequences* sequences = nullptr;  // the service subsystem's; not owned
};

void OpenOptions(TGUIForm& form, PeripheryParts& parts) {
    Ttorvane0& channel = form.GetChannel(0);
    ChannelOptionsInstrument instrument(channel);
    ProgramWideOptions program{ProgramDataLibraryState().Inches(),
                               ConversionSettings::Program().ACfactor()};
    TOptionsForm dialog(channel.Record(), channel.DeviceConf(), program, instrument, &form);
    dialog.SetCalibrationSequences(parts.sequences);
    form.ShowModal(dialog);
    try {
        dialog.Finish();
    } catch (const std::exception& error) {
        QMessageBox::warning(
            &form, "Torvane Options",
            QString::fromStdString(std::string("The options were not all stored: ") + error.what() +
                                   " (open the options again and correct them)"));
    }
    ProgramDataLibraryState().SetInches(program.inches);
    ConversionSettings::Program().SetACfactor(program.acFactor);
    form.ApplyInstrumentCapabilities();
    channel.InstrumentControl().NotifyOptionsChanged();
}

void OpenPulseGenerator(TGUIForm& form) {
    Ttorvane0& channel = form.GetChannel(0);
    ChannelPulseOutput output(channel);
    const int item = std::max(form.Direct().Controls().rangeItem, 0);
    const auto range = static_cast<std::uint8_t>(item + RangeOffset(channel.Record()));
    TpulseForm dialog(channel.DeviceConf(), channel.Record(), output, range, &form);
    form.ShowModal(dialog);
}

void OpenTessel32(TGUIForm& form) {
    ChannelTessel32Module module(form.GetChannel(0), form.Direct());
    TMultiTessel32form dialog(module, form.Clock(), &form);
    form.ShowModal(dialog);
}

void OpenRestore(TGUIForm& form, PeripheryParts& parts) {
    Ttorvane0& channel = form.GetChannel(0);
    const bool service = ProgramParameterFramework().AccessLevel == 2;
    TRestoreForm dialog(channel.Despatcher(), channel.DirectControl(), form.Clock(), parts.messages,
                        service, &form);
    form.ShowModal(dialog);
}

void InstallSignalMonitor(TGUIForm& form, PeripheryParts& parts) {
    auto* monitor = new TSignalForm(parts.signalSource, form.Clock(), &form);
    monitor->hide();
    form.GetChannel(0).DataManager().AttachSignalMonitor(&monitor->SignalData());
    form.SetSignalMonitor(monitor);
    form.Direct().OnAcModeChanged = [monitor](bool ac) { monitor->SetACMode(ac); };

    auto* bar = form.findChild<QToolBar*>("ConnectToolBar");
    if (bar == nullptr) return;
    QAction* sigView = bar->addAction("SigView");
    sigView->setObjectName("sigviewToolButton");
    sigView->setCheckable(true);
    QObject::connect(sigView, &QAction::toggled, monitor, [&form, monitor](bool down) {
        // The active channel feeds the monitor from now on.
        form.GetChannel(0).DataManager().AttachSignalMonitor(&monitor->SignalData());
        monitor->SetACMode(false);
        monitor->setVisible(down);
    });
    monitor->OnHidden = [sigView] {
        const QSignalBlocker quiet(sigView);
        sigView->setChecked(false);
    };
}

void InstallEscanPage(TGUIForm& form) {
    QWidget* sheet = form.ResultBars() != nullptr ? form.ResultBars()->EscanFRASheet() : nullptr;
    if (sheet == nullptr) return;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new EscanPage(
        form.Containers().escandata, [&form] { return form.ActiveResultList(); },
        [&form] {
            return form.ResultGraph() != nullptr
                       ? form.ResultGraph()->Graphattributes().mlegends.TitleLabel
                       : std::string();
        },
        sheet);
    layout->addWidget(page);
    if (form.GraphOptionpopup() != nullptr) form.GraphOptionpopup()->GiveTo(*page->Graph());
}

void InstallCalibrationPage(TGUIForm& form, PeripheryParts& parts) {
    auto* sheet = form.findChild<QWidget*>("calibrationTabSheet");
    if (sheet == nullptr) return;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new CalibrationPageWidget([&form]() -> Ttorvane0& { return form.GetChannel(0); },
                                           form.Clock(), parts.messages, sheet);
    page->SendMethod = [&form] {
        if (form.SendMethodAction() != nullptr) form.SendMethodAction()->trigger();
    };
    page->RedrawResult = [&form] {
        if (form.ResultGraph() != nullptr) form.ResultGraph()->Refresh();
    };
    layout->addWidget(page);
}

}  // namespace

void InstallPeripheryWindows(TGUIForm& form) {
    auto* parts = new PeripheryParts(form);
    InstallSignalMonitor(form, *parts);
    InstallEscanPage(form);
    InstallCalibrationPage(form, *parts);
    ToolWindowOpeners& openers = form.ToolWindows();
    openers.SetOpener(ToolWindow::Options, [&form, parts] { OpenOptions(form, *parts); });
    openers.SetOpener(ToolWindow::PulseGenerator, [&form] { OpenPulseGenerator(form); });
    openers.SetOpener(ToolWindow::MultiTessel32, [&form] { OpenTessel32(form); });
    openers.SetOpener(ToolWindow::RestoreDevice, [&form, parts] { OpenRestore(form, *parts); });
}

void SetCalibrationSequences(TGUIForm& form, ICalibrationSequences* sequences) {
    for (QObject* child : form.children())
        if (auto* parts = dynamic_cast<PeripheryParts*>(child)) parts->sequences = sequences;
    if (auto* page = form.findChild<CalibrationPageWidget*>()) page->SetSequences(sequences);
}
