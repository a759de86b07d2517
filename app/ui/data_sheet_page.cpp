/*
 * Shows measurement results as a table and lets the user choose its units and layout, copy it and
 * save it. The radio groups and check boxes are gathered into a DataSheetChoices, from which
 * sheet_ fills its grid; model_ presents that same grid to the table view. Code that has sheet_
 * rework the grid must therefore finish with SheetChanged. The clipboard, text and spreadsheet
 * exports take the grid as it stands, while saving in separate files goes back to the results.
 */
#include "app/ui/data_sheet_page.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <string>

#include "data/grid_copy.h"
#include "data/grid_spreadsheet.h"
#include "data/kxresultlist.h"
#include "data/ui/grid_cells_model.h"
#include "data/ui/grid_copy_qt.h"
#include "graph/ui/radio_group.h"
#include "platform/message_sink.h"

namespace {

// A caption's position is its item index, which Choices passes on as a bare number. Reordering
// these lists, or inserting in the middle, changes what the number means to sheet_.
constexpr std::array<const char*, 4> kShowData = {"selected data", "all", "extended dataset",
                                                  "OCP values"};
constexpr std::array<const char*, 6> kCurrentUnits = {"A", "mA", "uA", "nA", "pA", "fA"};
constexpr std::array<const char*, 3> kTimeUnits = {"s", "ms", "us"};
constexpr std::array<const char*, 3> kPotentialUnits = {"V", "mV", "uV"};
constexpr std::array<const char*, 5> kImpedance = {"Z1, Z2", "|Z|, phi", "Rs, Cs", "E, C^-2",
                                                   "Y1, Y2"};

// Takes the lowest free number, so gaps are filled: with datasheet_1 and datasheet_3 present it
// returns datasheet_2. It only finds the name and creates no file.
std::filesystem::path FreeSpreadsheetName(const std::filesystem::path& folder) {
    for (int i = 1;; ++i) {
        std::filesystem::path name = folder / ("datasheet_" + std::to_string(i) + ".fods");
        if (!std::filesystem::exists(name)) return name;
    }
}

}  // namespace

