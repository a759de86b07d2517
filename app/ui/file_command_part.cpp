/*
 * Turns the window's file commands into actions and carries them out: loading, saving, exporting,
 * importing and deleting results and methods, for the active channel or for all channels, and the
 * commands of the file history and the data explorer. A trigger runs one member function and then
 * has the action states refreshed, while ApplyRules enables each action by a rule looked up under
 * its object name. A typical load first commits the method edit, asks for a file, reads it inside
 * services_.guarded and then brings method page, graph, peaks and data sheet up to date. The
 * constructor touches only the services, but nearly every command reaches through targets_, so
 * targets_ has to be set before a command can run.
 */
#include "app/ui/file_command_part.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "app/data_dialog_folder.h"
#include "app/file_commands.h"
#include "app/measurement_control.h"
#include "app/method_page.h"
#include "app/multi_channel.h"
#include "app/result_view_setup.h"
#include "app/tool_windows.h"
#include "app/ui/file_dialogs.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/result_page.h"
#include "app/ui/scan_list_widget.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/explorer_rows.h"
#include "data/file_panel_rules.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/temp_move.h"
#include "data/text_table_columns.h"
#include "data/ui/data_explorer.h"
#include "data/ui/file_panel.h"
#include "graph/ui/z_man.h"
#include "instrument/method_set_values.h"
#include "parameters/g_database.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

using method_set_values::kMethodPosition;

// When a file command may run.
enum class FileRule { NotMeasuring, Always, AllIdle };

// Ties a rule to an action's object name. The name is compared with QAction::objectName, so it
// must equal, letter for letter, the string handed to AddFileAction.
struct FileActionRule {
    const char* name;
    FileRule rule;
};

// Only the exceptions are listed. "SaveMethod" is found here and stays enabled during a run, while
// "LoadData" is not found and so follows the default rule of RuleOf.
constexpr FileActionRule kFileActionRules[] = {
    {"SaveMethod", FileRule::Always},
    {"SavemethodfileProject", FileRule::Always},
    {"SaveAllChannels", FileRule::AllIdle},
    {"LoadAllChannels", FileRule::AllIdle},
    {"deleteallchannelsaction", FileRule::AllIdle},
    {"HistMoveFiles", FileRule::Always},
    {"HistFilesToTemp", FileRule::Always},
    {"HistDeletePermanent", FileRule::Always},
};

// Linear search through the short table, where the first equal name wins.
FileRule RuleOf(const QString& name) {
    for (const FileActionRule& entry : kFileActionRules)
        if (name == entry.name) return entry.rule;
    // The strictest common case is the default: a new action without a table entry is disabled
    // whenever the data commands are. A misspelt entry ends up here too, without any message.
    return FileRule::NotMeasuring;
}

// Relative tolerance of the CSV import's thinning.
constexpr long double kCsvTolerance = 0.01L;

// The text table's time column and the names of its columns. A sweep whose record cannot
// tell when its points were taken goes without the column rather than with made-up times, and
// its table says why.
void SetTimeColumn(TD_result& result, bool on) {
    // The result keeps these fields after the export, so each call sets all of them anew. Without
    // the two clears, row times or a note from an earlier export would remain on a result that is
    // now written without a time column.
    result.TimeColumn = on;
    result.RowTimes.clear();
    result.TableNote.clear();
    if (on) {
        // The step is set whether or not the rows can be timed; only the column itself depends on
        // the outcome below.
        result.TimeStep = SweepTimeStep(result);
        SweepRowTimes times = TimeSweepRows(result);
        if (times.untimed.empty()) {
            result.RowTimes = std::move(times.seconds);
        } else {
            // Takes back the request made at the top of the function. The caller gets no return
            // value; the reason travels only in TableNote.
            result.TimeColumn = false;
            result.TableNote = "no time column: " + times.untimed;
        }
    }
    // Comes last because the names are derived from the result as it now stands, with TimeColumn
    // finally decided.
    result.ColumnNames = StoredColumnNames(result);
}

// What "Load all channels" asks of the window: the channels' results, the channel tabs'
// rules that select a channel, the active channel's results, the method page's history.
class AllChannelsLoader : public IAllChannelsWindow {
public:
    // Keeps references to the channels, the tabs and the method page, so it must not outlive them.
    // LoadAllChannelsExecute creates it on the stack for a single call.
    AllChannelsLoader(Tchannels& channels, MultiChannel& multi,
                      std::function<Ttorvane0&()> activeChannel, MethodPage& method,
                      std::function<void()> showLoaded)
        : channels_(channels),
          multi_(multi),
          activeChannel_(std::move(activeChannel)),
          method_(method),
          showLoaded_(std::move(showLoaded)) {}

