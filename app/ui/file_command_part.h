#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FileDialogs;
class FileLinks;
class FilePanel;
class MainWindowContainers;
class MethodPage;
class MultiChannel;
class QAction;
class QDialog;
class QMainWindow;
class QMenu;
class QWidget;
class ResultPage;
class TD_QRobject;
class Tchannels;
class TkxResultlist;
class ToolWindowOpeners;
class Ttorvane0;
enum class FileDialogKind;
struct ActionRuleOutputs;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// What the file commands work with from the start; all outlive the part.
struct FileCommandServices {
    // The parent of the actions and dialogs.
    QMainWindow& window;
    platform::IMessageSink& messages;
    platform::IClock& clock;
    ToolWindowOpeners& toolWindows;
    // The file history and bookmarks.
    FileLinks& links;
    MainWindowContainers& containers;
    // The active channel; never null once the part is attached.
    std::function<Ttorvane0*()> activeChannel;
    // Shows a modal dialog and returns once it closed.
    std::function<void(QDialog& dialog)> showModal;
    // Runs a handler, telling the user what it threw.
    std::function<void(const char* doing, const std::function<void()>& handler)> guarded;
    // Takes over a value still being typed into the method grid; false when it was refused.
    std::function<bool()> commitMethodEdit;
    // The peak markers of every result from the peaks each stored.
    std::function<void()> reloadAllPeaks;
    // Applies the enable rules of the commands now.
    std::function<void()> updateActions;
    // The data page, when shown, lists the active channel's results anew.
    std::function<void()> refreshDataSheet;
};

// What the file commands work on once the window's pages and channels exist; everything
// outlives the attachment.
struct FileCommandTargets {
    Tchannels& channels;
    MethodPage& method;
    ResultPage& result;
    FilePanel& filePanel;
    // The channel tabs' rules; none before the tiles exist.
    std::function<MultiChannel*()> multi;
};

// The main window's file commands: the File menu's method files, data files and sets, text
// exports and imports, the data explorer, the scan list's and the all-channel page's buttons
// and the file history's pop-up commands, with their enable rules. Their dialogs open in the
// folder of the file chosen last, at first in the current project's; a cancelled dialog
// changes nothing. Errors go to the message sink, and what was loaded before an error stays
// shown. Made by the main window with its menus; the commands run between Attach and Detach.
// The actions are the window's children. GUI thread only.
class FileCommandPart {
public:
    // The File menu's commands go at the end of fileMenu.
    FileCommandPart(FileCommandServices services, QMenu& fileMenu);
    ~FileCommandPart();

    void Attach(const FileCommandTargets& targets) { targets_.emplace(targets); }
    // Before the file panel or the channels go.
    void Detach() { targets_.reset(); }

    // The file action of that object name (as "LoadData"); null for an unknown name.
    QAction* FileAction(const char* name) const;
    // A row of buttons for file actions: pairs of the action's and the button's object name.
    QWidget* FileActionButtons(std::initializer_list<std::pair<const char*, const char*>> buttons,
                               QWidget* parent) const;
    // The history commands on the file panel's pop-up menu.
    void AddHistoryCommands(FilePanel& panel);
    void ApplyRules(const ActionRuleOutputs& rules);
    // The folder a data dialog opens in, and the folder of a file chosen elsewhere.
    std::filesystem::path DialogFolder() const;
    void FolderChosen(const std::filesystem::path& folder) { lastDataFolder_ = folder; }

