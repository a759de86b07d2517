#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>

class QDialog;
class QFileDialog;
class QListWidget;
class QPushButton;
class TZtContainer;
class TZtGraph;
class TkxResultlist;

// The result page's "Olay" side page: the overlay curves as a check list (checked after every
// refill), "Load" and "Load Set" through the overlay open dialog, "Delete", "Delete all",
// "Data appear" (the overlay container's own appearance), "Hide all" and "Show all". Every
// change redraws the result graph. The container, the graph and the result list outlive the
// page. GUI thread only.
class OverlayPage : public QWidget {
    Q_OBJECT

public:
    using GuardedRun = std::function<void(const char* doing, const std::function<void()>& handler)>;

    OverlayPage(TZtContainer& overlays, TZtGraph& resultGraph,
                std::function<TkxResultlist*()> results, GuardedRun guard,
                std::function<void(QDialog&)> showModal, QWidget* parent = nullptr);

    void Button25Click();  // "Load"
    void Button40Click();  // "Load Set"
    void Button26Click();  // "Delete"
    void Button29Click();  // "Delete all"
    void Button27Click();  // "Data appear"
    // "Show all" (true) and "Hide all".
    void ShowAll(bool shown);
    void RefreshOverlayList();

    QListWidget* OverlayCheckListBox() const { return list_; }
    // Several files may be chosen; its filter stays the first one between uses. Made at its
    // first use: a file dialog watches its folder from the start, and a page at rest must not
    // read the folder each time a run writes there.
    QFileDialog* OpenoverlayDialog();

    // The folder the dialog opens in, asked each time (the data dialogs' folder), and the
    // folder of a choice, told after it; skipped when empty.
    std::function<std::filesystem::path()> StartFolder;
    std::function<void(const std::filesystem::path& folder)> OnFolderChosen;

private:
    // Runs the dialog in the start folder; true when files were chosen.
    bool RunDialog();
    void ChecksChanged();
    // Runs load on the active channel's results; the list and the graph show what it read,
    // also when it failed.
    void LoadAndList(const char* doing, const std::function<void(TkxResultlist& results)>& load);

    TZtContainer& overlays_;
    TZtGraph& resultGraph_;
    std::function<TkxResultlist*()> results_;
    GuardedRun guard_;
    std::function<void(QDialog&)> showModal_;
    QListWidget* list_ = nullptr;
    QFileDialog* dialog_ = nullptr;
    bool filling_ = false;  // the list is refilled: its item changes are not the user's
};