    void ClearAllResults() override { channels_.ClearAllResults(); }
    void SelectChannelGrowing(std::int32_t n) override { multi_.SelectChannelGrowing(n); }
    void LoadDataSet(const fs::path& file) override {
        // The active channel is asked for at each call instead of being stored, because
        // SelectChannelGrowing may select another one between two loads. The flag true is what the
        // open commands pass too; AddDataFile passes false to keep the results already there.
        activeChannel_().ResultList().LoadDataSet(file, true);
    }
    void ShowLoadedSet() override { showLoaded_(); }
    void AddMethodHistory(const fs::path& file) override { method_.AddToHistory(file.string()); }

private:
    Tchannels& channels_;
    MultiChannel& multi_;
    std::function<Ttorvane0&()> activeChannel_;
    MethodPage& method_;
    std::function<void()> showLoaded_;
};

}  // namespace

// The dialogs are built from the member services_, since the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so services_ has to be declared
// ahead of fileDialogs_.
FileCommandPart::FileCommandPart(FileCommandServices services, QMenu& file)
    : services_(std::move(services)),
      fileDialogs_(std::make_unique<FileDialogs>(services_.showModal, services_.window)) {
    AddFileAction(&file, "Savedatasetproject", "Save dataset in project",
                  &FileCommandPart::SavedatasetprojectExecute);
    AddFileAction(&file, "SavemethodfileProject", "Save method in project",
                  &FileCommandPart::SavemethodfileProjectExecute);
    AddFileAction(&file, "SavedatafileProject", "SavedatafileProject",
                  &FileCommandPart::SavedatafileProjectExecute);
    file.addSeparator();
    AddFileAction(&file, "LoadData", "Load data", &FileCommandPart::LoadDataExecute);
    AddFileAction(&file, "SaveData", "Save data", &FileCommandPart::SaveDataExecute);
    AddFileAction(&file, "AddData", "Add data", &FileCommandPart::AddDataExecute);
    AddFileAction(&file, "LoadDataSet", "Load dataset", &FileCommandPart::LoadDataSetExecute);
    AddFileAction(&file, "SaveDataSet", "Save dataset", &FileCommandPart::SaveDataSetExecute);
    AddFileAction(&file, "SaveVisibleDataSet", "Save  Visible DataSet",
                  &FileCommandPart::SaveVisibleDataSetExecute);
    file.addSeparator();
    AddFileAction(&file, "LoadMethod", "Load method", &FileCommandPart::LoadMethodExecute);
    AddFileAction(&file, "SaveMethod", "Save method", &FileCommandPart::SaveMethodExecute);
    AddFileAction(&file, "Loadtestmethod", "Load Testmethod",
                  &FileCommandPart::LoadtestmethodExecute);
    file.addSeparator();
    AddFileAction(&file, "ExportasAscii", "Export data as ASCII",
                  &FileCommandPart::ExportasAsciiExecute);
    AddFileAction(&file, "ExportSetasAscii", "Export DataSet asAscii",
                  &FileCommandPart::ExportSetasAsciiExecute);
    AddFileAction(&file, "ImportFromAscii", "Import data as ASCII",
                  &FileCommandPart::ImportFromAsciiExecute);
    AddFileAction(&file, "ImportFromCSV", "Import CSV", &FileCommandPart::ImportFromCSVExecute);
    // Shown by buttons of the scan list and the all-channel page.
    AddFileAction(nullptr, "DeleteScan", "Delete", &FileCommandPart::DeleteScanExecute);
    // A null menu creates the action without a menu entry. It is still registered under its name,
    // so FileActionButtons can find it and ApplyRules governs it.
    AddFileAction(nullptr, "DeleteAll", "Delete all", &FileCommandPart::DeleteAllExecute);
    AddFileAction(nullptr, "SaveAllChannels", "Save all channels",
                  &FileCommandPart::SaveAllChannelsExecute);
    AddFileAction(nullptr, "LoadAllChannels", "Load all channels",
                  &FileCommandPart::LoadAllChannelsExecute);
    AddFileAction(nullptr, "deleteallchannelsaction", "Clear all channels",
                  &FileCommandPart::deleteallchannelsactionExecute);
}

// Creates an action, names it, connects it to a member function and registers it. The window is
// the Qt parent and deletes the action; the connection holds this object's address, so this object
// must exist as long as the action can be triggered.
QAction* FileCommandPart::AddFileAction(QMenu* menu, const char* name, const char* caption,
                                        void (FileCommandPart::*command)()) {
    auto* action = new QAction(caption, &services_.window);
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, action, [this, command] {
        (this->*command)();
        // Runs after the command because loading, clearing or deleting may change which commands
        // are allowed.
        services_.updateActions();
    });
    if (menu != nullptr) menu->addAction(action);
    // This list is what FileAction searches and ApplyRules walks through. An action left out of it
    // would never be enabled or disabled by rule.
    fileActions_.push_back(action);
    return action;
}

