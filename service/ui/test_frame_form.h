#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "service/test_frame.h"
#include "service/test_window_port.h"

class IServiceHost;
class ITestRecord;
class QAction;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TKedit;
class Tmethodparameter;
class Tmethodparameters;
class Tmulticolparametergrid;
class Ttorvane0;

// The frame the production and verification windows share: a tool bar of twelve groups, the
// limit grid of the shown group, the stored scans, the report page, Execute, Execute all and
// Abort, the stabilisation time, and the File and Tools menus. A window of this kind works on
// the active channel of the host and on a test record it does not own; both outlive it. The
// rules live in service/test_frame; this is the window over them. GUI thread only.
class TTestFrameForm : public QDialog, public ITestWindow {
    Q_OBJECT

public:
    // What the two windows set differently.
    struct Setup {
        QString title;
        std::array<QString, kTestGroupCount> captions;
        QString stabTimeCaption;
        QString fileFilter;
        bool verification = false;
    };

    ~TTestFrameForm() override;

    std::int32_t CurrentGroup() const { return currentGroup_; }
    bool Busy() const { return busy_; }
    bool Aborted() const override { return abort_; }
    std::int32_t MarkedRow() const { return markedRow_; }
    const TestModel& Model() const { return model_; }

    // Stores a measured value into the item of that name in the group set, hidden or not,
    // shows it in the grid when the item has a row there, marks the row and names the value
    // in the status bar; then lets pending events through once.
    void SetItemValue(Tmethodparameters& groupSet, std::string_view name, double value) override;
    // Keeps the active channel's current result as the stored scan of that name.
    void StoreScan(const std::string& name) override;
    // The value column of every row written again from the shown set.
    void RefreshValueColumn() override;
    // Whether the shown item passes, for the red value cells.
    bool RowFails(std::int32_t row);
    // Keeps the record in the program folder's backup folder at the first call of a run and
    // names the file in the status bar, then again when the run ends.
    void KeepRecordBeforeCalibration() override;

    // The file Load reads; empty when the user cancelled. A file dialog unless a test sets it.
    std::function<std::filesystem::path()> ChooseLoadFile;

    // Parts a test drives as the user would.
    QToolButton* GroupButton(std::int32_t group) const { return groupButtons_[group - 1]; }
    QPushButton* ExecuteButton() const { return executeButton_; }
    QPushButton* ExecuteAllButton() const { return executeAllButton_; }
    QPushButton* AbortButton() const { return abortButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QPushButton* StabTimeButton() const { return stabTimeButton_; }
    QPushButton* CreateReportButton() const { return createReportButton_; }
    TKedit* StabTimeEdit() const { return stabTimeEdit_; }
    Tmulticolparametergrid* Grid() const { return grid_; }
    QListWidget* ScanList() const { return scanList_; }
    QPlainTextEdit* ReportMemo() const { return memo_; }
    QTabWidget* Pages() const { return pages_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    QAction* SaveAction() const { return saveAction_; }
    QAction* LoadAction() const { return loadAction_; }
    QAction* DisconnectLoadsAction() const { return disconnectAction_; }
    QAction* SettingsToDefaultAction() const { return defaultsAction_; }
    QMenu* ToolsMenu() const { return toolsMenu_; }

    // Grid click on a row (1-based): the limits in the status bar and, when idle, the stored
    // scan of the item's name in the main window.
    void ClickRow(std::int32_t row);

    // Every way of closing (Close, the title bar, Esc) ends here. While a group runs the run is
    // aborted and the window closes when it has stopped, so that nothing it reports comes after
    // the window has gone. A started record is saved first; when that fails the user is asked
    // whether to close without it while the window is still there.
    void done(int result) override;

protected:
    TTestFrameForm(IServiceHost& host, ITestRecord& record, const Setup& setup, QWidget* parent);

    // Called once by the window that derives from the frame, after its own adjustments.
    void FinishOpening();

    // The procedure Execute runs for the shown group; nothing when none belongs to it.
    virtual void ExecuteGroup(std::int32_t group) = 0;
    // Execute all: the groups in turn, stopping after the one that ran when Abort was pressed.
    virtual void ExecuteAllGroups() = 0;
    // The report lines of "Create report".
    virtual std::vector<std::string> ReportLines() = 0;
    // The stabilisation time shown at opening and stored by its button.
    virtual std::uint16_t StabTime() const = 0;
    virtual void SetStabTime(std::uint16_t ms) = 0;
    // "Disconnect all loads".
    virtual void DisconnectLoads();

    void ShowGroup(std::int32_t group);
    void SelectGroup(std::int32_t group);
    // During Execute all: the group becomes the current and shown one on the "Tables" page.
    void SelectGroupWhileBusy(std::int32_t group);
    // A pass of the event loop, through the host's clock.
    void ProcessMessages();
    // Runs work with the frame's state restored and the error reported when it throws.
    void Guarded(const std::function<void()>& work);
    void SetToolBarEnabled(bool on);
    // A note the status bar shows when the run ends, after the notes before it.
    void AddRunNote(const QString& note);

    IServiceHost& host_;
    ITestRecord& record_;
    Ttorvane0& channel_;
    TestModel model_;
    Tmethodparameters* shownSet_ = nullptr;  // a group set of the record; not owned

private:
    void Build(const Setup& setup);
    void Execute();
    void ExecuteAll();
    void Abort();
    void ApplyStabTime();
    void CreateReport();
    void CopyReport();
    void Save();
    void Load();
    void SettingsToDefault();
    void ScanClicked();
    void FillScanList();
    void ShowStoredScan(const std::string& name);
    void BeginRun();
    void EndRun();
    // False when the results could not be saved and the user keeps the window open.
    bool KeepResultsBeforeClosing();

    std::int32_t currentGroup_ = 1;
    std::int32_t itemCount_ = 0;
    std::int32_t markedRow_ = -1;
    bool busy_ = false;
    bool abort_ = false;
    // Close was asked for during a run: the window closes when the run has ended.
    bool closeAfterRun_ = false;
    // Closing dealt with the record: saved, or given up by the user.
    bool resultsKept_ = false;
    bool verification_ = false;
    // The backup kept in this run; empty before the first calibration step.
    std::filesystem::path runBackup_;
    QStringList runNotes_;

    // Owned by the window through Qt's parent chain.
    std::array<QToolButton*, kTestGroupCount> groupButtons_{};
    QPushButton* executeButton_ = nullptr;
    QPushButton* executeAllButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* stabTimeButton_ = nullptr;
    QPushButton* createReportButton_ = nullptr;
    QPushButton* copyReportButton_ = nullptr;
    TKedit* stabTimeEdit_ = nullptr;
    Tmulticolparametergrid* grid_ = nullptr;
    QListWidget* scanList_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* loadAction_ = nullptr;
    QAction* disconnectAction_ = nullptr;
    QAction* defaultsAction_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QWidget* toolBar_ = nullptr;
    QString fileFilter_;
};
