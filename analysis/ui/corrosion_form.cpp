/*
 * Runs the corrosion analysis window: it edits five constants, starts one of three analyses and
 * shows the outcome as curves, marker texts, a status line and a table. SetData has to come first,
 * since it hands the result to analysis_ and fills the fields. An analysis button then passes
 * through Start, which either finishes at once or leaves the analysis waiting for graph clicks,
 * each delivered to GraphPointPicked. Both paths end in ShowAnalysis, which copies the state of
 * analysis_ into the three chained containers and the widgets. The widgets hold no results of
 * their own, so whatever changes analysis_ must be followed by ShowAnalysis or ShowTable.
 */
#include "analysis/ui/corrosion_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <string>

#include "analysis/ui/analysis_window_kit.h"
#include "data/data_library_state.h"
#include "data/grid_copy.h"
#include "data/kxresultfiles_result.h"
#include "data/ui/grid_copy_qt.h"
#include "graph/ui/form_helpers.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"

namespace {

// The starting numbers in these specs last only until SetData puts the result's own constants into
// the fields.
constexpr NumberFieldSpec kAreaField{12.566L, -2.0L, 10000000.0L, "#0.0##"};
constexpr NumberFieldSpec kEqWeightField{27.92L, -2.0L, 10000000.0L, "#0.0##"};
constexpr NumberFieldSpec kDensityField{7.9L, -2.0L, 10000000.0L, "#0.0##"};
// Shared by the anodic and the cathodic slope, both in V/dec.
constexpr NumberFieldSpec kTafelSlopeField{0.1L, -2.0L, 1.0L, "#0.0##"};

constexpr const char* kTwoMarkerHint = "Set 2 markers : Ea1 and Ec2";
constexpr const char* kFourMarkerHint = "Set 4 markers: Ea1,Ea2,Ec1,Ec2";
// The order is a contract: BuildMarkers creates the edits by this index, and ShowAnalysis fills
// edit k from marker text k of the analysis.
constexpr std::array<const char*, 4> kMarkerCaptions = {"Ea1", "Ea2", "Ec1", "Ec2"};

// Projection 0 is the "i vs E" view and 4 the "E vs i" view; the data stay the same and only the
// drawing swaps the axes.
constexpr std::int32_t kProjectionXYZ = 0;
constexpr std::int32_t kProjectionYXZ = 4;
// Markers have one symbol for each of the two views; IEToolButtonClick changes it together with
// the projection.
constexpr std::int32_t kMarkerSymbol = 11;
constexpr std::int32_t kMarkerSymbolEI = 14;
// Red sits in the low byte of this colour value, whereas in Qt's QRgb 255 would be blue.
constexpr std::uint32_t kRed = 255;

// The results table as the copy reads it: every cell, headers included.
class TableCells : public IGridCells {
public:
    // Keeps only a reference, so the table must outlive this object; Button1Click uses it as a
    // temporary within a single call.
    explicit TableCells(const QTableWidget& table) : table_(table) {}
    std::int32_t ColumnCount() const override { return table_.columnCount(); }
    std::int32_t RowCount() const override { return table_.rowCount(); }
    void AppendCellText(std::string& out, std::int32_t column, std::int32_t row) const override {
        // A cell without an item adds nothing to the text. The interface passes column before row,
        // while Qt wants row first.
        if (const QTableWidgetItem* item = table_.item(row, column))
            out += item->text().toStdString();
    }

private:
    const QTableWidget& table_;
};

// The bar owns the button. Checkable buttons made here belong to no button group, so the click
// handlers must keep the pairs "Linear"/"Log" and "i vs E"/"E vs i" exclusive themselves.
QToolButton* ToolButton(QToolBar* bar, const char* caption, bool checkable) {
    auto* button = new QToolButton(bar);
    button->setText(QString::fromLatin1(caption));
    button->setCheckable(checkable);
    bar->addWidget(button);
    return button;
}

void CopyLines(TZtdata& target, const Tztlinelist& lines) {
    target.Clear();
    for (std::int32_t i = 1; i <= lines.Count(); ++i) target.AssignLine(i, *lines.Items(i), false);
}

}  // namespace

