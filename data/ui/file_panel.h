#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class DataHandlingOptions;
class IFilePanelLinks;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TD_QRlist;
class TD_QRobject;

namespace platform {
class IMessageSink;
}

// The main window's file panel: the file history or the bookmarks as a list of index records
// (newest first), from which files are reopened, copied and bookmarked; the project box; and
// below them the scan panel, which shows and edits the current scan's description and
// bookmark. The controls carry the names they are known by (objectName). The main window
// places the panel, owns the links, options and message sink (which outlive it) and calls
// AddToHistory, ShowScanInfo and ShowProject when its files and scans change. Problems are
// told through the message sink. GUI thread only.
// Whether a listed file is there; a folder out of reach (a share gone, a link loop) reads as
// a file that is not.
bool PanelFileExists(const std::string& path);

class FilePanel : public QWidget {
    Q_OBJECT

public:
    FilePanel(IFilePanelLinks& links, DataHandlingOptions& options,
              platform::IMessageSink& messages, QWidget* parent = nullptr);
    ~FilePanel() override;

    // Refills the list from the shown list: the list part's height follows the row count, the
    // "File" column the list's width, and the first row is selected. An empty list only
    // empties the view.
    void RefreshFileList();
    // A copy of record goes to the top of the history (older ones with its identifier
    // dropped), which is then shown.
    void AddToHistory(TD_QRobject& record);
    // The history ("Files" down) or the bookmarks ("Bmrks").
    bool HistoryShown() const;
    TD_QRlist& ShownList() const;
    // Numbers (1-based) in the shown list of the selected rows, top row first.
    std::vector<std::int32_t> SelectedRecords() const;
    // The main window's own history commands for the pop-up menu; the panel shows them only
    // while the history is shown. They must outlive the panel or be removed first.
    void SetHistoryOnlyActions(std::vector<QAction*> actions);
    QMenu& FilePopupMenu() const { return *popupMenu_; }

    // Double click: opens the first selected row's file unless the active channel measures
    // or the file is gone; a path ending in "kdf" as a data file, any other as a data set
    // whose last scan is then made current.
    void OpenSelectedFile();
    // "Copy Files".
    void CopySelectedFiles();
    // "Add to Bookmarks" (history rows) and "Remove Bookmark" (bookmark rows).
    void AddSelectedToBookmarks();
    void RemoveSelectedBookmarks();

    // Refills the project box from the data library's folders (its drop-down).
    void FillProjectList();
    // Writes the current project into the project box and leaves the box, as at start.
    void ShowProject();

    // The scan panel from the active channel's current scan; "Apply" takes it back.
    void ShowScanInfo();
    void ApplyScanInfo();

private:
    QWidget* BuildFileview();
    QWidget* BuildScanPanel();
    void ListChoiceClicked();
    void ProjectTextChanged(const QString& text);
    void LeaveProjectBox();
    void ColourProjectText(bool byProject);
    void ShowPopupMenu(const QPoint& position);

    IFilePanelLinks& links_;                    // not owned
    DataHandlingOptions& options_;              // not owned
    platform::IMessageSink& messages_;          // not owned
    std::vector<QAction*> historyOnlyActions_;  // owned by the main window

    // Owned by the panel through Qt's parent chain.
    QWidget* fileviewPanel_ = nullptr;
    QToolButton* histSpeedButton_ = nullptr;
    QToolButton* bookmarkSpeedButton_ = nullptr;
    QButtonGroup* listChoice_ = nullptr;
    QComboBox* projectnameComboBox_ = nullptr;
    QTreeWidget* fileListView_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QAction* copyFilesAction_ = nullptr;
    QAction* addToBookmarksAction_ = nullptr;
    QAction* removeBookmarkAction_ = nullptr;
    QLabel* defscanLabel_ = nullptr;
    QLineEdit* defscanEdit_ = nullptr;
    QCheckBox* bookmarkscanCheckBox_ = nullptr;
    QPushButton* scaninfoapplyButton_ = nullptr;
};
