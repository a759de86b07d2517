// The file commands of the File menu, the scan list and the all-channel page: method files,
// data files and sets, text exports and imports, and the data sets of all channels.

#include <QAction>
#include <QHBoxLayout>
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
#include "app/multi_channel.h"
#include "app/ui/file_dialogs.h"
#include "app/ui/gui_form.h"
#include "app/ui/gui_form_file_links.h"
#include "app/ui/scan_list_widget.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/file_panel_rules.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/temp_move.h"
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

// The name is the action's object name as given to AddFileAction, not its caption.
struct FileActionRule {
    const char* name;
    FileRule rule;
};

// Lists only the exceptions. A name must match the one passed to AddFileAction letter for letter;
// otherwise the action silently falls under NotMeasuring.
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

// An action missing from the table, such as "LoadData", gets the strictest handling of a single
// channel: it is disabled whenever the data commands are.
FileRule RuleOf(const QString& name) {
    for (const FileActionRule& entry : kFileActionRules)
        if (name == entry.name) return entry.rule;
    return FileRule::NotMeasuring;
}

// Relative tolerance of the CSV import's thinning.
constexpr long double kCsvTolerance = 0.01L;

// The time between two points is the potential step divided by the scan rate: a step of 0.005 at a
// rate of 0.05 gives 0.1. A method lacking either value, or with a rate of 0, gives 0 instead of a
// division by zero.
long double TimeStepOf(Tmethodparameters& method) {
    if (!method.Exists("Scanrate") || !method.Exists("E step")) return 0;
    const long double rate = method_set_values::FloatValue(method, "Scanrate");
    return rate == 0 ? 0 : method_set_values::FloatValue(method, "E step") / rate;
}

// Switching the column off leaves the stored TimeStep alone; it is worked out again from the
// result's own method each time the column is switched on.
void SetTimeColumn(TD_result& result, bool on) {
    result.TimeColumn = on;
    if (on) result.TimeStep = TimeStepOf(result.MethodSet);
}

