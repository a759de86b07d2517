/*
 * Builds the batch page and ties its two grids to a batch: one lists the lines, the other shows
 * the properties of the current line or the method nested in it. SelectLine is the hub that most
 * actions come back to, since it rebinds the property grid and chooses the controls for the line's
 * kind. The grids point into sets the batch owns, so they are detached before a line or the whole
 * batch goes. A run is made on the page's own batch: it is checked, editing is locked, TbatchRun
 * works through the lines and reports back to this object, and the page is then unlocked.
 */
#include "app/ui/batch_manager.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/batch_file.h"
#include "app/batch_set.h"
#include "instrument/method_set_values.h"
#include "parameters/g_database.h"
#include "parameters/set_snapshot.h"
#include "parameters/ui/g_grid.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace {

constexpr char kBatchFilter[] = "Kelvo Batch File (*.kbf)";
constexpr char kMethodFilter[] = "Kelvo Method File (*.kmf)";
using method_set_values::kDconfigPosition;
constexpr std::int32_t kLevelShift = 14;

// The parent owns the button, so callers keep only a plain pointer and never delete it.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QString Text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The access level a method was stored with (bits 14 and 15 of "Dconfig").
std::int32_t StoredLevel(Tmethodparameters& method) {
    // A set too short to hold the parameter counts as level 0.
    if (method.Count() < kDconfigPosition) return 0;
    // The mask drops anything above the two level bits: 32773 shifted right by 14 gives 2, and 2 &
    // 3 is level 2.
    return (method.Param(kDconfigPosition).Working.IntValue >> kLevelShift) & 3;
}

}  // namespace

TBatchmanager::TBatchmanager(QWidget& page, BatchManagerServices services)
    : services_(std::move(services)), page_(&page), context_(std::make_unique<QObject>()) {
    batch_ = std::make_unique<Tbatchset>(services_.programFolder);
    // The hook belongs to the batch object, so LoadBatchFile has to set it again on each batch it
    // reads.
    batch_->OnMethodChanged = services_.methodGroupChanged;
    BuildPage(page);
    ShowMethodFolder();
    BindBatch();
}

// page_ is tested first because the grids are children of the page and cannot be used once it is
// gone.
TBatchmanager::~TBatchmanager() {
    // The grids belong to the page, which may outlive the batch they show.
    if (page_ != nullptr) {
        linesGrid_->Setparametersource(nullptr);
        propertyGrid_->Setparametersource(nullptr);
    }
}