FileCommandPart::~FileCommandPart() = default;

// Each pair holds the name of the action first and the object name of the new button second. The
// actions must have been added before, since they are looked up here once.
QWidget* FileCommandPart::FileActionButtons(
    std::initializer_list<std::pair<const char*, const char*>> buttons, QWidget* parent) const {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [action, name] : buttons) {
        auto* button = new QToolButton(row);
        button->setObjectName(name);
        // As default action it gives the button its text, its enabled state and its click, so
        // ApplyRules reaches the button without knowing it.
        button->setDefaultAction(FileAction(action));
        layout->addWidget(button);
    }
    // The stretch takes up the spare width and keeps the buttons together at the start of the row.
    layout->addStretch(1);
    return row;
}

// Searches by object name and returns null for an unknown one. The history commands can be found
// only once AddHistoryCommands has run.
QAction* FileCommandPart::FileAction(const char* name) const {
    for (QAction* action : fileActions_)
        if (action->objectName() == name) return action;
    return nullptr;
}

// Recomputes every registered action from the given outputs and keeps no state of its own, so it
// can be called as often as needed.
void FileCommandPart::ApplyRules(const ActionRuleOutputs& rules) {
    for (QAction* action : fileActions_) {
        switch (RuleOf(action->objectName())) {
            case FileRule::Always:
                action->setEnabled(true);
                break;
            case FileRule::AllIdle:
                action->setEnabled(rules.allChannelsEnabled);
                break;
            case FileRule::NotMeasuring:
                action->setEnabled(rules.dataCommandsEnabled);
                break;
        }
    }
    // Has to follow the loop: this action has no table entry, so the loop has just set it by the
    // default rule, and its own condition must have the last word.
    QAction* testMethod = FileAction("Loadtestmethod");
    testMethod->setVisible(rules.loadTestMethodVisible);
    testMethod->setEnabled(ToolCommandEnabled(services_.toolWindows, ToolWindow::TestMethodChooser,
                                              rules.loadTestMethodVisible));
}

fs::path FileCommandPart::DialogFolder() const {
    return DataDialogFolder(lastDataFolder_, ProgramDataHandlingOptions());
}

// An empty result means that the user cancelled or that a run has started meanwhile; callers treat
// both alike and simply return. The chosen folder is remembered even when the load is then
// refused.
std::vector<fs::path> FileCommandPart::RunFileDialog(FileDialogKind kind, bool multiSelect) {
    FileDialogs::Request request;
    request.kind = kind;
    request.folder = DialogFolder();
    request.multiSelect = multiSelect;
    std::vector<fs::path> chosen = fileDialogs_->Run(request);
    if (!chosen.empty()) lastDataFolder_ = chosen.front().parent_path();
    // Only these kinds replace or extend the results of the channel. Saving, exporting and opening
    // a method go on even if a run began while the dialog was open.
    const bool opensIntoResults = kind == FileDialogKind::OpenData ||
                                  kind == FileDialogKind::OpenDataSet ||
                                  kind == FileDialogKind::Import;
    if (!chosen.empty() && opensIntoResults && !NoRunStartedMeanwhile()) return {};
    return chosen;
}

// Answers true when loading may go on, and otherwise shows the message itself, so callers only
// have to stop. Needed after modal windows, during which events are still handled and a run can
// begin.
bool FileCommandPart::NoRunStartedMeanwhile(bool allChannels) {
    bool measuring = services_.links.ActiveChannelMeasuring();
    // The loop is entered only with allChannels set. With channel 1 active and a run on channel 3,
    // the plain call returns true, while the call for all channels finds channel 3 and refuses.
    for (std::int32_t n = 1; allChannels && n <= targets_->channels.Count(); ++n)
        measuring =
            measuring || targets_->channels.GetChannel(n).State() == ChannelState::Measuring;
    if (!measuring) return true;
    services_.messages.ShowMessage(platform::MessageKind::Error,
                                   "A run started while the window was open, so nothing was "
                                   "loaded; load the file again when the run has ended");
    return false;
}

// Brings everything that depends on the results into line after a read. The old peak data goes
// first and the peaks are reloaded only after the result view has been prepared, so peaks of the
// former data do not stay beside the new curves.
void FileCommandPart::ShowLoadedData() {
    services_.containers.peakdata.Clear();
    targets_->method.MethodLoaded();
    targets_->result.PrepareResultView();
    targets_->result.RefreshDerivedLines();
    services_.reloadAllPeaks();
    targets_->result.SetzoomExecute();
    services_.refreshDataSheet();
}