// What "Load all channels" asks of the window: the channels' results, the channel tabs'
// rules that select a channel, the active channel's results, the method page's history.
class AllChannelsLoader : public IAllChannelsWindow {
public:
    // The active channel comes in as a function because SelectChannelGrowing can change it during
    // the load. A reference taken at construction would keep pointing at the channel that was
    // active before the load started.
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
    // Asks for the active channel at each call, so the file goes to the channel selected last. The
    // caller therefore has to select a channel before loading its data set.
    void LoadDataSet(const fs::path& file) override {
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

// Has to run before ApplyFileRules, FileActionButtons or any dialog command, since it creates both
// the dialogs and the actions these look up by name. Captions may be reworded freely, but the
// object names are the keys of the rule table and of FileAction.
void TGUIForm::BuildFileMenu(QMenu& file) {
    fileDialogs_ =
        std::make_unique<FileDialogs>([this](QDialog& dialog) { ShowModal(dialog); }, *this);
    AddFileAction(&file, "Savedatasetproject", "Save dataset in project",
                  &TGUIForm::SavedatasetprojectExecute);
    AddFileAction(&file, "SavemethodfileProject", "Save method in project",
                  &TGUIForm::SavemethodfileProjectExecute);
    AddFileAction(&file, "SavedatafileProject", "SavedatafileProject",
                  &TGUIForm::SavedatafileProjectExecute);
    file.addSeparator();
    AddFileAction(&file, "LoadData", "Load data", &TGUIForm::LoadDataExecute);
    AddFileAction(&file, "SaveData", "Save data", &TGUIForm::SaveDataExecute);
    AddFileAction(&file, "AddData", "Add data", &TGUIForm::AddDataExecute);
    AddFileAction(&file, "LoadDataSet", "Load dataset", &TGUIForm::LoadDataSetExecute);
    AddFileAction(&file, "SaveDataSet", "Save dataset", &TGUIForm::SaveDataSetExecute);
    AddFileAction(&file, "SaveVisibleDataSet", "Save  Visible DataSet",
                  &TGUIForm::SaveVisibleDataSetExecute);
    file.addSeparator();
    AddFileAction(&file, "LoadMethod", "Load method", &TGUIForm::LoadMethodExecute);
    AddFileAction(&file, "SaveMethod", "Save method", &TGUIForm::SaveMethodExecute);
    AddFileAction(&file, "Loadtestmethod", "Load Testmethod", &TGUIForm::LoadtestmethodExecute);
    file.addSeparator();
    AddFileAction(&file, "ExportasAscii", "Export data as ASCII", &TGUIForm::ExportasAsciiExecute);
    AddFileAction(&file, "ExportSetasAscii", "Export DataSet asAscii",
                  &TGUIForm::ExportSetasAsciiExecute);
    AddFileAction(&file, "ImportFromAscii", "Import data as ASCII",
                  &TGUIForm::ImportFromAsciiExecute);
    AddFileAction(&file, "ImportFromCSV", "Import CSV", &TGUIForm::ImportFromCSVExecute);
    // Shown by buttons of the scan list and the all-channel page.
    AddFileAction(nullptr, "DeleteScan", "Delete", &TGUIForm::DeleteScanExecute);
    AddFileAction(nullptr, "DeleteAll", "Delete all", &TGUIForm::DeleteAllExecute);
    AddFileAction(nullptr, "SaveAllChannels", "Save all channels",
                  &TGUIForm::SaveAllChannelsExecute);
    AddFileAction(nullptr, "LoadAllChannels", "Load all channels",
                  &TGUIForm::LoadAllChannelsExecute);
    AddFileAction(nullptr, "deleteallchannelsaction", "Clear all channels",
                  &TGUIForm::deleteallchannelsactionExecute);
}

// Registers the action in fileActions_ even without a menu, which is how commands shown only by
// buttons still get their enabled state from ApplyFileRules. The form is the action's parent and
// so deletes it.
QAction* TGUIForm::AddFileAction(QMenu* menu, const char* name, const char* caption,
                                 void (TGUIForm::*command)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    // The rules are applied again after the command returns, because loading, clearing or deleting
    // can change what may run next.
    connect(action, &QAction::triggered, this, [this, command] {
        (this->*command)();
        UpdateActions();
    });
    if (menu != nullptr) menu->addAction(action);
    fileActions_.push_back(action);
    return action;
}

// Each pair holds the action's object name first and the button's object name second. The actions
// must have been added already, as they are looked up here.
QWidget* TGUIForm::FileActionButtons(
    std::initializer_list<std::pair<const char*, const char*>> buttons, QWidget* parent) const {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [action, name] : buttons) {
        auto* button = new QToolButton(row);
        button->setObjectName(name);
        // As default action it gives the button its caption and enabled state, so ApplyFileRules
        // has to deal with the action alone.
        button->setDefaultAction(FileAction(action));
        layout->addWidget(button);
    }
    // The stretch takes up the spare width and keeps the buttons together at the left.
    layout->addStretch(1);
    return row;
}

// Returns nullptr for a name that was never added; callers here use the names registered in
// BuildFileMenu.
QAction* TGUIForm::FileAction(const char* name) const {
    for (QAction* action : fileActions_)
        if (action->objectName() == name) return action;
    return nullptr;
}

// Goes over every registered action, including the history commands added later by
// AddHistoryCommands, and sets its state from the rule its name maps to.
void TGUIForm::ApplyFileRules(const ActionRuleOutputs& rules) {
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
    // The loop has already treated this action as NotMeasuring. Its real state depends on the tool
    // window as well, so these lines must come after the loop to override it.
    QAction* testMethod = FileAction("Loadtestmethod");
    testMethod->setVisible(rules.loadTestMethodVisible);
    testMethod->setEnabled(ToolCommandEnabled(toolWindows_, ToolWindow::TestMethodChooser,
                                              rules.loadTestMethodVisible));
}

// An empty result means that nothing was chosen, and callers then stop without touching any data.
// The last folder moves only on a choice: picking data/a/x makes data/a the remembered folder,
// while a cancelled dialog leaves the earlier one in place.
std::vector<fs::path> TGUIForm::RunFileDialog(FileDialogKind kind, bool multiSelect) {
    FileDialogs::Request request;
    request.kind = kind;
    request.folder = DataDialogFolder(lastDataFolder_, ProgramDataHandlingOptions());
    request.multiSelect = multiSelect;
    std::vector<fs::path> chosen = fileDialogs_->Run(request);
    if (!chosen.empty()) lastDataFolder_ = chosen.front().parent_path();
    return chosen;
}

// Brings the pages in line with the active channel's results after a load. Peaks of the previous
// data are dropped before anything is drawn, the derived lines and peaks are then rebuilt, and
// zooming comes last so that it works on the finished set of lines.
void TGUIForm::ShowLoadedData() {
    containers_.peakdata.Clear();
    methodPage_->MethodLoaded();
    resultPage_->PrepareResultView();
    resultPage_->RefreshDerivedLines();
    ReloadAllPeaks();
    resultPage_->SetzoomExecute();
}

// Reads the position from the method stored with the current result, not from the method page,
// which may show another method by now. The exports use it to decide on the time column.
std::int32_t TGUIForm::CurrentGroup() {
    return method_set_values::ValueAt(activeChannel_->ResultList().GetCurrentResult().MethodSet,
                                      kMethodPosition);
}

// When CommitMethodEdit reports false the command ends before a dialog opens, so a load can't
// replace a method whose edit was not accepted. The other commands that load or save methods begin
// the same way.
void TGUIForm::LoadMethodExecute() {
    if (!CommitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenMethod);
    if (chosen.empty()) return;
    Guarded("load the method", [&] {
        // Order matters: a throw while reading skips the two calls below, so a file that failed to
        // load doesn't enter the history.
        methodPage_->Method().LoadMethodFile(chosen.front());
        methodPage_->MethodLoaded();
        methodPage_->AddToHistory(chosen.front().string());
    });
}

void TGUIForm::SaveMethodExecute() {
    if (!CommitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveMethod);
    if (chosen.empty()) return;
    Guarded("save the method", [&] {
        methodPage_->Method().SaveToFile(chosen.front());
        methodPage_->AddToHistory(chosen.front().string());
    });
}

// Opens the save dialog in the folder of the active channel's result list, with a file name
// proposed from the method's position and the present time. Unlike SaveMethodExecute it adds
// nothing to the method history.
void TGUIForm::SavemethodfileProjectExecute() {
    if (!CommitMethodEdit()) return;
    Guarded("save the method in the project", [&] {
        const fs::path folder = activeChannel_->ResultList().SaveFolder();
        const std::tm time = platform::BrokenDownTime(services_.clock.Now());
        FileDialogs::Request request;
        request.kind = FileDialogKind::SaveMethod;
        request.folder = folder;
        request.fileName = ProjectMethodFileName(
            method_set_values::ValueAt(methodPage_->Method(), kMethodPosition), time);
        // The project's folder is not the user's choice: the last folder stays.
        const std::vector<fs::path> chosen = fileDialogs_->Run(request);
        if (!chosen.empty()) methodPage_->Method().SaveToFile(chosen.front());
    });
}

void TGUIForm::LoadtestmethodExecute() {
    if (!CommitMethodEdit()) return;
    Guarded("load the stored method", [&] {
        toolWindows_.Open(ToolWindow::TestMethodChooser);
        methodPage_->MethodLoaded();
    });
}

void TGUIForm::LoadDataExecute() {
    if (!CommitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenData);
    if (chosen.empty()) return;
    ReadIntoResults(
        "load the data file", chosen,
        [&](TkxResultlist& results) { results.LoadDataFile(chosen.front()); }, false);
}

// Reads the files in the order the dialog returned them and adds them to the results already
// there. A file that throws ends the loop; those added before it stay in the list and are shown.
void TGUIForm::AddDataExecute() {
    if (!CommitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenData, true);
    if (chosen.empty()) return;
    ReadIntoResults(
        "add the data files", chosen,
        [&](TkxResultlist& results) {
            for (const fs::path& file : chosen) results.AddDataFile(file);
        },
        false);
}

void TGUIForm::SaveDataExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveData);
    if (chosen.empty()) return;
    Guarded("save the data file",
            [&] { activeChannel_->ResultList().SaveCurrentToFile(chosen.front()); });
}

