/*
 * Keeps a check list in step with the overlay container and lets the user load, delete, hide and
 * show its curves. Both load buttons go through RunDialog and then LoadAndList, which reads under
 * the guard and refills the list even when the read fails. A tick reaches the curves through
 * ChecksChanged, which sends the state of the whole list by row; filling_ keeps the page's own
 * edits of the list out of that path. Since rows stand for curves by position, a change to what
 * the container holds must be followed by RefreshOverlayList.
 */
#include "app/ui/overlay_page.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <string>
#include <vector>

#include "app/overlay_list.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"

namespace {

const QStringList kOverlayFilters = {"Torvane Data File (*.kdf)", "Other Data File (*.ocw)",
                                     "General Textfile (*)", "Torvane Data Set (*.kds)"};
// Has to follow the "*.kds" entry when kOverlayFilters is reordered, since "Load Set" preselects
// its filter by this index.
constexpr int kDataSetFilter = 3;  // 0-based

}  // namespace

OverlayPage::OverlayPage(TZtContainer& overlays, TZtGraph& resultGraph,
                         std::function<TkxResultlist*()> results, GuardedRun guard,
                         std::function<void(QDialog&)> showModal, QWidget* parent)
    : QWidget(parent),
      overlays_(overlays),
      resultGraph_(resultGraph),
      results_(std::move(results)),
      guard_(std::move(guard)),
      showModal_(std::move(showModal)) {
    setObjectName("overlaySheet");
    list_ = new QListWidget(this);
    list_->setObjectName("overlayCheckListBox");
    // Qt emits itemChanged for changes made by code as well as by the user, hence the filling_
    // test in ChecksChanged.
    connect(list_, &QListWidget::itemChanged, this, [this] { ChecksChanged(); });

    auto* buttons = new QGridLayout;
    const std::vector<std::pair<const char*, std::function<void()>>> items = {
        {"Load", [this] { Button25Click(); }},        {"Load Set", [this] { Button40Click(); }},
        {"Delete", [this] { Button26Click(); }},      {"Delete all", [this] { Button29Click(); }},
        {"Data appear", [this] { Button27Click(); }}, {"Hide all", [this] { ShowAll(false); }},
        {"Show all", [this] { ShowAll(true); }},
    };
    int i = 0;
    for (const auto& [caption, handler] : items) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString("overlay") + QString(caption).remove(' '));
        connect(button, &QPushButton::clicked, this, handler);
        // Two buttons to a row: "Hide all" with i = 5 lands in row 2, column 1, and the seventh
        // button stands alone in row 3.
        buttons->addWidget(button, i / 2, i % 2);
        ++i;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
}

QFileDialog* OverlayPage::OpenoverlayDialog() {
    if (dialog_ == nullptr) {
        dialog_ = new QFileDialog(this, "Load measurement data");
        dialog_->setObjectName("OpenoverlayDialog");
        dialog_->setFileMode(QFileDialog::ExistingFiles);
        dialog_->setNameFilters(kOverlayFilters);
        dialog_->setDefaultSuffix("kdf");
    }
    return dialog_;
}

bool OverlayPage::RunDialog() {
    OpenoverlayDialog();
    if (StartFolder) dialog_->setDirectory(QString::fromStdString(StartFolder().string()));
    showModal_(*dialog_);
    // showModal_ returns nothing, so the outcome is read from the dialog itself.
    if (dialog_->result() != QDialog::Accepted || dialog_->selectedFiles().isEmpty()) return false;
    if (OnFolderChosen)
        OnFolderChosen(
            std::filesystem::path(dialog_->selectedFiles().front().toStdString()).parent_path());
    return true;
}

void OverlayPage::Button25Click() {
    OpenoverlayDialog()->selectNameFilter(kOverlayFilters.front());
    if (!RunDialog()) return;
    std::vector<std::filesystem::path> files;
    for (const QString& file : dialog_->selectedFiles()) files.emplace_back(file.toStdString());
    LoadAndList("load the overlays",
                [&](TkxResultlist& results) { LoadOverlayFiles(results, overlays_, files); });
}

void OverlayPage::Button40Click() {
    OpenoverlayDialog()->selectNameFilter(kOverlayFilters[kDataSetFilter]);
    const bool chosen = RunDialog();
    // Set back before the test for a cancelled dialog, because the dialog is reused and would
    // otherwise open "Load" on the data set filter.
    dialog_->selectNameFilter(kOverlayFilters.front());
    if (!chosen) return;
    // The dialog lets several files be chosen, but one set is read at a time: the first.
    const std::filesystem::path file = dialog_->selectedFiles().front().toStdString();
    LoadAndList("load the overlay set", [&](TkxResultlist& results) {
        results.LoadDataSetAsOverlay(file, overlays_, nullptr);
    });
}

void OverlayPage::LoadAndList(const char* doing,
                              const std::function<void(TkxResultlist& results)>& load) {
    guard_(doing, [&] {
        TkxResultlist* results = results_();
        if (results == nullptr) return;
        // What was read before a bad file stays and is listed; then the error is told.
        try {
            load(*results);
        } catch (...) {
            RefreshOverlayList();
            resultGraph_.Refresh();
            // The same exception goes on to guard_, which runs this handler; the page is already
            // up to date by then.
            throw;
        }
        RefreshOverlayList();
        resultGraph_.Refresh();
    });
}

void OverlayPage::Button26Click() {
    if (DeleteOverlay(overlays_, list_->currentRow())) RefreshOverlayList();
}

void OverlayPage::Button29Click() {
    overlays_.Clear();
    RefreshOverlayList();
}

void OverlayPage::Button27Click() {
    if (overlays_.OwnOutlook() != nullptr)
        resultGraph_.ShowOutlookOptionsFor(*overlays_.OwnOutlook());
    list_->viewport()->update();
}

void OverlayPage::ShowAll(bool shown) {
    // Without the flag each changed row would send all checks and redraw the graph; with it ten
    // rows cost one redraw, made by the call after the loop.
    filling_ = true;
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    ChecksChanged();
}

void OverlayPage::RefreshOverlayList() {
    // An item made with list_ as parent is in the list at once, so setting its flags and check
    // state emits itemChanged. The flag keeps a half-filled list from being sent as the curves'
    // states.
    filling_ = true;
    list_->clear();
    for (const std::string& name : OverlayItems(overlays_)) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    filling_ = false;
}

void OverlayPage::ChecksChanged() {
    if (filling_) return;
    // One entry per row in list order: three rows with the second unticked give true, false, true.
    std::vector<bool> checks;
    for (int i = 0; i < list_->count(); ++i)
        checks.push_back(list_->item(i)->checkState() == Qt::Checked);
    ShowCurves(overlays_, checks);
    resultGraph_.Refresh();
}