// Builds the containers before the widgets, because BuildGraphSide hands fdata_ to the graph, and
// connects the callbacks last, because they reach into nearly every widget.
TCorrosionForm::TCorrosionForm(const DataLibraryState& library, platform::IMessageSink& messages,
                               QWidget* parent)
    : QDialog(parent),
      library_(library),
      messages_(messages),
      analysis_(messages),
      fdata_(std::make_unique<TZtdata>()),
      markers_(std::make_unique<TZtdata>()),
      raaklijnen_(std::make_unique<TZtdata>()) {
    setWindowTitle(QStringLiteral("Corrosion Analysis"));
    // A new container holds demo curves, which would show up in the graph if they were not
    // removed.
    fdata_->Clear();
    markers_->Clear();
    raaklijnen_->Clear();
    // The chain curve, markers, fitted lines lets the graph draw all three although it is given
    // only fdata_.
    fdata_->SetSlaveContainer(markers_.get());
    markers_->SetSlaveContainer(raaklijnen_.get());
    // With an outlook of their own, the markers can change style and symbol without altering the
    // measured curve; the fitted lines get theirs below for the red colour.
    markers_->SetOwnOutlook(true);
    markers_->OwnOutlook()->linestyle = 0;
    markers_->OwnOutlook()->symbolstyle = kMarkerSymbol;
    raaklijnen_->SetOwnOutlook(true);
    raaklijnen_->OwnOutlook()->linecolor = kRed;

    // Graph, constants and commands side by side, so that the window with its result table
    // fits a laptop screen.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(BuildGraphSide(), 1);
    auto* constantsColumn = new QVBoxLayout();
    auto* constants = new QGroupBox(QStringLiteral("Constants"), this);
    BuildConstants(constants);
    constantsColumn->addWidget(constants);
    constantsColumn->addStretch(1);
    top->addLayout(constantsColumn);
    auto* commandsColumn = new QVBoxLayout();
    // Creates panel4_, so it has to run before the panel is added to the column.
    BuildButtons();
    commandsColumn->addWidget(panel4_);
    auto* markerBox = new QGroupBox(QStringLiteral("Potential range markers"), this);
    BuildMarkers(markerBox);
    commandsColumn->addWidget(markerBox);
    commandsColumn->addStretch(1);
    top->addLayout(commandsColumn);
    layout->addLayout(top, 1);

    // Eight rows by four columns is also what the loops in ShowTable and the rectangle in
    // Button1Click assume; change them together.
    resultGrid_ = new QTableWidget(8, 4, this);
    resultGrid_->setObjectName(QStringLiteral("resultGrid"));
    // Qt's headers are hidden because row 0 and column 0 of the grid itself serve as headers.
    resultGrid_->horizontalHeader()->hide();
    resultGrid_->verticalHeader()->hide();
    resultGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultGrid_->setColumnWidth(0, 120);
    // The whole table shows: eight rows, no scrolling.
    resultGrid_->setFixedHeight(8 * resultGrid_->verticalHeader()->defaultSectionSize() +
                                2 * resultGrid_->frameWidth());
    layout->addWidget(resultGrid_);
    statusBar1_ = new QLabel(this);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(statusBar1_);

    // ShowAnalysis writes to the marker edits, the status label and the table, so the analysis may
    // only call back once these exist.
    analysis_.OnRedraw = [this] { ShowAnalysis(); };
    fGraph_->OnMousePosition = [this](long double x, long double y) { GraphPointPicked(x, y); };
    // Creates the cell items, so that the grid has its shaded header cells before any data are
    // set.
    ShowTable();
}

// The callbacks capture this form and are dropped first, so that nothing calls into it while it is
// being torn down.
TCorrosionForm::~TCorrosionForm() {
    analysis_.OnRedraw = nullptr;
    fGraph_->OnMousePosition = nullptr;
    // The graph is a child widget and is deleted by the QWidget base destructor, after the
    // members. By then fdata_ is gone, so the graph must let go of it here.
    fGraph_->SetDataContainer(nullptr);
}