void TGUIForm::LoadDataSetExecute() {
    if (!CommitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenDataSet);
    if (chosen.empty()) return;
    ReadIntoResults(
        "load the data set", chosen,
        [&](TkxResultlist& results) { results.LoadDataSet(chosen.front(), true); }, true);
}

// The view follows what the list holds after a read, also a failed one; only files that read
// enter the histories.
void TGUIForm::ReadIntoResults(const char* what, const std::vector<fs::path>& chosen,
                               const std::function<void(TkxResultlist&)>& read, bool everyResult) {
    TkxResultlist& results = activeChannel_->ResultList();
    bool loaded = false;
    // The flag is set only after the read has returned, so an exception leaves it false and the
    // second step can tell a failure from a success.
    Guarded(what, [&] {
        read(results);
        loaded = true;
    });
    // Guarded separately, so that the view is rebuilt even after a failed read and a problem in
    // drawing is reported under its own heading.
    Guarded("show the data", [&] {
        ShowLoadedData();
        if (!loaded) return;
        methodPage_->AddToHistory(chosen.front().string());
        // A data set enters every result it brought into the file history; a plain data file
        // enters only the current result's record.
        if (!everyResult) {
            fileLinks_->AddToHistory(results.GetCurrentResult().IndexRecord);
            return;
        }
        fileLinks_->AddResultsToHistory(results);
    });
}