// Reads the value from the method stored with the current result, not from the method page, so an
// export follows the method the data belongs to even if the page has been changed since.
std::int32_t FileCommandPart::CurrentGroup() {
    return method_set_values::ValueAt(ActiveChannel().ResultList().GetCurrentResult().MethodSet,
                                      kMethodPosition);
}

// A refused commit of the method edit ends the command before a dialog appears. The file enters
// the history last, so a file that fails to load is not listed.
void FileCommandPart::LoadMethodExecute() {
    if (!services_.commitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenMethod);
    if (chosen.empty()) return;
    services_.guarded("load the method", [&] {
        targets_->method.LoadMethodFile(chosen.front());
        targets_->method.MethodLoaded();
        targets_->method.AddToHistory(chosen.front().string());
    });
}

void FileCommandPart::SaveMethodExecute() {
    if (!services_.commitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveMethod);
    if (chosen.empty()) return;
    services_.guarded("save the method", [&] {
        targets_->method.Method().SaveToFile(chosen.front());
        targets_->method.AddToHistory(chosen.front().string());
    });
}

// Proposes a name made from the method page's value at kMethodPosition and the present time, in
// the active channel's save folder. Unlike SaveMethodExecute it adds nothing to the method
// history.
void FileCommandPart::SavemethodfileProjectExecute() {
    if (!services_.commitMethodEdit()) return;
    services_.guarded("save the method in the project", [&] {
        const fs::path folder = ActiveChannel().ResultList().SaveFolder();
        const std::tm time = platform::BrokenDownTime(services_.clock.Now());
        FileDialogs::Request request;
        request.kind = FileDialogKind::SaveMethod;
        request.folder = folder;
        request.fileName = ProjectMethodFileName(
            method_set_values::ValueAt(targets_->method.Method(), kMethodPosition), time);
        // The project's folder is not the user's choice: the last folder stays.
        const std::vector<fs::path> chosen = fileDialogs_->Run(request);
        if (!chosen.empty()) targets_->method.Method().SaveToFile(chosen.front());
    });
}

void FileCommandPart::LoadtestmethodExecute() {
    if (!services_.commitMethodEdit()) return;
    services_.guarded("load the stored method", [&] {
        services_.toolWindows.Open(ToolWindow::TestMethodChooser);
        // Follows the return of Open, so that the page takes up the method as it stands after the
        // chooser.
        targets_->method.MethodLoaded();
    });
}

void FileCommandPart::LoadDataExecute() {
    if (!services_.commitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenData);
    if (chosen.empty()) return;
    ReadIntoResults(
        "load the data file", chosen,
        [&](TkxResultlist& results) { results.LoadDataFile(chosen.front()); }, false);
}

void FileCommandPart::AddDataExecute() {
    if (!services_.commitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenData, true);
    if (chosen.empty()) return;
    ReadIntoResults(
        "add the data files", chosen,
        [&](TkxResultlist& results) {
            // The files are read in the order chosen, and the first failure ends the loop. If the
            // second of three fails, the third is not tried, the view is still refreshed, and none
            // of the three enters a history because the read as a whole did not finish.
            for (const fs::path& file : chosen) results.AddDataFile(file);
        },
        false);
}

void FileCommandPart::SaveDataExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveData);
    if (chosen.empty()) return;
    services_.guarded("save the data file",
                      [&] { ActiveChannel().ResultList().SaveCurrentToFile(chosen.front()); });
}

void FileCommandPart::LoadDataSetExecute() {
    if (!services_.commitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenDataSet);
    if (chosen.empty()) return;
    ReadIntoResults(
        "load the data set", chosen,
        [&](TkxResultlist& results) { results.LoadDataSet(chosen.front(), true); }, true);
}

// The view follows what the list holds after a read, also a failed one; only files that read
// enter the histories.
void FileCommandPart::ReadIntoResults(const char* what, const std::vector<fs::path>& chosen,
                                      const std::function<void(TkxResultlist&)>& read,
                                      bool everyResult) {
    // The list is fetched once, so the read, the display and the history entries all concern the
    // same channel.
    TkxResultlist& results = ActiveChannel().ResultList();
    bool loaded = false;
    // Reading and showing are guarded separately so that a failed read does not keep the view from
    // being refreshed. The flag is set as the last step and therefore stays false if the read
    // throws at any point.
    services_.guarded(what, [&] {
        read(results);
        loaded = true;
    });
    services_.guarded("show the data", [&] {
        ShowLoadedData();
        if (!loaded) return;
        targets_->method.AddToHistory(chosen.front().string());
        // After a data file the current result's record is listed, which for several added files
        // is one record. After a data set the records are taken from the whole list.
        if (!everyResult) {
            services_.links.AddToHistory(results.GetCurrentResult().IndexRecord);
            return;
        }
        services_.links.AddResultsToHistory(results);
    });
}