void TCorrosionForm::SetGraphMenu(QMenu* menu) { fGraph_->SetPopupMenu(menu); }

// Returns the tool bar and graph as one widget and sets fGraph_, which the view methods and
// ShowAnalysis use without a null check.
QWidget* TCorrosionForm::BuildGraphSide() {
    auto* side = new QWidget(this);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(side);
    linearButton_ = ToolButton(bar, "Linear", true);
    logButton_ = ToolButton(bar, "Log", true);
    // Setting the state from code emits no clicked signal, so no handler runs here. The titles set
    // further down therefore have to match this initial state by hand: linear current against
    // potential.
    linearButton_->setChecked(true);
    bar->addSeparator();
    ieToolButton_ = ToolButton(bar, "i vs E", true);
    eiToolButton_ = ToolButton(bar, "E vs i", true);
    ieToolButton_->setChecked(true);
    bar->addSeparator();
    QToolButton* copyPlot = ToolButton(bar, "Copy plot", false);
    QToolButton* rescale = ToolButton(bar, "Rescale", false);
    layout->addWidget(bar);
    fGraph_ = new TZtGraph(side);
    fGraph_->setObjectName(QStringLiteral("fGraph"));
    fGraph_->setMinimumSize(480, 340);
    Tlegend& legend = fGraph_->Graphattributes().mlegends;
    Taxisoutlook& axes = fGraph_->Graphattributes().maxisoutlook;
    legend.TitleLabel = "Corrosion rate analysis";
    SetTitledAxis(axes.Xaxis, legend.XaxisLabel, "Potential ", "V");
    SetTitledAxis(axes.Yaxis, legend.YaxisLabel, "Current ", "A");
    fGraph_->SetDataContainer(fdata_.get());
    layout->addWidget(fGraph_, 1);
    connect(linearButton_, &QToolButton::clicked, this, &TCorrosionForm::linearButtonClick);
    connect(logButton_, &QToolButton::clicked, this, &TCorrosionForm::ToolButton2Click);
    // A click has already toggled the button when this runs, so clicking the active view would
    // switch it off and leave neither button down. Both states are set explicitly, and before the
    // handler, which reads eiToolButton_ to choose the view.
    connect(ieToolButton_, &QToolButton::clicked, this, [this] {
        eiToolButton_->setChecked(false);
        ieToolButton_->setChecked(true);
        IEToolButtonClick();
    });
    connect(eiToolButton_, &QToolButton::clicked, this, [this] {
        ieToolButton_->setChecked(false);
        eiToolButton_->setChecked(true);
        IEToolButtonClick();
    });
    connect(copyPlot, &QToolButton::clicked, this, &TCorrosionForm::ToolButton8Click);
    connect(rescale, &QToolButton::clicked, this, &TCorrosionForm::ToolButton1Click);
    return side;
}