DataSheetPage::DataSheetPage(MainWindowContainers& containers, DataSheetPageLinks links,
                             platform::IMessageSink& messages, QWidget* parent)
    : QWidget(parent), sheet_(containers), links_(std::move(links)), messages_(messages) {
    setObjectName("dataSheet");
    auto* bar = new QToolBar(this);
    bar->setObjectName("datasheetToolBar");
    QAction* refresh = bar->addAction("Refresh");
    refresh->setObjectName("datarefreshToolButton");
    connect(refresh, &QAction::triggered, this, &DataSheetPage::datarefreshToolButtonClick);
    auto* exportButton = new QToolButton(bar);
    exportButton->setObjectName("exportToolButton");
    exportButton->setText("Export");
    // The button has no action of its own; a click opens the menu at once.
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName("exportPopupMenu");
    // Pairs each caption with its handler, in menu order. The handlers take no argument, so
    // connect drops the checked flag that triggered carries.
    const std::array<std::pair<const char*, void (DataSheetPage::*)()>, 5> items = {{
        {"Copy all to clipboard", &DataSheetPage::toClipboard1Click},
        {"Copy selected to clipboard", &DataSheetPage::copygridselectionClick},
        {"Save all to disk", &DataSheetPage::Savealltodisk1Click},
        {"Save selected to disk", &DataSheetPage::Saveselectedtodisk1Click},
        {"Save all in separate files", &DataSheetPage::SaveexportallfilesClick},
    }};
    for (const auto& [caption, handler] : items)
        connect(exportMenu->addAction(caption), &QAction::triggered, this, handler);
    exportButton->setMenu(exportMenu);
    bar->addWidget(exportButton);
    QAction* excel = bar->addAction("To Excell");
    excel->setObjectName("ToolButton53");
    connect(excel, &QAction::triggered, this, &DataSheetPage::ToolButton53Click);

    // Two columns of choices, so that all of them fit a small screen's height.
    auto* options = new QWidget(this);
    auto* optionsLayout = new QGridLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    int placed = 0;
    // Fills the grid row by row: the third widget, with placed at 2, lands in row 1, column 0, and
    // the sixth in row 2, column 1.
    const auto place = [&](QWidget* widget) {
        optionsLayout->addWidget(widget, placed / 2, placed % 2, Qt::AlignTop);
        ++placed;
    };
    // The group is passed as a reference to the member pointer, so the member is set here. The
    // initial choice is made before Clicked is connected, so it cannot start a refresh while
    // model_ is still null.
    auto addGroup = [&](RadioGroup*& group, const char* name, const char* caption,
                        std::span<const char* const> choices, int initial) {
        group = new RadioGroup(caption, choices, 1, options);
        group->setObjectName(name);
        group->SetItemIndex(initial);
        connect(group, &RadioGroup::Clicked, this, [this] { datarefreshToolButtonClick(); });
        place(group);
    };
    addGroup(showdataRadioGroup_, "showdataRadioGroup", "Show data", kShowData, 0);
    // Starts at index 1, "mA"; the other groups start at their first entry.
    addGroup(currentunitRadioGroup_, "currentunitRadioGroup", "Current units", kCurrentUnits, 1);
    addGroup(timeunitRadioGroup_, "timeunitRadioGroup", "time units", kTimeUnits, 0);
    addGroup(potentialunitRadioGroup_, "potentialunitRadioGroup", "Potential units",
             kPotentialUnits, 0);
    addGroup(RadioGroupimpedance_, "RadioGroupimpedance", "Impedance", kImpedance, 0);
    auto* format = new QGroupBox("Format", options);
    auto* formatLayout = new QVBoxLayout(format);
    exponentCheckBox_ = new QCheckBox("scientific notation", format);
    exponentCheckBox_->setObjectName("exponentCheckBox");
    formatLayout->addWidget(exponentCheckBox_);
    singlecolCheckBox_ = new QCheckBox("sequentially", format);
    singlecolCheckBox_->setObjectName("singlecolCheckBox");
    formatLayout->addWidget(singlecolCheckBox_);
    for (QCheckBox* box : {exponentCheckBox_, singlecolCheckBox_})
        connect(box, &QCheckBox::clicked, this, [this] { datarefreshToolButtonClick(); });
    codeButton_ = new QPushButton("Show Codes", format);
    codeButton_->setObjectName("codeButton");
    // Hidden explicitly, so showing the page does not bring the button up with its siblings.
    codeButton_->hide();
    connect(codeButton_, &QPushButton::clicked, this, &DataSheetPage::codeButtonClick);
    formatLayout->addWidget(codeButton_);
    place(format);
    // With six widgets placed, rows 0 to 2 are in use and the stretch goes to row 4, which is
    // empty. It takes the spare height and keeps the choices together at the top.
    optionsLayout->setRowStretch(placed / 2 + 1, 1);

    // The model works on the sheet's own grid, not on a copy. The view does not take ownership of
    // it, so model_ keeps it alive.
    model_ = std::make_unique<GridCellsModel>(sheet_.Grid());
    dataGrid_ = new QTableView(this);
    dataGrid_->setObjectName("dataGrid");
    dataGrid_->setModel(model_.get());
    // Rows of one height let the view skip measuring a million of them.
    dataGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dataGrid_->verticalHeader()->hide();
    // Fixed rows do not grow with their content, so the height is derived from the page's font,
    // plus 6 pixels of room.
    dataGrid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    auto* body = new QHBoxLayout;
    body->addWidget(options);
    body->addWidget(dataGrid_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addLayout(body, 1);
}

// Members are destroyed before the QWidget base deletes its children, so the table would otherwise
// still point at model_ after its end.
DataSheetPage::~DataSheetPage() {
    // The view lets go of the model before the model dies.
    dataGrid_->setModel(nullptr);
}

DataSheetChoices DataSheetPage::Choices() const {
    DataSheetChoices choices;
    choices.showData = showdataRadioGroup_->ItemIndex();
    choices.currentUnit = currentunitRadioGroup_->ItemIndex();
    choices.timeUnit = timeunitRadioGroup_->ItemIndex();
    choices.potentialUnit = potentialunitRadioGroup_->ItemIndex();
    choices.impedance = RadioGroupimpedance_->ItemIndex();
    choices.scientific = exponentCheckBox_->isChecked();
    choices.sequential = singlecolCheckBox_->isChecked();
    return choices;
}

// Refreshing at each show brings in results that arrived while the page was hidden.
void DataSheetPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    datarefreshToolButtonClick();
}

// Without a result list the grid keeps its content. SheetChanged stands outside the guarded call,
// so the view is reset even if the refresh threw after changing part of the grid.
void DataSheetPage::datarefreshToolButtonClick() {
    Guarded("refresh the data sheet", [&] {
        TkxResultlist* results = links_.results();
        if (results == nullptr) return;
        sheet_.Refresh(*results, Choices(), links_.view(), links_.extras());
    });
    SheetChanged();
}