void FileCommandPart::SaveDataSetExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveDataSet);
    if (chosen.empty()) return;
    services_.guarded("save the data set",
                      [&] { ActiveChannel().ResultList().SaveDataSet(chosen.front()); });
}

void FileCommandPart::SaveVisibleDataSetExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveDataSet);
    if (chosen.empty()) return;
    services_.guarded("save the shown scans", [&] {
        // The scan list box supplies the check marks, so what is saved depends on the boxes as
        // they are once the dialog has closed.
        ActiveChannel().ResultList().SaveCheckedAsDataSet(chosen.front(),
                                                          *targets_->result.ScanCheckListBox());
    });
}

void FileCommandPart::SavedatasetprojectExecute() {
    services_.guarded("save the data set in the project",
                      [&] { ActiveChannel().ResultList().SaveSet(); });
}

void FileCommandPart::SavedatafileProjectExecute() {
    services_.guarded("save the data file in the project", [&] {
        TkxResultlist& results = ActiveChannel().ResultList();
        TD_QRobject& record = results.GetCurrentResult().IndexRecord;
        // A count of 0 makes the save claim a new name in the project instead of rewriting
        // the result's file; a failed save leaves the count as it was.
        const auto saved = record.SaveCount;
        record.SaveCount = 0;
        try {
            results.SaveCurrent(true, false);
        } catch (...) {
            // Restores the count and passes the exception on, so that guarded still learns of the
            // failure. After a successful save the old count is not put back.
            record.SaveCount = saved;
            throw;
        }
    });
}

void FileCommandPart::ExportasAsciiExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::Export);
    if (chosen.empty()) return;
    services_.guarded("export the data", [&] {
        TkxResultlist& results = ActiveChannel().ResultList();
        // Writes into the current result itself and must come before the export, which uses the
        // column settings found there.
        SetTimeColumn(results.GetCurrentResult(), ExportsTimeColumn(CurrentGroup()));
        results.ExportCurrentAsText(chosen.front());
    });
}

// Exports each result to its own file, numbered from 1. All possible conflicts are gathered first,
// so there is a single question before anything is written, and a no leaves both files and results
// untouched.
void FileCommandPart::ExportSetasAsciiExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::Export);
    if (chosen.empty()) return;
    services_.guarded("export the data set", [&] {
        TkxResultlist& results = ActiveChannel().ResultList();
        const fs::path& base = chosen.front();
        std::vector<std::string> taken;
        for (std::int32_t k = 1; k <= results.Count(); ++k) {
            // The number is appended to the whole name, extension included: "out.txt" with three
            // results gives "out.txt_1" to "out.txt_3". These must be the names that
            // ExportAllAsText writes, or the question would concern other files.
            const fs::path file = base.string() + "_" + platform::IntToStr(k);
            if (fs::exists(file)) taken.push_back(file.filename().string());
        }
        // If "out.txt_2" and "out.txt_3" exist, the text says 2 files and names "out.txt_2"
        // followed by dots; with one existing file the dots are left out.
        if (!taken.empty() && !services_.messages.AskYesNo(
                                  platform::IntToStr(static_cast<std::int32_t>(taken.size())) +
                                  " of the files exist already (" + taken.front() +
                                  (taken.size() > 1 ? ", ..." : "") + "). Replace them?"))
            return;
        // Decided once, from the current result's method, and applied to the whole set. A single
        // result can still lose the column in SetTimeColumn when its rows cannot be timed.
        const bool timeColumn = ExportsTimeColumn(CurrentGroup());
        for (std::int32_t k = 1; k <= results.Count(); ++k)
            SetTimeColumn(results.GetResult(k), timeColumn);
        results.ExportAllAsText(base);
    });
}

void FileCommandPart::ImportFromAsciiExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::Import);
    if (chosen.empty()) return;
    services_.guarded("import the text file",
                      [&] { ActiveChannel().ResultList().ImportText(chosen.front()); });
    // Stands outside the guarded call, so point editing is switched off and the graph redrawn
    // after a failed import as well.
    targets_->result.ResultGraph()->SetPointEditMode(false);
    targets_->result.ResultGraph()->Refresh();
}