    // Open-by-name: the file's results replace the active channel's, its method becomes the
    // channel's, and it enters the history.
    void OpenDataFile(const std::filesystem::path& fileName);
    void OpenDataSet(const std::filesystem::path& fileName);
    // Appends the results of a data file or data set (by its name's "kdf" ending) to the
    // active channel's; the current result enters the history.
    void AddDataFile(const std::filesystem::path& fileName);
    // File > "Data Explorer" (not while the active channel measures): the history's new
    // records go into the project's index, then the explorer shows; "Load File" opens the
    // chosen files that still exist (the first replacing the results, the others appended),
    // "Add File" appends them all.
    void DatamanagerOpenExecute();
    // "Load Testmethod": the stored-method chooser.
    void LoadtestmethodExecute();

private:
    QAction* AddFileAction(QMenu* menu, const char* name, const char* caption,
                           void (FileCommandPart::*command)());
    Ttorvane0& ActiveChannel() const { return *services_.activeChannel(); }
    // A file command's dialog, opened in the last folder; a choice makes its folder the
    // last one. A dialog that opens files into results chooses nothing when the active
    // channel started measuring while it was open (a remote client can start a run meanwhile).
    std::vector<std::filesystem::path> RunFileDialog(FileDialogKind kind, bool multiSelect = false);
    // False, after a message, when a channel whose results would be replaced now measures:
    // the active one, or any with allChannels.
    bool NoRunStartedMeanwhile(bool allChannels = false);
    // After results were loaded into the active channel: peaks cleared, method page, result
    // graph, charge lines, then the graph back in zoom mode.
    void ShowLoadedData();
    // Runs a read of data files into the active channel's list, then shows the list and
    // enters the files that read into the histories (each result's record when everyResult).
    void ReadIntoResults(const char* what, const std::vector<std::filesystem::path>& chosen,
                         const std::function<void(TkxResultlist&)>& read, bool everyResult);
    // Group and technique of the active channel's current result.
    std::int32_t CurrentGroup();
    // The existing files of the file panel's selected rows, top row first.
    std::vector<std::filesystem::path> SelectedHistoryFiles() const;
    // The first selected history record when its file is there and no run writes it (that
    // is told); none while the bookmarks show.
    TD_QRobject* SelectedHistoryRecord();

    // Method files: "Load method", "Save method", "Save method in project" (named by group and
    // time, in the project's folder).
    void LoadMethodExecute();
    void SaveMethodExecute();
    void SavemethodfileProjectExecute();
    // Data: "Load data", "Add data" (several files), "Save data", "Load dataset",
    // "Save dataset", "Save  Visible DataSet" (the checked scans), "Save dataset in project",
    // "SavedatafileProject" (the current result as a new data file of the current project).
    void LoadDataExecute();
    void AddDataExecute();
    void SaveDataExecute();
    void LoadDataSetExecute();
    void SaveDataSetExecute();
    void SaveVisibleDataSetExecute();
    void SavedatasetprojectExecute();
    void SavedatafileProjectExecute();
    // Text: "Export data as ASCII", "Export DataSet asAscii" (one file per scan, asked once
    // before numbered files are replaced), "Import data as ASCII", "Import CSV". Sweeps are
    // exported with a time column.
    void ExportasAsciiExecute();
    void ExportSetasAsciiExecute();
    void ImportFromAsciiExecute();
    void ImportFromCSVExecute();
    // All channels: one data set per channel ("run_ch1.kds" ..), loaded back into channels
    // 16 down to 1 (the count growing), and every channel's results cleared.
    void SaveAllChannelsExecute();
    void LoadAllChannelsExecute();
    void deleteallchannelsactionExecute();
    // The scan list's "Delete" (the selected scan; nothing without one) and "Delete all".
    void DeleteScanExecute();
    void DeleteAllExecute();
    // The file history's pop-up commands on its selected rows: "Load Scans" (the first file
    // replacing the results, the others appended), "Add Scans"; and on the first selected
    // history file: "Move to active project" (never replacing a file there), "Move to
    // tempfiles" and "Delete permanently" (asked first). Files that are gone are skipped.
    void HistLoadScansExecute();
    void HistAddScansExecute();
    void HistMoveFilesExecute();
    void HistFilesToTempExecute();
    void HistDeletePermanentExecute();

    FileCommandServices services_;
    std::optional<FileCommandTargets> targets_;
    std::unique_ptr<FileDialogs> fileDialogs_;
    std::vector<QAction*> fileActions_;  // owned by the window
    // The folder of the file chosen last in a file dialog; empty until one was.
    std::filesystem::path lastDataFolder_;
};
