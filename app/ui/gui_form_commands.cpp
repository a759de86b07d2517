// The window's commands: activation and device changes, closing, the Options and Help items,
// the device box, open-by-name, the method page's boxes and the enable rules of the
// measurement commands.

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QToolButton>
#include <QVariant>
#include <exception>
#include <filesystem>
#include <string>

#include "app/slot_assignment.h"
#include "app/ui/about_box.h"
#include "app/ui/action_form.h"
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_connect_window.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/slot_assign_dialog.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/file_type_registration.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/message_sink.h"
#include "platform/program_folder.h"

void TGUIForm::AppActivate() {
    if (channels_ == nullptr) return;
    Guarded("list the instruments", [&] {
        RefreshDeviceList(activeChannel_->Despatcher().Port(), *connectionControls_);
        SelectFreeDevice();
    });
}

void TGUIForm::AppDeactivate() {
    resultGraph_->Refresh();
    connectSpeedButton_->setEnabled(false);
}

void TGUIForm::WMDeviceChange() {
    if (channels_ == nullptr) return;
    Guarded("look at the instruments", [&] { connectControl_->DeviceChanged(); });
    UpdateActions();
}

bool TGUIForm::FormCloseQuery() {
    if (closeWithoutQuestion_ || channels_ == nullptr) return true;
    if (!CloseNeedsQuestion(ChannelStates(*channels_))) return true;
    return messages_.AskYesNo(kCloseQuestion);
}

void TGUIForm::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TGUIForm::Exit1Click() { close(); }

void TGUIForm::CloseWithoutQuestion() {
    closeWithoutQuestion_ = true;
    close();
}

void TGUIForm::DefineSlotsExecute() {
    Guarded("assign the slots", [&] {
        SlotAssignment rules(*activeChannel_, services_.clock, messages_,
                             settings_.ProgramFolder() / kSlotSettingsFileName,
                             settings_.SlotFileWritable());
        TslotassignForm dialog(rules, messages_, this);
        if (RunModal)
            RunModal(dialog);
        else
            dialog.exec();
    });
    AppActivate();
}

void TGUIForm::ConnectionComboBoxChange(int index) {
    const QVariant device = connectionComboBox_->itemData(index);
    if (activeChannel_ == nullptr || !device.isValid()) return;
    activeChannel_->Despatcher().Port().SetSelectedEntry(device.toInt());
}

void TGUIForm::ConnectionComboBoxCtrlF2() {
    channelCountAction_->setVisible(true);
    Guarded("list the techniques", [&] { RefillTechniqueTree(); });
}

void TGUIForm::About1Click() {
    Taboutform box(InstrumentRecords().CurrentInstrumentRecord(), this);
    box.exec();
}

void TGUIForm::Associatedatafileskdfkds1Click() {
    Guarded("register the data file types", [&] {
        const std::filesystem::path program = platform::ExecutableFolder() / "kelvosoft";
        I_config::RegisterFileType("kdf", program);
        I_config::RegisterFileType("kds", program);
    });
}

void TGUIForm::OpenDataFile(const std::filesystem::path& fileName) {
    Guarded("open the data file", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        results.LoadDataFile(fileName);
        methodPage_->MethodLoaded();
        fileLinks_->AddToHistory(results.GetCurrentResult().IndexRecord);
        PrepareResultView();
    });
}

void TGUIForm::OpenDataSet(const std::filesystem::path& fileName) {
    Guarded("open the data set", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        results.LoadDataSet(fileName, true);
        results.SetCurrent(results.Count());
        methodPage_->MethodLoaded();
        // The set's own record, as its save listed it: a scan's record would list the set again.
        fileLinks_->AddToHistory(results.Summary.IndexRecord);
        PrepareResultView();
    });
}

void TGUIForm::Guarded(const char* doing, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error,
                              std::string("cannot ") + doing + ": " + error.what());
    }
}

void TGUIForm::PrepareResultView() {
    TkxResultlist& results = activeChannel_->ResultList();
    resultView_->PrepareResultGraph(results.CurrentMethod, resultBars_->Buttons(MultiView()),
                                    activeChannel_->Record().MaxPotential(),
                                    ProgramDataLibraryState().Inches(),
                                    &results.GetCurrentResult());
    resultBars_->ShowSetUp();
    resultGraph_->Refresh();
}

void TGUIForm::ChannelsChanged() {
    resultGraph_->Refresh();
    if (!extraDataPanel_->isHidden()) RedrawExtraGraphs();
    if (multiChannel_ != nullptr)
        Guarded("show the channels",
                [&] { multiChannel_->ChannelsChanged(AllChannelSheetVisible()); });
}

void TGUIForm::RefreshAccessBox() {
    const QSignalBlocker quiet(accessComboBox_);
    accessComboBox_->clear();
    for (const std::string& item : methodPage_->AccessBox().Items())
        accessComboBox_->addItem(QString::fromStdString(item));
    accessComboBox_->setCurrentIndex(methodPage_->AccessBox().Selected());
}

void TGUIForm::RefreshHistoryBox() {
    const QSignalBlocker quiet(methodHistoryBox_);
    methodHistoryBox_->clear();
    for (const std::string& entry : methodPage_->History().Entries())
        methodHistoryBox_->addItem(QString::fromStdString(entry));
    methodHistoryBox_->setCurrentIndex(methodPage_->History().Selected());
}

void TGUIForm::RefillTechniqueTree() {
    activeChannel_->Configurator().FillTechniqueTree(*methodTreeView_);
}

void TGUIForm::InvertXaxis1Click() { invertXAction_->trigger(); }

QAction* TGUIForm::StartAction() const { return actionForm_->StartMethod(); }
QAction* TGUIForm::AbortAction() const { return actionForm_->AbortMethod(); }
QAction* TGUIForm::SendMethodAction() const { return actionForm_->SendMethod(); }
QAction* TGUIForm::PauseAction() const { return actionForm_->Togpause(); }
QAction* TGUIForm::ReverseScanAction() const { return actionForm_->VertexNOW(); }
QAction* TGUIForm::ContinueAction() const { return actionForm_->skipstageAction(); }
QAction* TGUIForm::SetValueAction() const { return actionForm_->SetE(); }

void TGUIForm::UpdateActions() {
    if (actionForm_ != nullptr) actionForm_->UpdateNow();
}

void TGUIForm::ApplyWindowRules(const ActionRuleOutputs& rules) {
    // "Continue" lives on the bar here: its button shows only before the run's first point.
    actionForm_->skipstageAction()->setVisible(rules.skipButtonVisible);
    defineSlotsAction_->setEnabled(activeChannel_ != nullptr && activeChannel_->State() == 0);
    pageControl1_->setTabVisible(pageControl1_->indexOf(calibrationSheet_),
                                 rules.calibrationTabVisible);
}