// Lays out the page from top to bottom, then connects the signals. The widgets belong to their Qt
// parents, and the members are plain pointers to those needed later.
void TBatchmanager::BuildPage(QWidget& page) {
    auto* layout = new QVBoxLayout(&page);
    auto* toolBar = new QToolBar(&page);
    toolBar->setObjectName("batchToolBar");
    loadBatchToolButton_ = new QToolButton(toolBar);
    loadBatchToolButton_->setObjectName("LoadBatchToolButton");
    loadBatchToolButton_->setText("LoadBatch");
    saveBatchToolButton_ = new QToolButton(toolBar);
    saveBatchToolButton_->setObjectName("SaveBatchToolButton");
    saveBatchToolButton_->setText("SaveBatch");
    toolBar->addWidget(loadBatchToolButton_);
    toolBar->addWidget(saveBatchToolButton_);
    layout->addWidget(toolBar);

    batchfolderPanel_ = new QWidget(&page);
    batchfolderPanel_->setObjectName("batchfolderPanel");
    auto* folderLayout = new QHBoxLayout(batchfolderPanel_);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(new QLabel("Batch file", batchfolderPanel_));
    batchfilenameEdit_ = new QLineEdit(batchfolderPanel_);
    batchfilenameEdit_->setObjectName("batchfilenameEdit");
    batchfilenameEdit_->setReadOnly(true);
    folderLayout->addWidget(batchfilenameEdit_, 1);
    folderLayout->addWidget(new QLabel("Method folder", batchfolderPanel_));
    methodfolderEdit_ = new QLineEdit(batchfolderPanel_);
    methodfolderEdit_->setObjectName("methodfolderEdit");
    folderLayout->addWidget(methodfolderEdit_, 1);
    QPushButton* folderButton = Button(batchfolderPanel_, "methodfolderButton", "...");
    folderLayout->addWidget(folderButton);
    // The data folder field and its button are kept hidden: nothing offers them to the user.
    datafolderEdit_ = new QLineEdit(batchfolderPanel_);
    datafolderEdit_->setObjectName("datafolderEdit");
    datafolderEdit_->hide();
    QPushButton* dataFolderButton = Button(batchfolderPanel_, "Button41", "...");
    dataFolderButton->hide();
    layout->addWidget(batchfolderPanel_);

    editButtons_ = new QWidget(&page);
    auto* buttonLayout = new QHBoxLayout(editButtons_);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    addlineButton_ = Button(editButtons_, "addlineButton", "Add line");
    deletelineButton_ = Button(editButtons_, "Deletelinebutton", "Delete line");
    insertlineButton_ = Button(editButtons_, "insertlinebutton", "Insert line");
    testbatchButton_ = Button(editButtons_, "testbatchButton", "Test");
    for (QPushButton* button :
         {addlineButton_, deletelineButton_, insertlineButton_, testbatchButton_})
        buttonLayout->addWidget(button);
    buttonLayout->addStretch(1);
    layout->addWidget(editButtons_);

    auto* splitter = new QSplitter(Qt::Horizontal, &page);
    batchlinesPanel_ = new QWidget(splitter);
    batchlinesPanel_->setObjectName("batchlinesPanel");
    auto* linesLayout = new QVBoxLayout(batchlinesPanel_);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesGrid_ = new Tmulticolparametergrid(batchlinesPanel_);
    linesGrid_->setObjectName("batchLinesGrid");
    linesGrid_->noedit = true;
    linesLayout->addWidget(linesGrid_);

    propGroupBox_ = new QGroupBox(splitter);
    propGroupBox_->setObjectName("propGroupBox");
    auto* propLayout = new QVBoxLayout(propGroupBox_);
    batchfilebar_ = new QWidget(propGroupBox_);
    batchfilebar_->setObjectName("batchfilebar");
    auto* fileBarLayout = new QHBoxLayout(batchfilebar_);
    fileBarLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton* loadButton = Button(batchfilebar_, "batchloadButton", "Load");
    QPushButton* saveButton = Button(batchfilebar_, "BatchSaveButton", "Save");
    QPushButton* getActive = Button(batchfilebar_, "GetActiveButton", "Get Active");
    QPushButton* setActive = Button(batchfilebar_, "SetActiveButton", "Set Active");
    for (QPushButton* button : {loadButton, saveButton, getActive, setActive})
        fileBarLayout->addWidget(button);
    fileBarLayout->addStretch(1);
    propLayout->addWidget(batchfilebar_);
    filebutton_ = Button(propGroupBox_, "filebutton", "--");
    propLayout->addWidget(filebutton_, 0, Qt::AlignLeft);
    propertyGrid_ = new Tmulticolparametergrid(propGroupBox_);
    propertyGrid_->setObjectName("batchPropertyGrid");
    propLayout->addWidget(propertyGrid_, 3);
    batchMemo_ = new QPlainTextEdit(propGroupBox_);
    batchMemo_->setObjectName("batchMemo");
    batchMemo_->setReadOnly(true);
    propLayout->addWidget(batchMemo_, 1);
    splitter->addWidget(batchlinesPanel_);
    splitter->addWidget(propGroupBox_);
    // Gives the property side the extra width when the page grows.
    splitter->setStretchFactor(1, 1);
    // Wide enough for "Line[161]" and a summary beside the kind.
    splitter->setSizes({380, 620});
    layout->addWidget(splitter, 1);

    auto* runButtons = new QHBoxLayout;
    startbutton_ = Button(&page, "startbutton", "Start");
    abortlineButton_ = Button(&page, "abortlineButton", "Abort line");
    abortbatchbutton_ = Button(&page, "abortbatchbutton", "Abort batch");
    for (QPushButton* button : {startbutton_, abortlineButton_, abortbatchbutton_})
        runButtons->addWidget(button);
    runButtons->addStretch(1);
    layout->addLayout(runButtons);
    // Nothing can be aborted yet; SetRunning enables both buttons for the length of a run.
    abortlineButton_->setEnabled(false);
    abortbatchbutton_->setEnabled(false);

    // context_ is the receiver of these connections, so destroying it cuts them. Without it, a
    // page that outlives this object could call a lambda with a dangling this.
    QObject::connect(loadBatchToolButton_, &QToolButton::clicked, context_.get(),
                     [this] { LoadBatchDialog(); });
    QObject::connect(saveBatchToolButton_, &QToolButton::clicked, context_.get(),
                     [this] { SaveBatchDialog(); });
    QObject::connect(folderButton, &QPushButton::clicked, context_.get(),
                     [this] { ChooseFolder(*methodfolderEdit_, "Method folder"); });
    QObject::connect(dataFolderButton, &QPushButton::clicked, context_.get(),
                     [this] { ChooseFolder(*datafolderEdit_, "Data folder"); });
    QObject::connect(addlineButton_, &QPushButton::clicked, context_.get(), [this] { AddLine(); });
    QObject::connect(deletelineButton_, &QPushButton::clicked, context_.get(),
                     [this] { DeleteLine(); });
    QObject::connect(insertlineButton_, &QPushButton::clicked, context_.get(),
                     [this] { InsertLine(); });
    QObject::connect(testbatchButton_, &QPushButton::clicked, context_.get(),
                     [this] { TestBatch(); });
    QObject::connect(startbutton_, &QPushButton::clicked, context_.get(), [this] { StartClick(); });
    QObject::connect(abortlineButton_, &QPushButton::clicked, context_.get(),
                     [this] { AbortLine(); });
    QObject::connect(abortbatchbutton_, &QPushButton::clicked, context_.get(),
                     [this] { AbortBatch(); });
    QObject::connect(filebutton_, &QPushButton::clicked, context_.get(),
                     [this] { ChooseMethodFile(); });
    QObject::connect(loadButton, &QPushButton::clicked, context_.get(), [this] {
        Tmethodparameters* method = CurrentLineMethod();
        const std::filesystem::path path = MethodFileDialog(false);
        if (method == nullptr || path.empty()) return;
        try {
            // The method is changed in place, inside the set the property grid may be showing, so
            // the pointer held by the grid stays the same.
            LoadAllOrNothing(*method, [&] { method->LoadMethodFile(path); });
            if (StoredLevel(*method) == 2 && services_.showAccessLevel)
                services_.showAccessLevel(2);
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
        // Runs after a failed load as well, so the grid and the kind controls are set up again
        // from whatever the line now holds.
        SelectLine(currentLine_);
    });
    QObject::connect(saveButton, &QPushButton::clicked, context_.get(), [this] {
        Tmethodparameters* method = CurrentLineMethod();
        const std::filesystem::path path = MethodFileDialog(true);
        if (method == nullptr || path.empty()) return;
        try {
            method->SaveToFile(path);
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
    });
    QObject::connect(getActive, &QPushButton::clicked, context_.get(),
                     [this] { GetActiveMethod(); });
    QObject::connect(setActive, &QPushButton::clicked, context_.get(),
                     [this] { SetActiveMethod(); });

    // A click in the row that is already current does not rebuild the property side.
    linesGrid_->OnCellSelected = [this](std::int32_t, std::int32_t row) {
        if (row != currentLine_) SelectLine(row);
    };
    // A change in the lines grid can alter the line's kind, so the property side is chosen anew
    // and not just redrawn.
    linesGrid_->OnParameterChanged = [this](Tmulticolparametergrid&) { RefreshLine(); };
    // The property grid's edits reach the summaries once the user leaves it or clicks in it.
    propertyGrid_->OnClick = [this](Tmulticolparametergrid&) { UpdateAllSummaries(); };
    propertyGrid_->OnParameterChanged = [this](Tmulticolparametergrid&) { UpdateAllSummaries(); };
    // The signal covers the whole application, hence the tests: old is null when no widget had the
    // focus before, and only a widget inside the property grid counts. During a run the summaries
    // are left alone.
    QObject::connect(qApp, &QApplication::focusChanged, context_.get(),
                     [this](QWidget* old, QWidget*) {
                         if (old != nullptr && propertyGrid_->isAncestorOf(old) && !running_)
                             UpdateAllSummaries();
                     });
}

// Points the page at the batch now in batch_, for the constructor and after a load. The summaries
// are written into the sets before the grid redraws, and currentLine_ is -1, meaning no line,
// until SelectLine sets it.
void TBatchmanager::BindBatch() {
    batch_->RebuildIndex();
    linesGrid_->Setparametersource(&batch_->Lines());
    currentLine_ = -1;
    RefreshAllLines(*batch_);
    linesGrid_->RefreshParameterGrid();
    SelectLine(1);
}

// Makes line n current and decides which set the property grid shows. A number outside 1 to
// LineCount is ignored and the selection stays, so callers may pass currentLine_ even when it is
// -1.
void TBatchmanager::SelectLine(std::int32_t n) {
    if (n < 1 || n > batch_->LineCount()) return;
    filebutton_->hide();
    batch_->Lines().RebuildIndex();
    Tmethodparameters& properties = batch_->LineProperties(n);
    properties.RebuildIndex();
    const BatchLineKind kind = batch_->LineKind(n);
    // Starts as the line's own properties; a line that defines a method shows the nested
    // "Methodpars" set instead, when it has one.
    Tmethodparameters* shown = &properties;
    if (kind == BatchLineKind::DefineMethod) {
        for (std::int32_t i = 1; i <= properties.Count(); ++i)
            if (properties.Param(i).Working.Name == "Methodpars")
                shown = properties.Param(i).ChildSet.get();
        // Done on each selection and before Changed below, so the handlers are already in place
        // when the set announces itself.
        if (services_.attachHandlers) services_.attachHandlers(*shown);
        shown->ListAsText();
        // The first two parameters are shown and in use whatever was stored for them. The lower
        // bound keeps a set with one or no parameter from being overrun.
        for (std::int32_t i = 1; i <= std::min(2, shown->Count()); ++i) {
            shown->Param(i).Working.Visible = true;
            shown->Param(i).Working.InUse = true;
        }
        shown->RebuildIndex();
        shown->Changed();
        if (StoredLevel(*shown) == 2 && services_.showAccessLevel) services_.showAccessLevel(2);
    }
    // Works on the line's own properties even when the grid shows the nested method.
    ApplyLineKind(kind, properties);
    ApplyKindControls(static_cast<std::int32_t>(kind));
    shown->RebuildIndex();
    // Bound only after the set has been adjusted and its index rebuilt, so the grid starts from
    // the finished state.
    propertyGrid_->Setparametersource(shown);
    propertyGrid_->methodheaders = true;
    currentLine_ = n;
    propGroupBox_->setTitle(QString("Set Line[%1] properties").arg(n));
}

// The file bar and the file button also need running_ to be false, so a call during a run cannot
// bring them back. The folder panel may show then, but SetRunning has disabled it.
void TBatchmanager::ApplyKindControls(std::int32_t kind) {
    const auto k = static_cast<BatchLineKind>(kind);
    batchfilebar_->setVisible(k == BatchLineKind::DefineMethod && !running_);
    batchfolderPanel_->setVisible(k == BatchLineKind::LoadMethod);
    filebutton_->setVisible(k == BatchLineKind::LoadMethod && !running_);
}

// The line is selected again first, because that applies its kind to its properties; the summaries
// are made from the result.
void TBatchmanager::RefreshLine() {
    SelectLine(currentLine_);
    UpdateAllSummaries();
}

// Writes the summaries into the batch's lines first, then lets the grid read them again; the other
// way round it would show the old text.
void TBatchmanager::UpdateAllSummaries() {
    RefreshAllLines(*batch_);
    linesGrid_->RefreshParameterGrid();
}

// Only a BatchError is turned into a message; the batch is then left without the refresh. The
// selection stays where it was.
void TBatchmanager::AddLine() {
    try {
        batch_->AddLine();
    } catch (const BatchError& e) {
        ShowError(e.what());
        return;
    }
    batch_->Lines().RebuildIndex();
    UpdateAllSummaries();
}

void TBatchmanager::InsertLine() {
    try {
        batch_->InsertLine(std::max(currentLine_, 0) + 1);
    } catch (const BatchError& e) {
        ShowError(e.what());
        return;
    }
    batch_->Lines().RebuildIndex();
    UpdateAllSummaries();
    const std::int32_t current = currentLine_;
    currentLine_ = -1;
    SelectLine(current + 1);
}

void TBatchmanager::DeleteLine() {
    // The last remaining line cannot be deleted, so there is a line left to select afterwards.
    if (currentLine_ < 1 || batch_->LineCount() <= 1) return;
    // Closes an edit still open in the lines grid while its row exists.
    linesGrid_->CommitEdit();
    const std::int32_t deleted = currentLine_;
    // The property grid shows a set of the line that goes.
    propertyGrid_->Setparametersource(nullptr);
    batch_->DeleteLine(deleted);
    batch_->Lines().RebuildIndex();
    UpdateAllSummaries();
    currentLine_ = -1;
    // Selects the line that moved up, or the new last one: deleting 5 of 5 gives min(5, 4) = 4,
    // deleting 2 of 5 stays at 2.
    SelectLine(std::min(deleted, batch_->LineCount()));
}

// Returns an empty path when the user cancels, which the callers take as nothing to do. The dialog
// is run by the injected runModal, so the outcome is read from the dialog itself afterwards.
std::filesystem::path TBatchmanager::FileDialog(bool save, const QString& folder,
                                                const char* filter, const char* suffix) {
    const char* title = save ? "Save" : "Open";
    QFileDialog dialog(page_, title, folder, filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening must not.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    services_.runModal(dialog);
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

std::filesystem::path TBatchmanager::BatchFileDialog(bool save) {
    return FileDialog(save, Text(services_.fileFolder ? services_.fileFolder() : ""), kBatchFilter,
                      "kbf");
}

std::filesystem::path TBatchmanager::MethodFileDialog(bool save) {
    return FileDialog(save, methodfolderEdit_->text(), kMethodFilter, "kmf");
}

void TBatchmanager::LoadBatchDialog() {
    const std::filesystem::path path = BatchFileDialog(false);
    if (!path.empty()) LoadBatchFile(path);
}

void TBatchmanager::SaveBatchDialog() {
    const std::filesystem::path path = BatchFileDialog(true);
    if (!path.empty()) SaveBatchFile(path);
}

// Reads the file into a new batch and swaps it in only when that worked, so a file that cannot be
// read leaves the present batch and the grids as they were.
void TBatchmanager::LoadBatchFile(const std::filesystem::path& path) {
    BatchFileRead read;
    try {
        // The reader gets a factory, so the batch it fills has the program folder and the change
        // hook from the start.
        read = ReadBatchFile(path, [this] {
            auto set = std::make_unique<Tbatchset>(services_.programFolder);
            set->OnMethodChanged = services_.methodGroupChanged;
            return set;
        });
    } catch (const std::exception& e) {
        ShowError("Cannot load the batch file: " + std::string(e.what()));
        return;
    }
    // Both grids point into the old batch, which the assignment below destroys, so they let go of
    // it first. BindBatch attaches them to the new one.
    propertyGrid_->Setparametersource(nullptr);
    linesGrid_->Setparametersource(nullptr);
    batch_ = std::move(read.batch);
    BindBatch();
    ShowMethodFolder();
    batchfilenameEdit_->setText(Text(path));
    // Shown last, when the page already displays the loaded batch.
    if (!read.warning.empty())
        services_.messages.ShowMessage(platform::MessageKind::Warning, read.warning);
}

void TBatchmanager::SaveBatchFile(const std::filesystem::path& path) {
    // The folder field is not written to the batch while the user types, so it is fetched here,
    // before the file is written.
    TakeMethodFolder();
    UpdateAllSummaries();
    try {
        WriteBatchFile(*batch_, path);
    } catch (const std::exception& e) {
        ShowError("Cannot save the batch file: " + std::string(e.what()));
        return;
    }
    // Reached only after a successful write, so the field does not name a file that failed to
    // save.
    batchfilenameEdit_->setText(Text(path));
}

// Changes only the text of the field. For the method folder, the batch learns of it at the next
// save or check, through TakeMethodFolder.
void TBatchmanager::ChooseFolder(QLineEdit& field, const char* title) {
    QFileDialog dialog(page_, title, field.text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    services_.runModal(dialog);
    if (dialog.result() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        field.setText(dialog.selectedFiles().front());
}

void TBatchmanager::TakeMethodFolder() {
    batch_->SetMethodFolder(methodfolderEdit_->text().toStdString());
}

void TBatchmanager::ShowMethodFolder() {
    methodfolderEdit_->setText(QString::fromStdString(MethodFolderFieldText(*batch_)));
}

// Adds a message of success to the check. A run calls CheckBatch directly, so it starts without
// that message.
bool TBatchmanager::TestBatch() {
    if (!CheckBatch()) return false;
    services_.messages.ShowMessage(platform::MessageKind::Information,
                                   BatchTestPassedText(batch_->LineCount()));
    return true;
}

// Takes the folder field first, so the check sees the folder the user has typed. Each problem
// found gets its own message, and the batch passes only when there are none.
bool TBatchmanager::CheckBatch() {
    TakeMethodFolder();
    const std::vector<std::string> messages =
        ValidateBatch(*batch_, services_.channel->MeaOption());
    for (const std::string& text : messages)
        services_.messages.ShowMessage(platform::MessageKind::Error, text);
    return messages.empty();
}

// RunBatch returns only when the run is over or the check has refused it, so the lines after it
// restore the page in both cases.
void TBatchmanager::StartClick() {
    if (running_) return;
    if (services_.setBatchModeEnabled) services_.setBatchModeEnabled(false);
    propertyGrid_->hide();
    propGroupBox_->setTitle(kProgressCaption);
    RunBatch();
    propertyGrid_->show();
    if (services_.setBatchModeEnabled) services_.setBatchModeEnabled(true);
    // Selecting the line again replaces the progress caption with the line's title and brings back
    // the controls that SetRunning hid.
    const std::int32_t line = currentLine_;
    currentLine_ = -1;
    SelectLine(line);
}

void TBatchmanager::RunBatch() {
    if (!CheckBatch()) return;
    // run_ exists only around a run; the abort handlers test it for null. The run holds on to the
    // batch, which is why the editing and loading controls are locked before Run.
    run_ = std::make_unique<TbatchRun>(*batch_, *services_.channel, *this, services_.clock,
                                       services_.messages);
    SetRunning(true);
    run_->Run();
    SetRunning(false);
    run_.reset();
}

void TBatchmanager::SetRunning(bool running) {
    startbutton_->setEnabled(!running);
    abortlineButton_->setEnabled(running);
    abortbatchbutton_->setEnabled(running);
    for (QWidget* widget : {batchlinesPanel_, batchfolderPanel_, batchfilebar_, editButtons_})
        widget->setEnabled(!running);
    loadBatchToolButton_->setEnabled(!running);
    saveBatchToolButton_->setEnabled(!running);
    if (running) {
        // Both sit beside the property grid, which a run hides: a method chosen now would
        // escape the check made before the run.
        batchfilebar_->hide();
        filebutton_->hide();
    }
    // Set before messages are processed, so a start click handled during that call at the
    // beginning of a run is turned away by StartClick.
    running_ = running;
    services_.clock.ProcessMessages();
}

// The run is told first, then the channel is made to stop the line it is working on. Without a run
// only the channel is told.
void TBatchmanager::AbortLine() {
    if (run_ != nullptr) run_->RequestAbort(TbatchRun::kAbortLine);
    services_.channel->RaiseAbortLine();
}

void TBatchmanager::AbortBatch() {
    // The channel gets the same call as for a single line; only this request tells the run to drop
    // the remaining lines too.
    if (run_ != nullptr) run_->RequestAbort(TbatchRun::kAbortBatch);
    services_.channel->RaiseAbortLine();
}

void TBatchmanager::ChooseMethodFile() {
    const std::filesystem::path path = MethodFileDialog(false);
    if (!path.empty()) ChooseMethodFile(path);
}

// Stores the bare file name in the line's "Methodfile" property, without folder or extension, then
// redraws the grid and the summaries that show it.
void TBatchmanager::ChooseMethodFile(const std::filesystem::path& chosen) {
    if (currentLine_ < 1) return;
    std::string name = chosen.filename().string();
    // Cuts the last four characters, the length of ".kmf": "steel.kmf" becomes "steel". A name
    // shorter than four characters gives an empty text instead of a wrapped-around length.
    name = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
    Tmethodparameters& properties = batch_->LineProperties(currentLine_);
    for (std::int32_t i = 1; i <= properties.Count(); ++i)
        if (properties.Param(i).Working.Name == "Methodfile")
            properties.Param(i).Working.Text = name;
    propertyGrid_->RefreshParameterGrid();
    UpdateAllSummaries();
}

// Gives the nested method of the current line, or null when no line is current, the line is of
// another kind or it has no "Methodpars". The set stays owned by the line, so the pointer must not
// be kept past a deletion or a load.
Tmethodparameters* TBatchmanager::CurrentLineMethod() {
    if (currentLine_ < 1 || batch_->LineKind(currentLine_) != BatchLineKind::DefineMethod)
        return nullptr;
    Tmethodparameters& properties = batch_->LineProperties(currentLine_);
    for (std::int32_t i = 1; i <= properties.Count(); ++i)
        if (properties.Param(i).Working.Name == "Methodpars")
            return properties.Param(i).ChildSet.get();
    return nullptr;
}

void TBatchmanager::GetActiveMethod() {
    Tmethodparameters* method = CurrentLineMethod();
    if (method == nullptr) return;
    try {
        // The destination is the first argument: here the line's method is overwritten, while
        // SetActiveMethod passes the two the other way round.
        CopyMethod(*method, services_.channel->ActiveMethod());
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // Also done after an error, so the page shows what the line's method holds now.
    SelectLine(currentLine_);
    UpdateAllSummaries();
}

void TBatchmanager::SetActiveMethod() {
    Tmethodparameters* method = CurrentLineMethod();
    if (method == nullptr) return;
    try {
        method->RebuildIndex();
        CopyMethod(services_.channel->ActiveMethod(), *method);
        // Comes after the copy, so the channel shows the method it has just been given; a copy
        // that throws skips it.
        services_.channel->ShowDefinedMethod();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TBatchmanager::ApplyLevel(std::int32_t level) {
    // The bar is shown only for a line that defines a method and outside a run, so its state
    // stands for both conditions. isHidden looks at the bar's own setting, so it does not matter
    // whether the page is on screen.
    if (batchfilebar_->isHidden()) return;
    Tmethodparameters* method = CurrentLineMethod();
    if (method == nullptr || !services_.setAccessLevel) return;
    try {
        services_.setAccessLevel(level, *method);
        method->RebuildIndex();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // Redraws without selecting the line again, so the grid keeps its set and only the values are
    // read anew.
    propertyGrid_->RefreshParameterGrid();
}

void TBatchmanager::ClearMemo() { batchMemo_->clear(); }

void TBatchmanager::AddMemo(std::string_view line) {
    // The length is passed along because a string_view need not end in a null character.
    batchMemo_->appendPlainText(QString::fromUtf8(line.data(), static_cast<int>(line.size())));
}

// Marks a row without touching currentLine_, so StartClick can return to the line the user had
// selected.
void TBatchmanager::MarkLine(std::int32_t n) { linesGrid_->Setmarkedrow(n); }

void TBatchmanager::ShowError(const std::string& text) {
    services_.messages.ShowMessage(platform::MessageKind::Error, text);
}
