#pragma once

#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/batch_run.h"

class QDialog;
class QGroupBox;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QString;
class QToolButton;
class QWidget;
class Tbatchset;
class Tmethodparameters;
class Tmulticolparametergrid;
namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// What the batch page is given by the main window. The references outlive the page.
struct BatchManagerServices {
    // The active channel as a run sees it; owned by the page.
    std::unique_ptr<IBatchChannel> channel;
    platform::IClock& clock;
    platform::IMessageSink& messages;
    // "Method folder" starts as its "BatchFiles".
    std::filesystem::path programFolder;
    // Where the batch file dialogs open: the data library's current project.
    std::function<std::filesystem::path()> fileFolder;
    // Shows a modal dialog and returns once it closed (tests answer it here).
    std::function<void(QDialog& dialog)> runModal;
    // The active channel's configurator: its three handlers into a line's method, and its
    // group hook, which moves the technique list to a method's group.
    std::function<void(Tmethodparameters& method)> attachHandlers;
    std::function<void(std::uint8_t group)> methodGroupChanged;
    // The access-level box offers "Service" when level is 2, then shows level (0..2).
    std::function<void(std::int32_t level)> showAccessLevel;
    // Stores level in a method's "Dconfig" and configures the method for it.
    std::function<void(std::int32_t level, Tmethodparameters& method)> setAccessLevel;
    // The "BatchMode" tool button; a run disables it.
    std::function<void(bool enabled)> setBatchModeEnabled;
};

// The batch page: the editor of the program's batch (lines grid, property grid, method
// folder, batch files) and the runner's progress and aborts. It builds its controls on the
// page it is given, which Qt owns, and owns the batch set and, while a batch runs, the run.
// Errors are shown through the message sink. Owned by the main window. GUI thread only.
class TBatchmanager : public IBatchProgress {
public:
    static constexpr char kProgressCaption[] = "Batch progress";

    TBatchmanager(QWidget& page, BatchManagerServices services);
    ~TBatchmanager() override;
    TBatchmanager(const TBatchmanager&) = delete;
    TBatchmanager& operator=(const TBatchmanager&) = delete;

    Tbatchset& Batch() { return *batch_; }
    std::int32_t CurrentLine() const { return currentLine_; }
    bool Running() const { return running_; }

    // Line n (1-based) becomes current and its properties (a "DefineMethod" line's: its
    // method) show in the property grid; nothing for a number outside the batch.
    void SelectLine(std::int32_t n);
    void RefreshLine();
    void UpdateAllSummaries();
    void AddLine();
    void InsertLine();
    // Nothing on a batch of one line or without a current line.
    void DeleteLine();
    // The dialogs of the batch files; a file that does not read, or holds too many lines,
    // leaves the batch as it was.
    void LoadBatchDialog();
    void SaveBatchDialog();
    void LoadBatchFile(const std::filesystem::path& path);
    void SaveBatchFile(const std::filesystem::path& path);
    void TakeMethodFolder();
    // A folder chooser starting at the field's text; the choice replaces it.
    void ChooseFolder(QLineEdit& field, const char* title);
    void ShowMethodFolder();
    // "Test": the validation's messages, or when there are none the verdict that the batch
    // can run; true then.
    bool TestBatch();
    // "Start": validates, then runs the batch with the page switched to its progress.
    void StartClick();
    void AbortLine();
    void AbortBatch();
    // The file button of a "LoadMethod" line: a ".kmf" chosen in a dialog becomes its
    // "Methodfile" (the name without folder and extension).
    void ChooseMethodFile();
    void ChooseMethodFile(const std::filesystem::path& chosen);
    // "Get Active" / "Set Active" of a "DefineMethod" line.
    void GetActiveMethod();
    void SetActiveMethod();
    // The program's access level changed: a shown line method takes it too.
    void ApplyLevel(std::int32_t level);

    // IBatchProgress.
    void ClearMemo() override;
    void AddMemo(std::string_view line) override;
    void MarkLine(std::int32_t n) override;

    // The controls, owned by the page.
    Tmulticolparametergrid* LinesGrid() const { return linesGrid_; }
    Tmulticolparametergrid* PropertyGrid() const { return propertyGrid_; }
    QGroupBox* PropertyBox() const { return propGroupBox_; }
    QPlainTextEdit* Memo() const { return batchMemo_; }
    QWidget* FileBar() const { return batchfilebar_; }
    QWidget* FolderPanel() const { return batchfolderPanel_; }
    QLineEdit* FileNameEdit() const { return batchfilenameEdit_; }
    QLineEdit* MethodFolderEdit() const { return methodfolderEdit_; }
    QPushButton* FileButton() const { return filebutton_; }
    QPushButton* StartButton() const { return startbutton_; }
    QPushButton* AbortLineButton() const { return abortlineButton_; }
    QPushButton* AbortBatchButton() const { return abortbatchbutton_; }
    QPushButton* AddLineButton() const { return addlineButton_; }
    QPushButton* DeleteLineButton() const { return deletelineButton_; }
    QPushButton* InsertLineButton() const { return insertlineButton_; }
    QPushButton* TestButton() const { return testbatchButton_; }
    QToolButton* LoadBatchButton() const { return loadBatchToolButton_; }
    QToolButton* SaveBatchButton() const { return saveBatchToolButton_; }

private:
    void BuildPage(QWidget& page);
    void BindBatch();
    void ApplyKindControls(std::int32_t kind);
    void SetRunning(bool running);
    // The method folder taken and the validation's messages shown; true when there were none.
    bool CheckBatch();
    void RunBatch();
    void ShowError(const std::string& text);
    // The chosen file; empty when cancelled.
    std::filesystem::path FileDialog(bool save, const QString& folder, const char* filter,
                                     const char* suffix);
    std::filesystem::path BatchFileDialog(bool save);
    std::filesystem::path MethodFileDialog(bool save);
    Tmethodparameters* CurrentLineMethod();

    BatchManagerServices services_;
    std::unique_ptr<Tbatchset> batch_;
    std::unique_ptr<TbatchRun> run_;
    std::int32_t currentLine_ = -1;
    bool running_ = false;

    QPointer<QWidget> page_;
    Tmulticolparametergrid* linesGrid_ = nullptr;
    Tmulticolparametergrid* propertyGrid_ = nullptr;
    QWidget* batchlinesPanel_ = nullptr;
    QGroupBox* propGroupBox_ = nullptr;
    QWidget* batchfilebar_ = nullptr;
    QWidget* batchfolderPanel_ = nullptr;
    QWidget* editButtons_ = nullptr;
    QLineEdit* batchfilenameEdit_ = nullptr;
    QLineEdit* methodfolderEdit_ = nullptr;
    QLineEdit* datafolderEdit_ = nullptr;
    QPlainTextEdit* batchMemo_ = nullptr;
    QPushButton* filebutton_ = nullptr;
    QPushButton* startbutton_ = nullptr;
    QPushButton* abortlineButton_ = nullptr;
    QPushButton* abortbatchbutton_ = nullptr;
    QPushButton* addlineButton_ = nullptr;
    QPushButton* deletelineButton_ = nullptr;
    QPushButton* insertlineButton_ = nullptr;
    QPushButton* testbatchButton_ = nullptr;
    QToolButton* loadBatchToolButton_ = nullptr;
    QToolButton* saveBatchToolButton_ = nullptr;
    // The context of every connection, so that none outlives the manager (the page does).
    std::unique_ptr<QObject> context_;
};