// Lays out the constants in three columns: caption, field, unit. The fields take rows 0 to 2, the
// copy button row 3 and the box with the slopes row 4, the last two spanning all columns.
void TCorrosionForm::BuildConstants(QWidget* box) {
    auto* grid = new QGridLayout(box);
    areaedit_ = MakeNumberField(box, "Areaedit", kAreaField);
    eqweightedit_ = MakeNumberField(box, "eqweightedit", kEqWeightField);
    densityedit_ = MakeNumberField(box, "densityedit", kDensityField);
    const std::array<std::tuple<const char*, TKedit*, const char*>, 3> rows = {{
        {"Surface area", areaedit_, "cm^2"},
        {"Equivalent weight", eqweightedit_, "gr"},
        {"Density", densityedit_, "gr/cm^3"},
    }};
    int row = 0;
    for (const auto& [caption, field, unit] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), box), row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(unit), box), row, 2);
        ++row;
    }
    copydataoptionsButton3_ = new QPushButton(QStringLiteral("Copy values from Data Options"), box);
    grid->addWidget(copydataoptionsButton3_, row++, 0, 1, 3);
    auto* slopes = new QGroupBox(QStringLiteral("Tafel slopes for Pol.Res. analysis"), box);
    auto* slopeGrid = new QGridLayout(slopes);
    baedit_ = MakeNumberField(slopes, "Baedit", kTafelSlopeField);
    bcedit_ = MakeNumberField(slopes, "Bcedit", kTafelSlopeField);
    slopeGrid->addWidget(new QLabel(QStringLiteral("Anodic slope Ba"), slopes), 0, 0);
    slopeGrid->addWidget(baedit_, 0, 1);
    slopeGrid->addWidget(new QLabel(QStringLiteral("V/dec"), slopes), 0, 2);
    slopeGrid->addWidget(new QLabel(QStringLiteral("Cathodic slope Bc"), slopes), 1, 0);
    slopeGrid->addWidget(bcedit_, 1, 1);
    slopeGrid->addWidget(new QLabel(QStringLiteral("V/dec"), slopes), 1, 2);
    grid->addWidget(slopes, row, 0, 1, 3);
    connect(copydataoptionsButton3_, &QPushButton::clicked, this,
            &TCorrosionForm::copydataoptionsButton3Click);
}

// What is placed on panel4_ is blocked while an analysis runs or waits for markers, because Start
// disables the panel as a whole. That includes "Exit" and the result buttons, but not the marker
// box or the graph's tool bar.
void TCorrosionForm::BuildButtons() {
    panel4_ = new QWidget(this);
    panel4_->setObjectName(QStringLiteral("Panel4"));
    auto* grid = new QGridLayout(panel4_);
    slopebutton_ = new QPushButton(QStringLiteral("Slope Analysis"), panel4_);
    tafelButton_ = new QPushButton(QStringLiteral("Tafel Analysis"), panel4_);
    modelButton_ = new QPushButton(QStringLiteral("Model Analysis"), panel4_);
    // Buttons and hints are paired by index: slope, Tafel, model. Slope and model share the hint
    // for two markers, Tafel asks for four.
    const std::array<QPushButton*, 3> buttons = {slopebutton_, tafelButton_, modelButton_};
    const std::array<const char*, 3> hints = {kTwoMarkerHint, kFourMarkerHint, kTwoMarkerHint};
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        buttons[k]->setCheckable(true);
        grid->addWidget(buttons[k], static_cast<int>(k), 0);
        hints_[k] = new QLabel(QString::fromLatin1(hints[k]), panel4_);
        // Hints start hidden to agree with the automatic box, which is checked below without its
        // click handler running.
        hints_[k]->hide();
        grid->addWidget(hints_[k], static_cast<int>(k), 1);
    }
    autoCheckBox_ = new QCheckBox(QStringLiteral("Automatic analysis"), panel4_);
    autoCheckBox_->setChecked(true);
    logfitCheckBox_ = new QCheckBox(QStringLiteral("minimize logarithmic errors"), panel4_);
    grid->addWidget(autoCheckBox_, 3, 0, 1, 2);
    grid->addWidget(logfitCheckBox_, 4, 0, 1, 2);
    auto* clearResults = new QPushButton(QStringLiteral("Clear results"), panel4_);
    auto* copyResults = new QPushButton(QStringLiteral("Copy results"), panel4_);
    auto* exitButton = new QPushButton(QStringLiteral("Exit"), panel4_);
    grid->addWidget(clearResults, 5, 0);
    grid->addWidget(copyResults, 5, 1);
    grid->addWidget(exitButton, 6, 1);
    connect(slopebutton_, &QPushButton::clicked, this, &TCorrosionForm::SlopeAnalysisExecute);
    connect(tafelButton_, &QPushButton::clicked, this, &TCorrosionForm::TafelanalysisExecute);
    connect(modelButton_, &QPushButton::clicked, this, &TCorrosionForm::ModelanalysisExecute);
    connect(autoCheckBox_, &QCheckBox::clicked, this, &TCorrosionForm::AutoCheckBoxClick);
    connect(clearResults, &QPushButton::clicked, this, &TCorrosionForm::Button5Click);
    connect(copyResults, &QPushButton::clicked, this, &TCorrosionForm::Button1Click);
    connect(exitButton, &QPushButton::clicked, this, &TCorrosionForm::Button2Click);
}