// Replaces the active channel's results by the one imported from the file. The import writes into
// result 1 directly, which relies on the list offering that result right after Clear.
void FileCommandPart::ImportFromCSVExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::Import);
    if (chosen.empty()) return;
    services_.guarded("import the CSV file", [&] {
        TkxResultlist& results = ActiveChannel().ResultList();
        results.Clear();
        std::string badField;
        results.GetResult(1).ImportCSV(chosen.front(), kCsvTolerance,
                                       [&](std::string_view message) {
                                           // Keeps only the first message, so a file with many bad
                                           // fields leads to one warning instead of a series of
                                           // them.
                                           if (badField.empty()) badField = message;
                                       });
        // The import went past the list's own loading functions, so the containers have to be told
        // here. The warning follows, once the imported data has been announced.
        results.NotifyContainers();
        if (!badField.empty())
            services_.messages.ShowMessage(platform::MessageKind::Warning, badField);
    });
    targets_->result.ResultGraph()->SetPointEditMode(false);
    targets_->result.ResultGraph()->Refresh();
}

void FileCommandPart::SaveAllChannelsExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveDataSet);
    if (chosen.empty()) return;
    services_.guarded("save the channels", [&] {
        // Channels count from 1, and each gets a file name derived from the one chosen. An
        // exception ends the loop, so the channels after the failing one are not written.
        for (std::int32_t n = 1; n <= targets_->channels.Count(); ++n)
            targets_->channels.GetChannel(n).ResultList().SaveDataSet(
                ChannelDataSetName(chosen.front(), n));
    });
}

void FileCommandPart::LoadAllChannelsExecute() {
    if (!services_.commitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenDataSet);
    // RunFileDialog has already checked the active channel; this second check covers the others,
    // because the load replaces the results of more than one channel.
    if (chosen.empty() || !NoRunStartedMeanwhile(true)) return;
    AllChannelsLoader loader(
        targets_->channels, *targets_->multi(), [this]() -> Ttorvane0& { return ActiveChannel(); },
        targets_->method, [this] { ShowLoadedData(); });
    // The leading colons select the free function of that name. It drives the loader, whose
    // references and callbacks are needed only until it returns.
    services_.guarded("load the channels", [&] { ::LoadAllChannels(chosen.front(), loader); });
}

void FileCommandPart::deleteallchannelsactionExecute() {
    services_.guarded("clear the channels", [&] { targets_->channels.ClearAllResults(); });
    // Peaks and graph are refreshed even if clearing failed part of the way, so that they match
    // what the channels still hold.
    services_.reloadAllPeaks();
    targets_->result.ResultGraph()->Refresh();
}

void FileCommandPart::DeleteScanExecute() {
    const std::int32_t item = targets_->result.ScanCheckListBox()->currentRow();
    // Both tests are needed: Qt keeps a current row even when nothing is selected, and without the
    // second test that row would be deleted although the user sees no selection.
    if (item < 0 || targets_->result.ScanCheckListBox()->selectedItems().isEmpty()) return;
    services_.guarded("delete the scan", [&] {
        TkxResultlist& results = ActiveChannel().ResultList();
        // List rows count from 0 and results from 1, so row 0 stands for result 1. The scan list
        // is rebuilt afterwards, since the later results have moved up by one.
        results.DeleteResult(item + 1);
        results.RefreshScanList();
    });
    services_.reloadAllPeaks();
    targets_->result.ResultGraph()->Refresh();
}

void FileCommandPart::DeleteAllExecute() {
    // Empties the active channel only; deleteallchannelsactionExecute does the same for every
    // channel.
    services_.guarded("delete the scans", [&] { ActiveChannel().ResultList().Clear(); });
    services_.reloadAllPeaks();
    targets_->result.ResultGraph()->Refresh();
}

void FileCommandPart::AddHistoryCommands(FilePanel& panel) {
    QMenu& menu = panel.FilePopupMenu();
    // Both load commands are inserted before this entry, so a menu that held A reads Load Scans,
    // Add Scans, A, and then the three file commands. For an empty menu the pointer is null, and
    // insertAction then appends.
    QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().front();
    menu.insertAction(first, AddFileAction(nullptr, "HistLoadScans", "Load Scans",
                                           &FileCommandPart::HistLoadScansExecute));
    menu.insertAction(first, AddFileAction(nullptr, "HistAddScans", "Add Scans",
                                           &FileCommandPart::HistAddScansExecute));
    std::vector<QAction*> historyOnly;
    for (const auto& [name, caption, command] :
         {std::tuple{"HistMoveFiles", "Move to active project",
                     &FileCommandPart::HistMoveFilesExecute},
          std::tuple{"HistFilesToTemp", "Move to tempfiles",
                     &FileCommandPart::HistFilesToTempExecute},
          std::tuple{"HistDeletePermanent", "Delete permanently",
                     &FileCommandPart::HistDeletePermanentExecute}}) {
        // Here the menu is passed, so AddFileAction appends the entry itself. The actions are also
        // collected for the panel, which is told that they belong to the history alone.
        QAction* action = AddFileAction(&menu, name, caption, command);
        historyOnly.push_back(action);
    }
    panel.SetHistoryOnlyActions(historyOnly);
}