void TGUIForm::SaveDataSetExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveDataSet);
    if (chosen.empty()) return;
    Guarded("save the data set", [&] { activeChannel_->ResultList().SaveDataSet(chosen.front()); });
}

void TGUIForm::SaveVisibleDataSetExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveDataSet);
    if (chosen.empty()) return;
    Guarded("save the shown scans", [&] {
        activeChannel_->ResultList().SaveCheckedAsDataSet(chosen.front(),
                                                          *resultPage_->ScanCheckListBox());
    });
}

void TGUIForm::SavedatasetprojectExecute() {
    Guarded("save the data set in the project", [&] { activeChannel_->ResultList().SaveSet(); });
}

// Writes the current result to a new project file by setting its save count to 0 for the duration
// of the save.
void TGUIForm::SavedatafileProjectExecute() {
    Guarded("save the data file in the project", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        TD_QRobject& record = results.GetCurrentResult().IndexRecord;
        // A count of 0 makes the save claim a new name in the project instead of rewriting
        // the result's file; a failed save leaves the count as it was.
        const auto saved = record.SaveCount;
        record.SaveCount = 0;
        try {
            results.SaveCurrent(true, false);
        } catch (...) {
            // Puts the count back before passing the exception on, so that Guarded still reports
            // it.
            record.SaveCount = saved;
            throw;
        }
    });
}

void TGUIForm::ExportasAsciiExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::Export);
    if (chosen.empty()) return;
    Guarded("export the data", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        // The column must be set before the export, because the setting is stored in the result
        // and not passed to the export call.
        SetTimeColumn(results.GetCurrentResult(), ExportsTimeColumn(CurrentGroup()));
        results.ExportCurrentAsText(chosen.front());
    });
}

// Exports each result of the active channel to its own file, numbered from 1 after the chosen
// name. The question about existing files is asked once, before any result is changed or written.
void TGUIForm::ExportSetasAsciiExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::Export);
    if (chosen.empty()) return;
    Guarded("export the data set", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        const fs::path& base = chosen.front();
        std::vector<std::string> taken;
        // With the name "run" and 3 results this looks for run_1, run_2 and run_3. If the last two
        // exist, the message reads "2 of the files exist already (run_2, ...)". The names built
        // here must stay the same as those ExportAllAsText writes, or the question covers the
        // wrong files.
        for (std::int32_t k = 1; k <= results.Count(); ++k) {
            const fs::path file = base.string() + "_" + platform::IntToStr(k);
            if (fs::exists(file)) taken.push_back(file.filename().string());
        }
        if (!taken.empty() &&
            !messages_.AskYesNo(platform::IntToStr(static_cast<std::int32_t>(taken.size())) +
                                " of the files exist already (" + taken.front() +
                                (taken.size() > 1 ? ", ..." : "") + "). Replace them?"))
            return;
        // Decided once from the current result's method and applied to all results, though each
        // one still computes its time step from its own method.
        const bool timeColumn = ExportsTimeColumn(CurrentGroup());
        for (std::int32_t k = 1; k <= results.Count(); ++k)
            SetTimeColumn(results.GetResult(k), timeColumn);
        results.ExportAllAsText(base);
    });
}

void TGUIForm::ImportFromAsciiExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::Import);
    if (chosen.empty()) return;
    Guarded("import the text file",
            [&] { activeChannel_->ResultList().ImportText(chosen.front()); });
    // Outside the guard, so point editing ends and the graph is redrawn after a failed import too.
    resultPage_->ResultGraph()->SetPointEditMode(false);
    resultPage_->ResultGraph()->Refresh();
}

