#include "app/ui/gui_form.h"

#include "app/active_channel_link.h"
#include "app/routed_message_sink.h"
#include "app/slot_status.h"
#include "app/ui/action_form.h"
#include "app/ui/all_channel_page.h"
#include "app/ui/batch_manager.h"
#include "app/ui/batch_page.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/file_dialogs.h"
#include "app/ui/gui_form_connect_window.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/gui_form_measurement_control_view.h"
#include "app/ui/gui_form_measurement_window.h"
#include "app/ui/gui_form_method_page_view.h"
#include "app/ui/gui_form_multi_channel.h"
#include "app/ui/gui_form_result_view_host.h"
#include "app/ui/gui_form_settings_window.h"
#include "app/ui/gui_form_status_bar.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/message_box_sink.h"
#include "app/ui/periphery_windows.h"
#include "app/ui/remote_host.h"
#include "app/ui/scan_list_widget.h"
#include "app/ui/technique_tree_widget.h"
#include "app/ui/tool_window_installers.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/conversion_settings.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/instrument_facts.h"
#include "parameters/ui/g_grid.h"
#include "platform/device_change.h"

TGUIForm::TGUIForm(const GuiFormServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      ownMessages_(services.messages == nullptr ? std::make_unique<MessageBoxSink>(this) : nullptr),
      routedMessages_(std::make_unique<RoutedMessageSink>(
          services.messages != nullptr ? *services.messages : *ownMessages_)),
      messages_(*routedMessages_),
      deviceMonitor_(services.deviceMonitor),
      settingsWindow_(std::make_unique<SettingsWindow>(*this)),
      methodPageView_(std::make_unique<MethodPageView>(*this)),
      resultViewHost_(std::make_unique<ResultViewHost>(*this)),
      measurementWindow_(std::make_unique<MeasurementWindow>(*this)),
      measurementControlView_(std::make_unique<MeasurementControlView>(*this)),
      fileLinks_(std::make_unique<FileLinks>(*this)),
      connectWindow_(std::make_unique<ConnectWindow>(*this)),
      multiChannelWindow_(std::make_unique<MultiChannelWindow>(*this)),
      directPage_(services.clock, messages_),
      settings_(services.programFolder, ProgramDataHandlingOptions(), ProgramDataLibraryState(),
                ConversionSettings::Program(), messages_, services.clock) {
    setObjectName("GUIForm");
    setWindowTitle(kProgramTitle);
    BuildMenus();
    BuildToolBar();
    BuildMeasurementBar();
    BuildPages();
    BuildStatusBar();
    FormCreate();
    periphery_ = InstallToolWindows(Parts());
    StartRemoteControl();
    CheckHidTableFolder();
}

TGUIForm::~TGUIForm() { FormDestroy(); }

MainWindowParts TGUIForm::Parts() {
    return MainWindowParts{
        WindowContext{*this, services_.clock, messages_,
                      [this](QDialog& dialog) { ShowModal(dialog); },
                      [this](std::int32_t n) -> Ttorvane0& { return GetChannel(n); },
                      [this] { return ActiveResultList(); }, *channels_, containers_, toolWindows_,
                      services_.programFolder},
        ResultPageViews{resultGraph_, graphOptionMenu_, overlayPage_, resultBars_,
                        [this] { PrepareResultGraph(); }, [this] { ReloadAllPeaks(); },
                        [this] { SetzoomExecute(); }, [this] { return BuildChargePlot(); }},
        MethodPageViews{*methodPage_, methodSheet_, methodGrid_, methodTreeView_, accessComboBox_},
        DirectPageViews{directPage_, directWidget_, [this] { ApplyInstrumentCapabilities(); }},
        MeasurementCommands{*measurementControl_, [this] { return actionForm_.get(); },
                            [this] { UpdateActions(); }},
        *pageControl1_,
        *linkReports_,
        [this](ISignalMonitor* monitor) { SetSignalMonitor(monitor); },
    };
}

TBatchmanager* TGUIForm::BatchManager() const {
    return batchPage_ != nullptr ? &batchPage_->Manager() : nullptr;
}

void TGUIForm::BindActiveChannel(Ttorvane0& channel, bool multiView) {
    const bool switching = activeChannel_ != &channel;
    activeChannel_ = &channel;
    if (switching) {
        containers_.Unbind();
        containers_.Bind(channel.ResultList());
        channel.ResultList().Host = fileLinks_.get();
        channel.ResultList().Messages = &messages_;
        methodGrid_->Setparametersource(&channel.GetMethodParameters());
        methodPage_->Rebind(channel.ResultList(), channel.Configurator());
    }
    Tmeasdata_man& manager = channel.DataManager();
    manager.OnStatus = [this](std::uint8_t status, std::uint8_t range) {
        if (directPage_.MeasurementStatusEvent(status, range)) directWidget_->Refresh();
    };
    directChannel_ = std::make_unique<DirectChannel>(
        DirectChannel{channel.Record(), channel.InstrumentControl(), channel.DirectControl(),
                      channel.Despatcher(), channel.DataCalc(), channel.DeviceConf()});
    directPage_.BindChannel(directChannel_.get());
    directPage_.SetStatusBar(statusPanels_.get());
    channelLink_->Bind(&channel.ResultList());
    SetActiveChannel(channelLink_.get());
    instrumentFacts_.Bind(&channel.Record());
    SetActiveInstrumentFacts(&instrumentFacts_);
    manager.StatusBar = statusPanels_.get();
    manager.ShowRunStatusTexts();
    if (switching) {
        channel.Configurator().FillTechniqueTree(*methodTreeView_);
        ApplyInstrumentCapabilities();
        channel.Record().DeriveFlags();
        methodGrid_->RefreshParameterGrid();
    }
    channel.ResultList().SetScanListBox(scanCheckListBox_);
    channel.ResultList().SetChannelScanListBox(
        multiView && allChannelPage_ != nullptr ? allChannelPage_->ScanList() : nullptr);
}

Ttorvane0& TGUIForm::GetChannel(std::int32_t n) {
    CheckChannelNumber(n);
    if (n == 0) return *activeChannel_;
    return channels_->GetChannel(n);
}

void TGUIForm::ApplyInstrumentCapabilities() {
    directPage_.ApplyInstrumentCapabilities();
    if (activeChannel_ != nullptr)
        directPage_.SetMethodAccessLevel(StoredAccessLevel(activeChannel_->GetMethodParameters()));
    directWidget_->Refresh();
}

QLabel* TGUIForm::StatusPanel(int panel) const { return statusPanels_->Panel(panel); }

void TGUIForm::SetPanelText(std::int32_t panel, const std::string& text) {
    statusPanels_->SetPanelText(panel, text);
}