// Works on whichever list the panel shows, not only on the history. Records whose file no longer
// exists are left out without a message.
std::vector<fs::path> FileCommandPart::SelectedHistoryFiles() const {
    std::vector<fs::path> files;
    const TD_QRlist& list = targets_->filePanel.ShownList();
    for (std::int32_t number : targets_->filePanel.SelectedRecords()) {
        const fs::path file = list.Record(number).Path;
        if (PanelFileExists(file.string())) files.push_back(file);
    }
    return files;
}

// Gives the first selected record of the history, or null if nothing is selected, another list is
// shown, the file is gone or a run is writing it. The pointer leads into the history list itself,
// so a new Path set through it changes the list's entry.
TD_QRobject* FileCommandPart::SelectedHistoryRecord() {
    const std::vector<std::int32_t> selected = targets_->filePanel.SelectedRecords();
    if (selected.empty() || !targets_->filePanel.HistoryShown()) return nullptr;
    TD_QRobject& record = services_.links.HistoryList().Record(selected.front());
    if (!PanelFileExists(record.Path)) return nullptr;
    // A run still writes its file and the CSV copy beside it: moved or deleted now, the run
    // would go on at the old place with only its later points.
    for (std::int32_t n = 1; n <= targets_->channels.Count(); ++n) {
        // Every channel is searched, not just the active one, since the history may name a file
        // that any of them is recording. Results that are not being recorded do not block the
        // command, even in a measuring channel.
        Ttorvane0& channel = targets_->channels.GetChannel(n);
        if (channel.State() != ChannelState::Measuring) continue;
        TkxResultlist& results = channel.ResultList();
        for (std::int32_t r = 1; r <= results.Count(); ++r) {
            const TD_result& result = results.GetResult(r);
            if (!result.Recording || result.IndexRecord.Path != record.Path) continue;
            services_.messages.ShowMessage(
                platform::MessageKind::Error,
                "'" + record.Path + "' is the file of the run on channel " + platform::IntToStr(n) +
                    "; move or delete it when the run has ended.");
            return nullptr;
        }
    }
    return &record;
}

void FileCommandPart::HistLoadScansExecute() {
    // The paths are copied out before the first file is opened, because opening adds to the
    // history and the selected row numbers might then stand for other records.
    const std::vector<fs::path> files = SelectedHistoryFiles();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The first file replaces the results and the rest are added to it. Of three selected
        // files, file 1 is opened as data file or data set, and files 2 and 3 go through
        // AddDataFile.
        if (i > 0)
            AddDataFile(files[i]);
        else if (OpensAsDataFile(files[i].string()))
            OpenDataFile(files[i]);
        else
            OpenDataSet(files[i]);
    }
}

void FileCommandPart::HistAddScansExecute() {
    for (const fs::path& file : SelectedHistoryFiles()) AddDataFile(file);
}

void FileCommandPart::HistMoveFilesExecute() {
    TD_QRobject* chosen = SelectedHistoryRecord();
    if (chosen == nullptr) return;
    TD_QRobject& record = *chosen;
    try {
        // The path is assigned only after the move has returned. If it throws, the record keeps
        // the old path, where the entry can still be looked up.
        record.Path =
            MoveToProject(record.Path, ProgramDataHandlingOptions().ProjectFolder()).string();
    } catch (const std::exception& error) {
        services_.messages.ShowMessage(platform::MessageKind::Error,
                                       std::string("unable to move file: ") + error.what());
    }
    targets_->filePanel.RefreshFileList();
}

void FileCommandPart::HistFilesToTempExecute() {
    TD_QRobject* chosen = SelectedHistoryRecord();
    if (chosen == nullptr) return;
    TD_QRobject& record = *chosen;
    services_.guarded("move the file to the temporary files", [&] {
        const TempMoveResult moved =
            MoveToTempFolder(record.Path, ProgramDataHandlingOptions().TempFolder());
        // Set before the warning is shown, so the history already has the new place while the
        // message is open.
        record.Path = moved.file.string();
        if (!moved.dateProblem.empty())
            services_.messages.ShowMessage(platform::MessageKind::Warning, moved.dateProblem);
    });
    targets_->filePanel.RefreshFileList();
}

