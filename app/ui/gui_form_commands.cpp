// The window's commands: closing, the Options items and About, and the enable rules of the
// measurement commands.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window_rules.h"
#include "app/slot_status.h"
#include "app/ui/about_box.h"
#include "app/ui/action_form.h"
#include "app/ui/batch_manager.h"
#include "app/ui/connection_bar_part.h"
#include "app/ui/file_command_part.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/method_sheet_part.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/tool_command_part.h"
#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/explorer_rows.h"
#include "data/file_panel_rules.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/ui/data_explorer.h"
#include "data/ui/file_panel.h"
#include "data/ui/tdatahandlingoptionsform.h"
#include "graph/ui/z_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/file_type_registration.h"
#include "platform/message_sink.h"
#include "platform/program_folder.h"

void TGUIForm::AppActivate() { connectionBar_->AppActivate(); }

void TGUIForm::AppDeactivate() {
    resultPage_->ResultGraph()->Refresh();
    connectionBar_->AppDeactivate();
}

void TGUIForm::WMDeviceChange() { connectionBar_->WMDeviceChange(); }

bool TGUIForm::FormCloseQuery() {
    if (channels_ == nullptr) return true;
    const bool measuring = CloseNeedsQuestion(ChannelStates(*channels_));
    // Asked to end from outside (SIGTERM), no one can answer the question; asked so while the
    // question is open, its answer no longer counts.
    if (measuring && !closeWithoutQuestion_ && !messages_.AskYesNo(kCloseQuestion) &&
        !closeWithoutQuestion_)
        return false;
    // A batch would go on with its next line in the closed window.
    if (TBatchmanager* batch = BatchManager(); batch != nullptr && batch->Running())
        batch->AbortBatch();
    // The running scans end through the end of a run, so that their points are saved.
    if (measuring) Guarded("end the running scans", [&] { EndRunningScans(*channels_); });
    return true;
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
    // No one is there to close a box: what the close and the exit have to tell goes to stderr.
    unattendedMessages_.Unattend();
    close();
    // A box or dialog that is up (the question of a close of the window's own, a message shown
    // before) holds the program in its loop until a click: closing it lets the close go on.
    while (QWidget* box = QApplication::activeModalWidget()) {
        box->close();
        if (QApplication::activeModalWidget() == box) break;
    }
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

void TGUIForm::datahandling1Execute() {
    {
        TdatahandlingoptionsForm dialog(ProgramDataHandlingOptions(), ProgramDataLibraryState(),
                                        this);
        dialog.ShowSettings();
        ShowModal(dialog);
    }
    filePanel_->ShowProject();
}

void TGUIForm::ShowModal(QDialog& dialog) {
    if (RunModal)
        RunModal(dialog);
    else
        dialog.exec();
}

void TGUIForm::Guarded(const char* doing, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error,
                              std::string("cannot ") + doing + ": " + error.what());
    }
}

void TGUIForm::InstrumentChanged(const std::string& caption) {
    connectionBar_->ApplyPotentialLimits();
    ApplyInstrumentCapabilities();
    if (!caption.empty()) setWindowTitle(QString::fromStdString(caption));
}

void TGUIForm::RunEnded() {
    if (measurementControl_ != nullptr) measurementControl_->ApplyCellAfterMeasurement();
    if (actionForm_ != nullptr) actionForm_->RequestUpdate();
    if (statusMap_ != nullptr)
        statusMap_->SetStatus(static_cast<std::uint16_t>(ChannelState::Idle));
}

void TGUIForm::RefillTechniqueTree() { methodPart_->RefillTechniqueTree(); }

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
    defineSlotsAction_->setEnabled(rules.disconnectedToolsEnabled);
    dataExplorerAction_->setEnabled(rules.dataCommandsEnabled);
    fileCommands_->ApplyRules(rules);
    resultPage_->ApplyRules(rules);
    toolCommands_->ApplyRules(rules);
    // The tab widget lays itself out again on every call, changed or not.
    const int calibrationTab = pageControl1_->indexOf(calibrationSheet_);
    if (pageControl1_->isTabVisible(calibrationTab) != rules.calibrationTabVisible)
        pageControl1_->setTabVisible(calibrationTab, rules.calibrationTabVisible);
}
