#pragma once

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/explorer_rows.h"
#include "data/kxresultfiles_reflist.h"

class DataHandlingOptions;
class DataLibraryState;
class IMainWindowLinks;
class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class Tmainmethodparameters;
class Tmulticolparametergrid;
class TZtdata;
class TZtGraph;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// ExplorerResult of "Load File" and "Add File".
inline constexpr std::int32_t kExplorerLoad = 1;
inline constexpr std::int32_t kExplorerAdd = 2;

// The modal "Data Explorer": a tree of the data libraries and their projects (and the
// bookmarks), the index list of the folder chosen, a preview of the selected file's curves and
// method, and commands to bookmark, copy and delete files. Every folder shown has its
// "files.idx" brought up to date. The user leaves with "Load File" (result 1), "Add File" (2)
// or "Cancel" (-1); the caller then opens SelectedFiles().
//
// The caller owns the window, the links, the settings and the clock, which must outlive it.
// The list shows Files(); each row carries the 1-based number of its record. GUI thread only.
class TDatamanagerfrm : public QDialog {
    Q_OBJECT

public:
    // clock pumps the pending events once while a folder is indexed, so that the caption shows.
    TDatamanagerfrm(IMainWindowLinks& links, DataHandlingOptions& options,
                    DataLibraryState& libraryState, platform::IClock& clock,
                    QWidget* parent = nullptr);
    ~TDatamanagerfrm() override;

    // The clipboard and the temporary-folder move, set to the data folder's own at creation;
    // the main window or a test may replace them, and an emptied one leaves its command doing
    // nothing.
    // Puts the files on the clipboard as a file list (file URLs for file managers).
    std::function<void(const std::vector<std::string>& paths)> CopyFilesToClipboard;
    // Moves a data file (and its ".csv" copy) into the temporary folder; throws an exception
    // with the message to show when the file cannot be moved, which then stays where it is.
    // By default into the options' temporary folder, never replacing a file there.
    std::function<void(const std::filesystem::path& file)> MoveToTemporaryFolder;
    // Where problems go; none: message boxes.
    platform::IMessageSink* Messages = nullptr;

    // -1 none or cancelled, kExplorerLoad, kExplorerAdd.
    std::int32_t ExplorerResult() const { return explorerResult_; }
    // The files of the selected rows in list order, the ones that no longer exist apart.
    ExplorerSelection SelectedFiles() const;

    TD_QRlist& Files() { return files_; }
    // The folder whose index is shown; none in the bookmark view.
    const std::optional<std::filesystem::path>& ShownFolder() const { return shownFolder_; }
    const ExplorerSort& Sort() const { return sort_; }
    Tmainmethodparameters& PreviewMethod() { return *previewMethod_; }
    TZtdata& Ztdata1() { return *ztdata1_; }

    QTreeWidget* TreeView1() const { return treeView1_; }
    QTreeWidget* fileListView() const { return fileListView_; }
    TZtGraph* ZtGraph1() const { return ztGraph1_; }
    Tmulticolparametergrid* PreviewGrid() const { return previewGrid_; }
    QWidget* previewpanel() const { return previewpanel_; }
    QMenu* FileexplorePopupMenu() const { return popupMenu_; }

    // Rebuilds the tree: "Bookmarks", then the folders under the data root.
    void initTree();
    // Indexes folder and shows its records.
    void IndexFolder(const std::filesystem::path& folder);
    void FillFileList();
    void ShowMethodPreview();
    // Record numbers of the selected rows, in list order.
    std::vector<std::int32_t> SelectedRecordNumbers() const;

    // The commands, also run by the controls.
    void TreeView1Click(QTreeWidgetItem* node);
    void fileListViewSelectItem();
    void fileListViewColumnClick(int column);
    void SetBookmarkClick();
    void RemoveBookmarkClick();
    void CopyFileClick();
    void DeleteFileClick();
    void ButtonloadfileClick();
    void addfileButtonClick();
    void cancelButtonClick();

private:
    void BuildControls();
    void ShowBookmarks();
    void SortRows();
    void Report(const std::string& text);

    IMainWindowLinks& links_;         // not owned
    DataHandlingOptions& options_;    // not owned
    DataLibraryState& libraryState_;  // not owned
    platform::IClock& clock_;         // not owned
    TD_QRlist files_;
    std::unique_ptr<Tmainmethodparameters> previewMethod_;
    std::unique_ptr<TZtdata> ztdata1_;
    std::optional<std::filesystem::path> shownFolder_;
    ExplorerSort sort_;
    std::int32_t explorerResult_ = -1;

    // Owned by the window through Qt's parent chain.
    QTabWidget* pages_ = nullptr;
    QTreeWidget* treeView1_ = nullptr;
    QTreeWidget* fileListView_ = nullptr;
    QWidget* previewpanel_ = nullptr;
    QWidget* methodpreviewPanel_ = nullptr;
    TZtGraph* ztGraph1_ = nullptr;
    Tmulticolparametergrid* previewGrid_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