// Makes the four read-only edits that ShowAnalysis fills; the user cannot type a potential here.
void TCorrosionForm::BuildMarkers(QWidget* box) {
    auto* grid = new QGridLayout(box);
    for (std::size_t k = 0; k < markerEdits_.size(); ++k) {
        // Fills column by column, each marker taking three grid columns for caption, edit and
        // unit. Ea1 (k = 0) lands at row 0, column 0, Ea2 at 1, 0, Ec1 (k = 2) at 0, 3 and Ec2 at
        // 1, 3.
        const int row = static_cast<int>(k % 2);
        const int column = static_cast<int>(k / 2) * 3;
        grid->addWidget(new QLabel(QString::fromLatin1(kMarkerCaptions[k]), box), row, column);
        markerEdits_[k] = new QLineEdit(box);
        markerEdits_[k]->setObjectName(QString::fromLatin1(kMarkerCaptions[k]));
        markerEdits_[k]->setReadOnly(true);
        markerEdits_[k]->setMaximumWidth(70);
        grid->addWidget(markerEdits_[k], row, column + 1);
        grid->addWidget(new QLabel(QStringLiteral("V"), box), row, column + 2);
    }
    auto* clear = new QPushButton(QStringLiteral("Clear"), box);
    grid->addWidget(clear, 2, 0, 1, 6);
    connect(clear, &QPushButton::clicked, this, &TCorrosionForm::Button4Click);
}

// Keeps pointers into the result, which must therefore outlive the window. The index is rebuilt
// before the lookup by name, and the child set, which may be absent, before the analysis receives
// the parameter. Fields are filled after analysis_.SetData, as they show the constants it holds
// from then on.
void TCorrosionForm::SetData(TD_result& result) {
    result.OptionSet.RebuildIndex();
    Tmethodparameter& corrosion = result.OptionSet.ParamByName("Corrosion");
    if (corrosion.ChildSet) corrosion.ChildSet->RebuildIndex();
    methodSet_ = &result.MethodSet;
    analysis_.SetData(result, &corrosion, methodSet_);
    const CorrosionConstants& constants = analysis_.Constants;
    areaedit_->Setvalue(constants.area);
    eqweightedit_->Setvalue(constants.equivalentWeight);
    densityedit_->Setvalue(constants.density);
    baedit_->Setvalue(constants.ba);
    bcedit_->Setvalue(constants.bc);
    ShowAnalysis();
    // Scaling comes after ShowAnalysis, because only then does the graph's container hold the new
    // curve.
    fGraph_->Autoscale();
}

// Takes all five values or none: one bad field returns false before any constant is written, so
// the analysis never sees a mix of old and new numbers.
bool TCorrosionForm::TakeConstants() {
    if (!TakeFieldValues({{areaedit_, "Surface area"},
                          {eqweightedit_, "Equivalent weight"},
                          {densityedit_, "Density"},
                          {baedit_, "Anodic slope Ba"},
                          {bcedit_, "Cathodic slope Bc"}},
                         messages_))
        return false;
    CorrosionConstants& constants = analysis_.Constants;
    constants.area = areaedit_->value();
    constants.equivalentWeight = eqweightedit_->value();
    constants.density = densityedit_->value();
    constants.ba = baedit_->value();
    constants.bc = bcedit_->value();
    return true;
}

// Switches to the linear axis only when it is not already active, because the switch rescales the
// graph and would discard the section the user is looking at.
void TCorrosionForm::SlopeAnalysisExecute() {
    if (!linearButton_->isChecked()) ApplyLinearView();
    Start(CorrosionMode::Slope);
}