void TGUIForm::ImportFromCSVExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::Import);
    if (chosen.empty()) return;
    Guarded("import the CSV file", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        // The import replaces the list's contents: it is emptied first and the file goes into
        // result 1. A failed import doesn't bring the earlier scans back.
        results.Clear();
        std::string badField;
        // The callback may be called many times for one file, so only the first message is kept.
        // It is copied into a string, as the view may not outlast the call.
        results.GetResult(1).ImportCSV(chosen.front(), kCsvTolerance,
                                       [&](std::string_view message) {
                                           if (badField.empty()) badField = message;
                                       });
        // Containers are notified before the warning appears, so the imported data is already
        // passed on while the message box waits.
        results.NotifyContainers();
        if (!badField.empty()) messages_.ShowMessage(platform::MessageKind::Warning, badField);
    });
    resultPage_->ResultGraph()->SetPointEditMode(false);
    resultPage_->ResultGraph()->Refresh();
}

// Writes one data set per channel, counting from 1, with names derived from the single chosen name
// and the channel number. An exception ends the loop, so later channels are then not written.
void TGUIForm::SaveAllChannelsExecute() {
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::SaveDataSet);
    if (chosen.empty()) return;
    Guarded("save the channels", [&] {
        for (std::int32_t n = 1; n <= channels_->Count(); ++n)
            channels_->GetChannel(n).ResultList().SaveDataSet(
                ChannelDataSetName(chosen.front(), n));
    });
}

void TGUIForm::LoadAllChannelsExecute() {
    if (!CommitMethodEdit()) return;
    const std::vector<fs::path> chosen = RunFileDialog(FileDialogKind::OpenDataSet);
    if (chosen.empty()) return;
    // The loader holds references and callbacks into the form and lives only for this call. Its
    // callback dereferences activeChannel_ each time, which lets it follow the channel selection
    // during the load.
    AllChannelsLoader loader(
        *channels_, *channelTabs_->Rules(), [this]() -> Ttorvane0& { return *activeChannel_; },
        *methodPage_, [this] { ShowLoadedData(); });
    Guarded("load the channels", [&] { ::LoadAllChannels(chosen.front(), loader); });
}

// Peaks and graph are refreshed even if clearing failed, since some channels may be empty by then.
void TGUIForm::deleteallchannelsactionExecute() {
    Guarded("clear the channels", [&] { channels_->ClearAllResults(); });
    ReloadAllPeaks();
    resultPage_->ResultGraph()->Refresh();
}

void TGUIForm::DeleteScanExecute() {
    const std::int32_t item = resultPage_->ScanCheckListBox()->currentRow();
    // Both tests are needed: a Qt list can have a current row without a selected item, and then
    // nothing should be deleted.
    if (item < 0 || resultPage_->ScanCheckListBox()->selectedItems().isEmpty()) return;
    Guarded("delete the scan", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        // List rows count from 0 and results from 1, so row 2 deletes result 3. The scan list is
        // rebuilt afterwards to keep the two in step.
        results.DeleteResult(item + 1);
        results.RefreshScanList();
    });
    ReloadAllPeaks();
    resultPage_->ResultGraph()->Refresh();
}

void TGUIForm::DeleteAllExecute() {
    Guarded("delete the scans", [&] { activeChannel_->ResultList().Clear(); });
    ReloadAllPeaks();
    resultPage_->ResultGraph()->Refresh();
}

void TGUIForm::AddHistoryCommands() {
    QMenu& menu = filePanel_->FilePopupMenu();
    // Taken before anything is inserted, so both scan commands land ahead of the menu's earlier
    // entries and in this order. For an empty menu it is null, and insertAction then appends.
    QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().front();
    menu.insertAction(first, AddFileAction(nullptr, "HistLoadScans", "Load Scans",
                                           &TGUIForm::HistLoadScansExecute));
    menu.insertAction(
        first, AddFileAction(nullptr, "HistAddScans", "Add Scans", &TGUIForm::HistAddScansExecute));
    // These three change or delete files through a history record, so the panel is told to treat
    // them as belonging to the history alone. HistLoadScans and HistAddScans also work on the
    // other list it can show.
    std::vector<QAction*> historyOnly;
    for (const auto& [name, caption, command] :
         {std::tuple{"HistMoveFiles", "Move to active project", &TGUIForm::HistMoveFilesExecute},
          std::tuple{"HistFilesToTemp", "Move to tempfiles", &TGUIForm::HistFilesToTempExecute},
          std::tuple{"HistDeletePermanent", "Delete permanently",
                     &TGUIForm::HistDeletePermanentExecute}}) {
        QAction* action = AddFileAction(&menu, name, caption, command);
        historyOnly.push_back(action);
    }
    filePanel_->SetHistoryOnlyActions(historyOnly);
}

