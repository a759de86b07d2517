/*
 * Keeps the history and bookmark lists and passes other requests on: opening files and reaching
 * the active channel go through the callbacks in parts_. New history records pass through
 * AddRecord, which hands them to the file panel or, while none is set, puts them into the list
 * itself. The lists exist only between CreateLists and FreeLists, so calls that touch them belong
 * in that span.
 */
#include "app/ui/gui_form_file_links.h"

#include <utility>

#include "app/gui_settings.h"
#include "channel/torvane0.h"
#include "data/file_panel_rules.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/ui/file_panel.h"
#include "instrument/tmethodconfigurator.h"

FileLinks::FileLinks(FileLinksParts parts) : parts_(std::move(parts)) {}

FileLinks::~FileLinks() = default;

void FileLinks::CreateLists() {
    history_ = std::make_unique<TD_QRlist>();
    bookmarks_ = std::make_unique<TD_QRlist>();
}

void FileLinks::FreeLists() {
    history_.reset();
    bookmarks_.reset();
}

void FileLinks::MarkBookmarkedFiles(TD_QRlist& list) { ::MarkBookmarkedFiles(list, *bookmarks_); }

bool FileLinks::ActiveChannelMeasuring() {
    const Ttorvane0* active = parts_.activeChannel();
    return active != nullptr && active->State() == ChannelState::Measuring;
}

TkxResultlist* FileLinks::ActiveResultList() {
    Ttorvane0* active = parts_.activeChannel();
    return active != nullptr ? &active->ResultList() : nullptr;
}

void FileLinks::OpenDataFile(const std::filesystem::path& fileName) {
    parts_.openDataFile(fileName);
}

void FileLinks::OpenDataSet(const std::filesystem::path& fileName) { parts_.openDataSet(fileName); }

void FileLinks::AttachConfiguratorHandlers(Tmethodparameters& set) {
    // Call this only while a channel is active, since the callback's result is used directly.
    parts_.activeChannel()->Configurator().InstallHandlers(set);
}

void FileLinks::AddToHistory(TD_QRobject& record) {
    AddRecord(record);
    // A program killed later would otherwise lose the file from the history.
    parts_.settings.SaveHistory(*history_);
}

void FileLinks::AddResultsToHistory(TkxResultlist& results) {
    // Results are numbered from 1, so Count() itself is the last index; an empty list adds no
    // record but still writes the history once.
    for (std::int32_t k = 1; k <= results.Count(); ++k) AddRecord(results.GetResult(k).IndexRecord);
    parts_.settings.SaveHistory(*history_);
}

void FileLinks::AddRecord(TD_QRobject& record) {
    if (filePanel_ != nullptr)
        filePanel_->AddToHistory(record);
    else
        history_->AddRecord(record);
}

void FileLinks::ShowScanInfo() {
    if (filePanel_ != nullptr) filePanel_->ShowScanInfo();
}