void FileCommandPart::HistDeletePermanentExecute() {
    TD_QRobject* chosen = SelectedHistoryRecord();
    if (chosen == nullptr) return;
    // A copy: while the question is open, a run that ends may replace the history's row.
    const TD_QRobject record = *chosen;
    const fs::path file = record.Path;
    if (!services_.messages.AskYesNo("Delete '" + file.string() +
                                     "' for good? It cannot be undone."))
        return;
    services_.guarded("delete the file", [&] {
        std::error_code error;
        // remove returns false without an error code when the file is already gone, so both
        // results are tested. Either one throws and leaves the record in the history.
        if (!fs::remove(file, error) || error)
            throw platform::FileError("delete", file, platform::ErrorReason(error));
        // The row is looked up by the copied record and removed only after the file itself is
        // gone.
        services_.links.HistoryList().RemoveRecord(record);
    });
    targets_->filePanel.RefreshFileList();
}

// Opens a file named by the caller, without a dialog. Reading and showing share one guarded call
// here, so a failed read skips the method page, the history and the view, unlike ReadIntoResults.
void FileCommandPart::OpenDataFile(const std::filesystem::path& fileName) {
    if (!services_.commitMethodEdit()) return;
    services_.guarded("open the data file", [&] {
        TkxResultlist& results = ActiveChannel().ResultList();
        results.LoadDataFile(fileName);
        targets_->method.MethodLoaded();
        services_.links.AddToHistory(results.GetCurrentResult().IndexRecord);
        targets_->result.PrepareResultView();
        services_.refreshDataSheet();
    });
}

void FileCommandPart::OpenDataSet(const std::filesystem::path& fileName) {
    if (!services_.commitMethodEdit()) return;
    services_.guarded("open the data set", [&] {
        TkxResultlist& results = ActiveChannel().ResultList();
        results.LoadDataSet(fileName, true);
        // Makes the last result of the set the current one. This precedes MethodLoaded and the
        // view calls so that they meet the final choice.
        results.SetCurrent(results.Count());
        targets_->method.MethodLoaded();
        // The set's own record, as its save listed it: a scan's record would list the set again.
        services_.links.AddToHistory(results.Summary.IndexRecord);
        targets_->result.PrepareResultView();
        services_.refreshDataSheet();
    });
}

// Adds to the active channel's results whatever kind of file it is given. It does not commit the
// method edit, as the opening functions do.
void FileCommandPart::AddDataFile(const std::filesystem::path& fileName) {
    services_.guarded("add the data file", [&] {
        TkxResultlist& results = ActiveChannel().ResultList();
        if (OpensAsDataFile(fileName.string()))
            results.AddDataFile(fileName);
        else
            results.LoadDataSet(fileName, false);
        // LoadDataSet gets false here, so the set's results join those already in the list.
        targets_->method.MethodLoaded();
        services_.links.AddToHistory(results.GetCurrentResult().IndexRecord);
        targets_->result.PrepareResultView();
        services_.refreshDataSheet();
    });
}

void FileCommandPart::DatamanagerOpenExecute() {
    if (services_.links.ActiveChannelMeasuring()) return;
    DataHandlingOptions& options = ProgramDataHandlingOptions();
    // The history is written out first so that the explorer finds the project's index up to date.
    // This has its own guarded call, so the explorer opens even if the writing fails.
    services_.guarded("write the project's index",
                      [&] { services_.links.HistoryList().FlushToIndex(options.ProjectFolder()); });
    // Lives on the stack beyond the modal call, because the user's choice and the selected files
    // are read from it after it has closed.
    TDatamanagerfrm explorer(services_.links, options, ProgramDataLibraryState(), services_.clock,
                             &services_.window);
    explorer.Messages = &services_.messages;
    if (GraphOptionMenu* menu = targets_->result.GraphOptionpopup())
        menu->GiveTo(*explorer.ZtGraph1());
    services_.showModal(explorer);
    // The explorer's bookmark commands change the list the panel's rows count in.
    targets_->filePanel.RefreshFileList();
    const std::int32_t choice = explorer.ExplorerResult();
    // Closing the explorer in another way than by its load or add choice ends here, after the
    // panel has been refreshed.
    if (choice != kExplorerLoad && choice != kExplorerAdd) return;
    if (!NoRunStartedMeanwhile()) return;
    const std::vector<std::string> files = explorer.SelectedFiles().Existing;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // With add, every file joins the present results. With load, the first of three files
        // replaces them and the second and third are added.
        if (i > 0 || choice == kExplorerAdd)
            AddDataFile(files[i]);
        else if (OpensAsDataFile(files[i]))
            OpenDataFile(files[i]);
        else
            OpenDataSet(files[i]);
    }
}