// Works on whichever list the panel shows and leaves out records whose file is gone, so the result
// can be shorter than the selection or empty.
std::vector<fs::path> TGUIForm::SelectedHistoryFiles() const {
    std::vector<fs::path> files;
    const TD_QRlist& list = filePanel_->ShownList();
    for (std::int32_t number : filePanel_->SelectedRecords()) {
        const fs::path file = list.Record(number).Path;
        if (fs::exists(file)) files.push_back(file);
    }
    return files;
}

// Considers only the first selected record, and gives nullptr if nothing is selected, the history
// is not shown or the file no longer exists. The pointer leads into the history list itself, so
// callers change the entry directly and must not use it after removing the record.
TD_QRobject* TGUIForm::SelectedHistoryRecord() {
    const std::vector<std::int32_t> selected = filePanel_->SelectedRecords();
    if (selected.empty() || !filePanel_->HistoryShown()) return nullptr;
    TD_QRobject& record = fileLinks_->HistoryList().Record(selected.front());
    return fs::exists(record.Path) ? &record : nullptr;
}

void TGUIForm::HistLoadScansExecute() {
    const std::vector<fs::path> files = SelectedHistoryFiles();
    // Only the first file is opened, as a data file or a data set, and replaces what is loaded;
    // the rest are added to it. With three files selected that means one open and two adds.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            AddDataFile(files[i]);
        else if (OpensAsDataFile(files[i].string()))
            OpenDataFile(files[i]);
        else
            OpenDataSet(files[i]);
    }
}

void TGUIForm::HistAddScansExecute() {
    for (const fs::path& file : SelectedHistoryFiles()) AddDataFile(file);
}

void TGUIForm::HistMoveFilesExecute() {
    TD_QRobject* chosen = SelectedHistoryRecord();
    if (chosen == nullptr) return;
    TD_QRobject& record = *chosen;
    try {
        // The path is assigned only once the move has returned, so after a failure the record
        // still names the old place.
        record.Path =
            MoveToProject(record.Path, ProgramDataHandlingOptions().ProjectFolder()).string();
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error,
                              std::string("unable to move file: ") + error.what());
    }
    filePanel_->RefreshFileList();
}

void TGUIForm::HistFilesToTempExecute() {
    TD_QRobject* chosen = SelectedHistoryRecord();
    if (chosen == nullptr) return;
    TD_QRobject& record = *chosen;
    Guarded("move the file to the temporary files", [&] {
        const TempMoveResult moved =
            MoveToTempFolder(record.Path, ProgramDataHandlingOptions().TempFolder());
        // Stored before the date warning, because the file has already moved even if its date
        // could not be dealt with.
        record.Path = moved.file.string();
        if (!moved.dateProblem.empty())
            messages_.ShowMessage(platform::MessageKind::Warning, moved.dateProblem);
    });
    filePanel_->RefreshFileList();
}

void TGUIForm::HistDeletePermanentExecute() {
    TD_QRobject* chosen = SelectedHistoryRecord();
    if (chosen == nullptr) return;
    TD_QRobject& record = *chosen;
    // A copy of the path, needed for the deletion and its error message independently of the
    // record.
    const fs::path file = record.Path;
    if (!messages_.AskYesNo("Delete '" + file.string() + "' for good? It cannot be undone."))
        return;
    Guarded("delete the file", [&] {
        std::error_code error;
        // fs::remove returns false without an error when the file was already gone, so both
        // outcomes are tested. The throw skips RemoveRecord, and the entry stays in the history
        // unless the file was really deleted.
        if (!fs::remove(file, error) || error)
            throw platform::FileError("delete", file, platform::ErrorReason(error));
        fileLinks_->HistoryList().RemoveRecord(record);
    });
    filePanel_->RefreshFileList();
}