// The codes take the place of the data in the sheet until the next refresh, which a click on one
// of the choices or showing the page again sets off.
void DataSheetPage::codeButtonClick() {
    Guarded("show the command codes", [&] { sheet_.ShowCommandCodes(links_.commandArray()); });
    SheetChanged();
}

// An empty grid has no used area, and the clipboard then keeps what it held.
void DataSheetPage::toClipboard1Click() {
    if (const auto area = UsedArea(sheet_.Grid())) CopyGridToClipboard(sheet_.Grid(), *area);
}

void DataSheetPage::copygridselectionClick() {
    if (const auto rect = SelectedRect(*dataGrid_->selectionModel()))
        CopyGridToClipboard(sheet_.Grid(), *rect);
}

// The area is determined before the dialog opens, so with nothing to save the user is not asked
// for a file.
void DataSheetPage::Savealltodisk1Click() {
    const auto area = UsedArea(sheet_.Grid());
    if (!area) return;
    if (const auto file = ChooseExportFile())
        Guarded("save the data", [&] { SaveGridToFile(*file, sheet_.Grid(), *area); });
}

void DataSheetPage::Saveselectedtodisk1Click() {
    const auto rect = SelectedRect(*dataGrid_->selectionModel());
    if (!rect) return;
    if (const auto file = ChooseExportFile())
        Guarded("save the data", [&] { SaveGridToFile(*file, sheet_.Grid(), *rect); });
}

// The chosen name is only the base from which one file name per result is derived. Answering no
// leaves the lambda before anything is written; SheetChanged runs in either case.
void DataSheetPage::SaveexportallfilesClick() {
    TkxResultlist* results = links_.results();
    if (results == nullptr) return;
    const auto file = ChooseExportFile();
    if (!file) return;
    Guarded("save the scans", [&] {
        const auto names = SeparateFileNames(*file, results->Count());
        std::size_t existing = 0;
        // Counting first lets a single question cover the whole set: with 2 of 5 files present it
        // reports 2 and names the first and last of all five. front and back are reached only when
        // a file exists, so names is not empty there.
        for (const auto& name : names) existing += std::filesystem::exists(name) ? 1 : 0;
        if (existing > 0 &&
            !messages_.AskYesNo(std::to_string(existing) + " of the files " +
                                names.front().filename().string() + " .. " +
                                names.back().filename().string() + " exist already. Replace them?"))
            return;
        sheet_.SaveScansInSeparateFiles(*results, Choices(), links_.view(), names);
    });
    SheetChanged();
}

// The folder is created when needed, and a free name is used so that earlier exports stay. If no
// opener is set, or it reports failure, the file remains and the user is told where it is.
void DataSheetPage::ToolButton53Click() {
    Guarded("export the sheet as a spreadsheet", [&] {
        const std::filesystem::path folder = links_.spreadsheetFolder();
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = FreeSpreadsheetName(folder);
        SaveGridAsFlatSpreadsheet(file, sheet_.Grid());
        if (!links_.openFile || !links_.openFile(file))
            messages_.ShowMessage(platform::MessageKind::Information,
                                  "The sheet was saved as '" + file.string() +
                                      "'; no spreadsheet program opened it. Open it with "
                                      "any spreadsheet program.");
    });
}

// Starts in the folder of the last accepted export, else in the one the links supply, else with an
// empty path. Cancelling returns nothing and leaves the remembered folder alone.
std::optional<std::filesystem::path> DataSheetPage::ChooseExportFile() {
    const std::filesystem::path folder =
        exportFolder_.empty() && links_.exportFolder ? links_.exportFolder() : exportFolder_;
    QFileDialog dialog(this, "Export", QString::fromStdString(folder.string()));
    dialog.setObjectName("exportSaveDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no extension, so "defaultdata" is saved as "defaultdata.txt".
    dialog.setDefaultSuffix("txt");
    dialog.selectFile("defaultdata");
    // Has to return only after the dialog has closed, since its result is read on the next line.
    links_.showModal(dialog);
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const std::filesystem::path file = dialog.selectedFiles().front().toStdString();
    exportFolder_ = file.parent_path();
    return file;
}

void DataSheetPage::Guarded(const char* doing, const std::function<void()>& handler) {
    links_.guarded(doing, handler);
}

// The grid is changed without the model taking part, so this reset is how the view learns of new
// cells and a new size.
void DataSheetPage::SheetChanged() { model_->Reset(); }