// The mirror case of the slope analysis: it works in the logarithmic view and changes to it only
// from the linear one.
void TCorrosionForm::TafelanalysisExecute() {
    if (linearButton_->isChecked()) ApplyLogView();
    Start(CorrosionMode::Tafel);
}

// Leaves the axis as the user set it. The fit option must be stored before Start, which may run
// the analysis at once.
void TCorrosionForm::ModelanalysisExecute() {
    analysis_.LogarithmicFitChecked = logfitCheckBox_->isChecked();
    Start(CorrosionMode::Model);
}

// Common path of the three analyses. It ends either finished, with the panel released by
// AfterAnalysis, or waiting for markers, with the panel still disabled and the chosen button down;
// GraphPointPicked then completes it.
void TCorrosionForm::Start(CorrosionMode mode) {
    QPushButton* button = mode == CorrosionMode::Slope   ? slopebutton_
                          : mode == CorrosionMode::Tafel ? tafelButton_
                                                         : modelButton_;
    if (!TakeConstants()) {
        // The click has already pressed the checkable button, so a refused start has to release it
        // again.
        button->setChecked(false);
        return;
    }
    button->setChecked(true);
    // Disabled before the analysis starts and kept so while it waits for markers, so that no
    // second analysis can be started from the panel in between.
    panel4_->setEnabled(false);
    // An exception must not leave a Qt slot, so it becomes a message; the code below still runs,
    // which shows the current state and frees the panel if no markers are awaited.
    try {
        analysis_.StartAnalysis(mode, autoCheckBox_->isChecked(), library_.Inches());
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
    ShowAnalysis();
    if (!analysis_.AwaitingMarkers()) AfterAnalysis();
}

// Clicks outside marker placing are ignored. The flag for "E vs i" goes along because the axes are
// swapped in that view. Each accepted click redraws everything, and the one after which no marker
// is awaited releases the panel.
void TCorrosionForm::GraphPointPicked(long double x, long double y) {
    if (!analysis_.AwaitingMarkers()) return;
    try {
        analysis_.GraphPointPicked(x, y, eiToolButton_->isChecked(), library_.Inches());
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
    ShowAnalysis();
    if (!analysis_.AwaitingMarkers()) AfterAnalysis();
}

// Undoes what Start did to the panel. All three buttons are released, so the caller need not know
// which analysis ran.
void TCorrosionForm::AfterAnalysis() {
    panel4_->setEnabled(true);
    for (QPushButton* button : {slopebutton_, tafelButton_, modelButton_})
        button->setChecked(false);
}

// Copies the state of the analysis to the screen; the graph draws these copies, not the lines in
// analysis_. The containers are filled first, then notified, and the graph is refreshed at the
// end, so that it draws the complete new state.
void TCorrosionForm::ShowAnalysis() {
    fdata_->AssignLine(1, analysis_.Data(), false);
    CopyLines(*markers_, analysis_.Markers());
    CopyLines(*raaklijnen_, analysis_.FittedLines());
    fdata_->Notify(TZtContainer::kNotifyChanged);
    for (std::size_t k = 0; k < markerEdits_.size(); ++k)
        markerEdits_[k]->setText(ToQString(analysis_.MarkerTexts()[k]));
    statusBar1_->setText(ToQString(analysis_.StatusText()));
    ShowTable();
    fGraph_->Refresh();
}

// Rewrites all 32 cells, so an entry that has become empty also disappears from the grid.
void TCorrosionForm::ShowTable() {
    const CorrosionResultTable& table = analysis_.ResultTable();
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString text =
                ToQString(table[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
            QTableWidgetItem* item = resultGrid_->item(row, column);
            // Items are made on the first pass and reused afterwards. The header shade is set only
            // then, for row 0 and column 0, which is 8 + 4 - 1 = 11 cells.
            if (item == nullptr) {
                item = new QTableWidgetItem();
                if (row == 0 || column == 0) item->setBackground(palette().button());
                resultGrid_->setItem(row, column, item);
            }
            item->setText(text);
        }
    }
}

// Does nothing until SetData has supplied the method set. Only area, equivalent weight and density
// are written back to their fields; the two slope fields keep their content.
void TCorrosionForm::copydataoptionsButton3Click() {
    if (methodSet_ == nullptr) return;
    analysis_.CopyValuesFromDataOptions(*methodSet_);
    areaedit_->Setvalue(analysis_.Constants.area);
    eqweightedit_->Setvalue(analysis_.Constants.equivalentWeight);
    densityedit_->Setvalue(analysis_.Constants.density);
}

// The hints tell which markers to click, so they show only when automatic analysis is off.
void TCorrosionForm::AutoCheckBoxClick() {
    const bool automatic = autoCheckBox_->isChecked();
    for (QLabel* hint : hints_) hint->setVisible(!automatic);
}

// Updates the table alone; the marker texts and the graph are not refreshed from here.
void TCorrosionForm::Button5Click() {
    analysis_.ClearResults();
    ShowTable();
}

void TCorrosionForm::Button1Click() {
    // The rectangle names its last column and row inclusively: columns 0 to 3 and rows 0 to 7, the
    // entire table with its headers.
    CopyGridToClipboard(TableCells(*resultGrid_), GridRect{0, 0, 3, 7});
}

// A bad field keeps the window open, so the user can correct it. The form stores the constants
// only here; closing the window by its frame does not pass through this method.
void TCorrosionForm::Button2Click() {
    if (!TakeConstants()) return;
    analysis_.StoreConstants();
    close();
}

void TCorrosionForm::linearButtonClick() { ApplyLinearView(); }

void TCorrosionForm::ToolButton2Click() { ApplyLogView(); }

void TCorrosionForm::ApplyLinearView() { ApplyCurrentAxis(false); }

void TCorrosionForm::ApplyLogView() { ApplyCurrentAxis(true); }

// Sets both buttons itself, since it is also reached from the analyses, where neither was clicked,
// and since clicking a pressed button would have released it.
void TCorrosionForm::ApplyCurrentAxis(bool logarithmic) {
    logButton_->setChecked(logarithmic);
    linearButton_->setChecked(!logarithmic);
    Tlegend& legend = fGraph_->Graphattributes().mlegends;
    Taxisparameters& y = fGraph_->Graphattributes().maxisoutlook.Yaxis;
    y.transform = logarithmic ? ttransform::_log10 : ttransform::_linear;
    // On the logarithmic axis the unit is part of the title, so the separate unit is left empty.
    SetTitledAxis(y, legend.YaxisLabel, logarithmic ? "Log(Current /A)" : "Current ",
                  logarithmic ? "" : "A");
    // The old limits belong to the other scale, so the view is fitted anew after the transform
    // changes.
    fGraph_->Autoscale();
}

// Relies on eiToolButton_ already showing the wanted view, which the click lambdas in
// BuildGraphSide see to. Projection, marker symbol and units change together, and scaling comes
// last so that it works on the new projection.
void TCorrosionForm::IEToolButtonClick() {
    TZtAattributes& attributes = fGraph_->Graphattributes();
    const bool eVersusI = eiToolButton_->isChecked();
    attributes.mlegends.projection = eVersusI ? kProjectionYXZ : kProjectionXYZ;
    markers_->OwnOutlook()->symbolstyle = eVersusI ? kMarkerSymbolEI : kMarkerSymbol;
    attributes.maxisoutlook.Xaxis.SetUnit(eVersusI ? "A" : "V");
    attributes.maxisoutlook.Yaxis.SetUnit(eVersusI ? "V" : "A");
    fGraph_->SelectWindow();
    fGraph_->Autoscale();
}

void TCorrosionForm::ToolButton8Click() { fGraph_->CopyToClipboard(); }

void TCorrosionForm::ToolButton1Click() { fGraph_->Autoscale(); }

// Its button lies outside panel4_, so markers can also be cleared while the analysis waits for
// them.
void TCorrosionForm::Button4Click() {
    analysis_.ClearMarkers();
    ShowAnalysis();
}
