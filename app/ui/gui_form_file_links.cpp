#include "app/ui/gui_form_file_links.h"

#include "channel/torvane0.h"
#include "data/file_panel_rules.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/ui/file_panel.h"
#include "instrument/tmethodconfigurator.h"

TkxResultlist* TGUIForm::ActiveResultList() {
    return activeChannel_ != nullptr ? &activeChannel_->ResultList() : nullptr;
}

TD_QRlist& TGUIForm::FileLinks::HistoryList() { return form_.HistoryList(); }

TD_QRlist& TGUIForm::FileLinks::BookmarkList() { return form_.BookmarkList(); }

void TGUIForm::FileLinks::MarkBookmarkedFiles(TD_QRlist& list) {
    ::MarkBookmarkedFiles(list, *form_.bookmarkList_);
}

bool TGUIForm::FileLinks::ActiveChannelMeasuring() {
    return form_.activeChannel_ != nullptr &&
           form_.activeChannel_->State() == ChannelState::Measuring;
}

TkxResultlist* TGUIForm::FileLinks::ActiveResultList() { return form_.ActiveResultList(); }

void TGUIForm::FileLinks::OpenDataFile(const std::filesystem::path& fileName) {
    form_.OpenDataFile(fileName);
}

void TGUIForm::FileLinks::OpenDataSet(const std::filesystem::path& fileName) {
    form_.OpenDataSet(fileName);
}

void TGUIForm::FileLinks::AttachConfiguratorHandlers(Tmethodparameters& set) {
    form_.activeChannel_->Configurator().InstallHandlers(set);
}

void TGUIForm::FileLinks::AddToHistory(TD_QRobject& record) {
    AddRecord(record);
    // A program killed later would otherwise lose the file from the history.
    form_.settings_.SaveHistory(*form_.historyList_);
}

void TGUIForm::FileLinks::AddResultsToHistory(TkxResultlist& results) {
    for (std::int32_t k = 1; k <= results.Count(); ++k) AddRecord(results.GetResult(k).IndexRecord);
    form_.settings_.SaveHistory(*form_.historyList_);
}

void TGUIForm::FileLinks::AddRecord(TD_QRobject& record) {
    if (form_.filePanel_ != nullptr)
        form_.filePanel_->AddToHistory(record);
    else
        form_.historyList_->AddRecord(record);
}

void TGUIForm::FileLinks::ShowScanInfo() {
    if (form_.filePanel_ != nullptr) form_.filePanel_->ShowScanInfo();
}
