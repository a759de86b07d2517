/*
 * Runs the window in which a circuit is drawn or typed, fitted to impedance data and compared with
 * it in several views. The ImpFittingModel holds the data, the circuit and the fit state, and the
 * widgets mirror it. A typical handler reads the range fields into the model, calls the model
 * inside Guard and then shows the model's texts again. The model reports back through callbacks
 * set in the constructor. During a fit or calibration SetRunning disables the editing controls,
 * and a request to close stops the run and is carried out once the run has returned.
 */
#include "analysis/ui/equifitform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/impcpx_fit.h"
#include "analysis/impedance_files.h"
#include "analysis/ui/analysis_window_kit.h"
#include "analysis/ui/fit_options.h"
#include "analysis/ui/impfit_grid.h"
#include "analysis/ui/sc_grid_widget.h"
#include "graph/ui/z_man.h"
#include "instrument/envoptionfile.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"

namespace {

// One button of the drawing tool bar. The kind travels as the action's data and becomes
// model_->Tool when the button is down.
struct ToolItem {
    const char* caption;
    const char* name;
    std::uint8_t kind;
};

// "del" carries kEmpty, the same kind the model gets when no tool is down, so pressing a cell with
// either passes the same tool to PlaceTool.
constexpr ToolItem kTools[] = {
    {"R", "ToolButton1", sc_kind::kR},     {"C", "ToolButton2", sc_kind::kC},
    {"W", "ToolButton3", sc_kind::kW},     {"  Q  ", "ToolButton4", sc_kind::kQ},
    {"L", "ToolButton5", sc_kind::kL},     {"T", "ToolButton6", sc_kind::kT},
    {"O", "ToolButton7", sc_kind::kO},     {"G", "ToolButton15", sc_kind::kG},
    {"-", "ToolButton16", sc_kind::kWire}, {"del", "ToolButton19", sc_kind::kEmpty},
};

struct ViewItem {
    const char* caption;
    const char* name;
    ImpView view;
};

// The order must follow the values of ImpView: BuildGraphPage stores the buttons by their position
// here, while ApplyViewToGraph and the idle list find them by the value of the view. A swapped
// entry would check or disable the wrong button.
constexpr ViewItem kViews[] = {
    {"|Z|,Phi", "zphibutton", ImpView::ZPhi},   {"Rs, Cs", "rscsbutton", ImpView::RsCs},
    {"Z', Z''", "z1z2button", ImpView::Z1Z2},   {"Y', Y''", "y1y2button", ImpView::Y1Y2},
    {"errors", "errorbutton", ImpView::Errors},
};

QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Both ends of the fit range get the same limits, kFitRangeMin to kFitRangeMax; that start lies
// before end is not checked here.
TKedit* RangeEdit(const char* name, QWidget* parent) {
    return MakeNumberField(parent, name, {0, kFitRangeMin, kFitRangeMax, "#0."});
}

// Reads a table as text, row by row. A cell that never got an item is null in Qt and becomes an
// empty string, so each row has exactly columnCount() entries: a table of 2 rows and 3 columns
// gives two rows of three strings, however few cells are filled. Header texts are not included.
std::vector<std::vector<std::string>> CellsOf(const QTableWidget& table) {
    std::vector<std::vector<std::string>> cells;
    for (int r = 0; r < table.rowCount(); ++r) {
        std::vector<std::string>& row = cells.emplace_back();
        for (int c = 0; c < table.columnCount(); ++c) {
            const QTableWidgetItem* item = table.item(r, c);
            row.push_back(item ? item->text().toStdString() : std::string());
        }
    }
    return cells;
}

}  // namespace

// The calibrations work on the model, which therefore has to exist before them. The callbacks are
// set after BuildLayout because they reach into its widgets, and the first view is chosen last
// because it needs the graph and the view buttons.
TImpfittingform::TImpfittingform(platform::IMessageSink& messages, platform::IClock* clock,
                                 std::int32_t accessLevel, QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      model_(std::make_unique<ImpFittingModel>(ImpFitObject(), FitOptions(), clock)),
      calibrations_(std::make_unique<ImpCalibrations>(*model_, messages)) {
    setWindowTitle("Kelvo Equivalent  Circuit Evaluator");
    BuildLayout(accessLevel);
    model_->OnGraphChanged = [this] {
        if (graph_) graph_->Refresh();
    };
    model_->OnParametersChanged = [this] { RefreshParameterGrid(); };
    model_->OnProgress = [this] { ShowLabels(); };
    model_->OnProblem = [this](std::string_view text) {
        messages_.ShowMessage(platform::MessageKind::Warning, text);
    };
    // The model knows the points but not the zoom of the graph, so it asks the window whether
    // point k is on screen.
    model_->PointInView = [this](std::int32_t k) { return PointInView(k); };
    ShowModelTexts();
    zphibuttonClick(ImpView::ZPhi);
}

// The callbacks capture this window and are cleared before anything is torn down, so that the
// model cannot call into a half-destroyed form. The graph draws from containers inside the model,
// but as a child widget it is deleted after model_, hence the detaching here.
TImpfittingform::~TImpfittingform() {
    model_->OnGraphChanged = nullptr;
    model_->OnParametersChanged = nullptr;
    model_->OnProgress = nullptr;
    model_->OnProblem = nullptr;
    model_->PointInView = nullptr;
    if (graph_) graph_->SetDataContainer(nullptr);
    // The grid lets go of the "Fit" list before the model that owns it goes.
    if (parameterGrid_) parameterGrid_->Setparametersource(nullptr);
}

void TImpfittingform::SetGraphMenu(QMenu* menu) { graph_->SetPopupMenu(menu); }

// The layout is created first because BuildMenu hangs its menu bar on layout(). The menu may be
// built before the graph exists: its handlers read graph_ only when they are triggered.
void TImpfittingform::BuildLayout(std::int32_t accessLevel) {
    auto* layout = new QHBoxLayout(this);
    BuildMenu(accessLevel);
    layout->addWidget(BuildDrawingSide());
    pages_ = new QTabWidget(this);
    pages_->addTab(BuildGraphPage(), "Graph");
    pages_->addTab(BuildDataPage(), "Data");
    layout->addWidget(pages_, 1);
    // Fits a laptop screen of 1366 x 768 with its title bar.
    resize(1300, 700);
}

// Builds the left column from top to bottom: tools, drawing, circuit texts, fit parameters, start
// values with progress and range, and the status line. Controls that must rest during a run are
// collected in idleWidgets_ and idleActions_ on the way, so a new control that changes the model
// belongs in one of these lists too.
QWidget* TImpfittingform::BuildDrawingSide() {
    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);

    auto* toolBar = new QToolBar(side);
    toolBar->setObjectName("ToolBar1");
    tools_ = new QActionGroup(toolBar);
    // At most one tool is down, and pressing it again releases it. A plain exclusive group would
    // not allow the second press, and the state without a tool could not be reached again.
    tools_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const ToolItem& item : kTools) {
        QAction* action = toolBar->addAction(item.caption);
        action->setObjectName(item.name);
        action->setCheckable(true);
        action->setData(item.kind);
        tools_->addAction(action);
        idleActions_.push_back(action);
    }
    // After a release checkedAction() is null, which is turned into kEmpty here, so the model's
    // tool always matches what the bar shows.
    connect(tools_, &QActionGroup::triggered, this, [this] {
        QAction* down = tools_->checkedAction();
        model_->Tool = down ? static_cast<std::uint8_t>(down->data().toInt()) : sc_kind::kEmpty;
    });
    column->addWidget(toolBar);

    drawing_ = new CircuitGridWidget(model_->Grid(), side);
    drawing_->setObjectName("StringGrid2");
    drawing_->CellCaption = [this](std::int32_t c, std::int32_t r) {
        return model_->CellCaption(c, r);
    };
    // The repaint stands outside Guard, so the drawing is brought up to date even when PlaceTool
    // throws part of the way through.
    connect(drawing_, &CircuitGridWidget::CellPressed, this, [this](int c, int r) {
        Guard([&] { model_->PlaceTool(c, r); });
        drawing_->update();
    });
    column->addWidget(drawing_);
    idleWidgets_.push_back(drawing_);

    auto* panel3 = new QWidget(side);
    panel3_ = panel3;
    // Double-clicks on this panel are caught in eventFilter, which recognises it by panel3_.
    panel3->installEventFilter(this);
    auto* drawingButtons = new QHBoxLayout(panel3);
    drawingButtons->setContentsMargins(0, 0, 0, 0);
    QPushButton* acceptDrawing = Button("Accept", "Button4", panel3);
    QPushButton* clearDrawing = Button("Clear", "Button5", panel3);
    drawingButtons->addWidget(acceptDrawing);
    drawingButtons->addWidget(clearDrawing);
    drawingButtons->addStretch();
    connect(acceptDrawing, &QPushButton::clicked, this, &TImpfittingform::Button4Click);
    connect(clearDrawing, &QPushButton::clicked, this, &TImpfittingform::Button5Click);
    column->addWidget(panel3);

    auto* panel4 = new QWidget(side);
    auto* modelRow = new QHBoxLayout(panel4);
    modelRow->setContentsMargins(0, 0, 0, 0);
    equationedit_ = new QLineEdit(panel4);
    equationedit_->setObjectName("equationedit");
    equationcombo_ = new QComboBox(panel4);
    equationcombo_->setObjectName("equationcombo");
    equationcombo_->setEditable(true);
    // Typed codes are not added to the list, so the index of an item stays its position in
    // kCircuitTemplates, which is what equationcomboChange passes on to ChooseTemplate.
    equationcombo_->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view item : kCircuitTemplates)
        equationcombo_->addItem(QString::fromUtf8(item.data(), int(item.size())));
    QPushButton* apply = Button("Apply", "eqappplyButton", panel4);
    modelRow->addWidget(new QLabel("Model", panel4));
    modelRow->addWidget(equationedit_, 2);
    modelRow->addWidget(new QLabel("CDC", panel4));
    modelRow->addWidget(equationcombo_, 1);
    modelRow->addWidget(apply);
    connect(equationcombo_, &QComboBox::activated, this, &TImpfittingform::equationcomboChange);
    // Return takes the typed text as the circuit code. findText gives the template's index on an
    // exact match and -1 for any other code, so the text is put into the model before
    // ChooseTemplate sees the index.
    connect(equationcombo_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const int index = equationcombo_->findText(equationcombo_->currentText());
        model_->CircuitCode = equationcombo_->currentText().toStdString();
        equationcomboChange(index);
    });
    connect(apply, &QPushButton::clicked, this, &TImpfittingform::eqappplyButtonClick);
    column->addWidget(panel4);

    parameterPanel_ = new QWidget(side);
    parameterPanel_->setObjectName("Panel1");
    // The index is rebuilt before "Fit" is looked up by name; RefreshParameterGrid keeps the same
    // order.
    model_->Set().RebuildIndex();
    parameterGrid_ = CreateFitParameterGrid(*parameterPanel_, model_->Set().ParamByName("Fit"));
    column->addWidget(parameterPanel_, 1);

    auto* panel7 = new QWidget(side);
    auto* fitRow = new QHBoxLayout(panel7);
    fitRow->setContentsMargins(0, 0, 0, 0);
    QPushButton* startValues = Button("Calc. Startvalues", "startvalueButton", panel7);
    connect(startValues, &QPushButton::clicked, this, &TImpfittingform::startvalueButtonClick);
    progressGroup_ = new QGroupBox("Fit progress", panel7);
    auto* progress = new QVBoxLayout(progressGroup_);
    iterationLabel_ = new QLabel("0", progressGroup_);
    iterationLabel_->setObjectName("iterationLabel");
    chisquareLabel_ = new QLabel("0.0E+00", progressGroup_);
    chisquareLabel_->setObjectName("chisquareLabel");
    progress->addWidget(iterationLabel_);
    progress->addWidget(chisquareLabel_);
    auto* rangeGroup = new QGroupBox("Fit range", panel7);
    auto* range = new QVBoxLayout(rangeGroup);
    startindexedit_ = RangeEdit("startindexedit", rangeGroup);
    endindexedit_ = RangeEdit("endindexedit", rangeGroup);
    visualrangeCheckBox_ = new QCheckBox("visual range", rangeGroup);
    visualrangeCheckBox_->setObjectName("visualrangeCheckBox");
    range->addWidget(startindexedit_);
    range->addWidget(endindexedit_);
    range->addWidget(visualrangeCheckBox_);
    fitRow->addWidget(startValues, 0, Qt::AlignTop);
    fitRow->addWidget(progressGroup_, 1);
    fitRow->addWidget(rangeGroup);
    column->addWidget(panel7);
    // The last fit's verdict or error, the width of the column so that a long message fits.
    statusLabel_ = new QLabel(side);
    statusLabel_->setObjectName("statusLabel");
    statusLabel_->setWordWrap(true);
    column->addWidget(statusLabel_);

    // Disabling a parent disables its children in Qt, so parameterPanel_ stands for the whole
    // parameter grid and rangeGroup for both range fields and the check box. The status line and
    // the progress labels are left out because they only display.
    for (QWidget* w :
         std::initializer_list<QWidget*>{acceptDrawing, clearDrawing, equationedit_, equationcombo_,
                                         apply, parameterPanel_, startValues, rangeGroup})
        idleWidgets_.push_back(w);
    // Room for kGridSize cells side by side plus 30 pixels for margins and frame. The width is
    // fixed, so any extra width of the window goes to the pages on the right.
    side->setFixedWidth(CircuitGridWidget::kCellWidth * kGridSize + 30);
    return side;
}

// Builds the graph page: view and style buttons above, the graph in the middle, the run and close
// buttons below.
QWidget* TImpfittingform::BuildGraphPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout();
    const auto toolButton = [&](const char* caption, const char* name) {
        auto* button = new QToolButton(page);
        button->setText(caption);
        button->setObjectName(name);
        bar->addWidget(button);
        return button;
    };
    QToolButton* rescale = toolButton("Rescale", "ToolButton8");
    style2DButton_ = toolButton("2D", "ToolButton10");
    style3DButton_ = toolButton("3D", "ToolButton11");
    QToolButton* options = toolButton("Option", "ToolButton13");
    QToolButton* outlook = toolButton("Data", "ToolButton14");
    bar->addSpacing(20);
    for (std::size_t i = 0; i < std::size(kViews); ++i) {
        QToolButton* view = toolButton(kViews[i].caption, kViews[i].name);
        view->setCheckable(true);
        // Auto-exclusive buttons with the same parent behave like radio buttons, so checking one
        // view releases the previous one. The other tool buttons on the page are not checkable and
        // take no part.
        view->setAutoExclusive(true);
        viewButtons_[i] = view;
        // The handler outlives the loop, so it captures its own copy of the view.
        const ImpView v = kViews[i].view;
        connect(view, &QToolButton::clicked, this, [this, v] { zphibuttonClick(v); });
    }
    bar->addStretch();
    column->addLayout(bar);
    graph_ = new TZtGraph(page);
    graph_->setObjectName("ZtGraph1");
    column->addWidget(graph_, 1);
    connect(rescale, &QToolButton::clicked, this, [this] { graph_->Autoscale(); });
    // The style is written straight into the graph's attributes and not into the model. It lasts
    // until ApplyViewToGraph runs again and sets the style of the chosen view.
    connect(style2DButton_, &QToolButton::clicked, this, [this] {
        graph_->Graphattributes().mlegends.Graphstyle1 = 0;
        graph_->Refresh();
    });
    connect(style3DButton_, &QToolButton::clicked, this, [this] {
        graph_->Graphattributes().mlegends.Graphstyle1 = 1;
        graph_->Refresh();
    });
    connect(options, &QToolButton::clicked, this, [this] { graph_->ShowClientOptions(); });
    connect(outlook, &QToolButton::clicked, this, [this] { graph_->ShowOutlookOptions(); });

    auto* buttons = new QHBoxLayout();
    QPushButton* simulate = Button("Simulate", "Simulatebutton1", page);
    QPushButton* execute = Button("Execute", "executeButton1", page);
    stopButton_ = Button("Stop", "Button6", page);
    QPushButton* accept = Button("Accept", "Button1", page);
    QPushButton* cancel = Button("Cancel", "cancelButton", page);
    for (QPushButton* b : {simulate, execute, stopButton_, accept, cancel}) buttons->addWidget(b);
    buttons->addStretch();
    column->addLayout(buttons);
    connect(simulate, &QPushButton::clicked, this, &TImpfittingform::Simulatebutton1Click);
    connect(execute, &QPushButton::clicked, this, [this] { executeButton1Click(); });
    connect(stopButton_, &QPushButton::clicked, this, &TImpfittingform::Button6Click);
    connect(accept, &QPushButton::clicked, this, &TImpfittingform::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &TImpfittingform::cancelButtonClick);
    // "Stop" and "Cancel" are missing from this list on purpose of the run: both must answer while
    // a fit is going on, the first to end it, the second to end it and close.
    for (QWidget* w : std::initializer_list<QWidget*>{simulate, execute, accept, rescale, options,
                                                      outlook, style2DButton_, style3DButton_})
        idleWidgets_.push_back(w);
    // The errors view alone is locked during a run, because choosing it starts a simulation on the
    // model. The other views only switch what the graph draws.
    idleWidgets_.push_back(viewButtons_[static_cast<std::size_t>(ImpView::Errors)]);
    return page;
}

QWidget* TImpfittingform::BuildDataPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout();
    struct TableItem {
        const char* caption;
        const char* name;
        ImpTable table;
    };
    const TableItem tables[] = {
        {"Phi |Z|", "ToolButton17", ImpTable::PhiZ},
        {"Z'  Z''", "ToolButton18", ImpTable::Z1Z2},
        {"Phi |Z| model", "ToolButton21", ImpTable::PhiZModel},
        {"Z'  Z'' model", "ToolButton22", ImpTable::Z1Z2Model},
    };
    for (const TableItem& item : tables) {
        auto* button = new QToolButton(page);
        button->setText(item.caption);
        button->setObjectName(item.name);
        bar->addWidget(button);
        // The tables array is local to this function, so the handler keeps a copy of the enum
        // value and no reference to the entry.
        const ImpTable table = item.table;
        connect(button, &QToolButton::clicked, this, [this, table] { ShowTable(table); });
    }
    auto* copy = new QToolButton(page);
    copy->setText("Copy data");
    copy->setObjectName("ToolButton20");
    bar->addWidget(copy);
    bar->addStretch();
    connect(copy, &QToolButton::clicked, this, &TImpfittingform::ToolButton20Click);
    column->addLayout(bar);
    // The size is only a start: ShowTable sets its own row and column count each time.
    impdataGrid_ = new QTableWidget(25, 25, page);
    impdataGrid_->setObjectName("impdataGrid");
    impdataGrid_->horizontalHeader()->setDefaultSectionSize(100);
    impdataGrid_->horizontalHeader()->hide();
    impdataGrid_->verticalHeader()->hide();
    impdataGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(impdataGrid_, 1);
    return page;
}

// Entries made through item() are also put into idleActions_, so the menu commands cannot change
// the data or start a second run while one is going on. The handler may be a member function or a
// lambda; in both cases the connection ends with this window.
void TImpfittingform::BuildMenu(std::int32_t accessLevel) {
    auto* bar = new QMenuBar(this);
    const auto item = [&](QMenu* menu, const char* caption, const char* name, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        idleActions_.push_back(action);
        return action;
    };
    QMenu* file = bar->addMenu("File");
    item(file, "load fitresult", "loadfitresult1", &TImpfittingform::loadfitresult1Click);
    item(file, "save fitresult", "savefitresult1", &TImpfittingform::savefitresult1Click);
    item(file, "load Zplot data", "loaddata1", &TImpfittingform::loaddata1Click);
    item(file, "save as Zplot file", "saveasZplot1", &TImpfittingform::saveasZplot1Click);
    QMenu* edit = bar->addMenu("Edit");
    item(edit, "Copy Graph", "CopyGraph1", [this] { graph_->CopyToClipboard(); });
    item(edit, "Copy fit parameters", "Copyfitparameters1",
         &TImpfittingform::Copyfitparameters1Click);
    item(edit, "Swap Z for Y", "SwapZforY1", &TImpfittingform::SwapZforY1Click);
    item(edit, "copy simulated", "copysimulation1", &TImpfittingform::copysimulation1Click);
    item(edit, "Subtract as parallel components", "SubtractasAdmittance1",
         &TImpfittingform::SubtractasAdmittance1Click);
    item(edit, "Subtract as series components", "SubtractasImpedance1",
         &TImpfittingform::SubtractasImpedance1Click);
    QMenu* options = bar->addMenu("Options");
    item(options, "Fitting options", "Fittingoptions1", &TImpfittingform::Fittingoptions1Click);
    QMenu* calibrations = bar->addMenu("Calibrations");
    calibrations->setObjectName("Calibrations1");
    struct CalibrationItem {
        const char* name;
        CalibrationHandler handler;
    };
    const CalibrationItem items[] = {
        {"Xgain1", CalibrationHandler::Xgain},
        {"Ygain1", CalibrationHandler::Ygain},
        {"LPF1", CalibrationHandler::LPF},
        {"HFresiduals1", CalibrationHandler::HFresiduals},
        {"Cf1", CalibrationHandler::Cf},
        {"Celectrometer1", CalibrationHandler::Celectrometer},
        {"Cmulti101", CalibrationHandler::Cmulti10},
        {"Cp1", CalibrationHandler::Cp},
    };
    for (const CalibrationItem& c : items) {
        const CalibrationHandler handler = c.handler;
        // The string is a named local so that the pointer from c_str() stays valid throughout the
        // call to item().
        const std::string caption(CalibrationCaption(handler));
        item(calibrations, caption.c_str(), c.name, [this, handler] { RunCalibration(handler); });
        if (handler == CalibrationHandler::HFresiduals) calibrations->addSeparator();
    }
    // The menu is built in any case and only shown at access level 2 exactly; with level 1 or 3 it
    // stays hidden.
    calibrations->menuAction()->setVisible(accessLevel == 2);
    layout()->setMenuBar(bar);
}

// Turns a std::exception from the model into an error message, so that it does not pass through
// Qt's event loop. Nothing is rolled back, and the caller carries on after the call; that is why
// handlers refresh their widgets afterwards without asking whether the action succeeded.
// Exceptions of other types are not caught.
void TImpfittingform::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
}

// Overwrites both circuit fields with the model's texts, so an equation typed but not yet applied
// is lost. The blocker keeps the combo box from announcing the new text as if it had been edited.
void TImpfittingform::ShowModelTexts() {
    equationedit_->setText(QString::fromStdString(model_->EquationText));
    const QSignalBlocker block(equationcombo_);
    equationcombo_->setEditText(QString::fromStdString(model_->CircuitCode));
}

// Called whenever the model reports changed parameters. The list is looked up afresh each time, so
// the grid does not depend on a pointer kept from an earlier state of the set.
void TImpfittingform::RefreshParameterGrid() {
    if (!parameterGrid_) return;
    model_->Set().RebuildIndex();
    RefreshFitParameterGrid(*parameterGrid_, model_->Set().ParamByName("Fit"));
}

void TImpfittingform::ShowLabels() {
    iterationLabel_->setText(QString::fromStdString(model_->IterationText));
    chisquareLabel_->setText(QString::fromStdString(model_->ChisquareText));
}

// Must be called in pairs around a run. Guard between the two calls sees to it that an error from
// the model still reaches the second one, which gives the controls back.
void TImpfittingform::SetRunning(bool running) {
    for (QWidget* w : idleWidgets_) w->setEnabled(!running);
    for (QAction* a : idleActions_) a->setEnabled(!running);
    // The loop above has just enabled every idle widget, including the 2D and 3D buttons. In a
    // view whose styleButtonsOn is false they have to be disabled again, so this must follow the
    // loop.
    if (!running) {
        const bool planar = model_->CurrentViewSetup().styleButtonsOn;
        style2DButton_->setEnabled(planar);
        style3DButton_->setEnabled(planar);
    }
    progressGroup_->setTitle(running ? "Fit progress: fitting (Stop ends it)" : "Fit progress");
}

// Moves the fit range and the "visual range" choice into the model, or returns false at the first
// bad field. Handlers that simulate, fit or calibrate call it first and give up on false.
bool TImpfittingform::ReadRangeFields() {
    // A text the user did not change is not read back (see TKedit::TypedValue); a changed one
    // that is not a row number stops the handler, so that no fit or calibration runs over a
    // range the user did not ask for. When the click that got here took the focus from the
    // field, the field's own range message is on its way and says it once.
    for (const NamedField& f : {NamedField{startindexedit_, "Fit range start"},
                                NamedField{endindexedit_, "Fit range end"}}) {
        const std::string text = f.field->text().toStdString();
        // The cheap comparison comes first: a text equal to the formatted value is accepted as it
        // stands, and only an edited one is checked by CheckText.
        if (text == f.field->FormatValue(f.field->value()) || f.field->CheckText(text)) continue;
        if (!f.field->MessagePending())
            messages_.ShowMessage(platform::MessageKind::Error,
                                  std::string(f.caption) + " " + f.field->Message() +
                                      " (correct the field and try again)");
        return false;
    }
    // Reached only when both fields have passed, so a bad end value never leaves the model with a
    // new start and an old end.
    model_->StartEdit = startindexedit_->value();
    model_->EndEdit = endindexedit_->value();
    model_->VisualRange = visualrangeCheckBox_->isChecked();
    return true;
}

// The counterpart of ReadRangeFields: after a run or simulation the fields take over whatever
// range the model now holds.
void TImpfittingform::ShowRangeFields() {
    startindexedit_->Setvalue(model_->StartEdit);
    endindexedit_->Setvalue(model_->EndEdit);
}

// Tells whether measured point k lies in the visible part of the graph. Outside the |Z|,Phi view
// the graph tests the point itself. In that view the x axis is logarithmic, so only the logarithm
// of column 3 is compared with the x range: a value of 1000 is tested as 3, and 0.01 as -2. The
// sign is dropped, and a zero counts as not visible, because it has no logarithm.
bool TImpfittingform::PointInView(std::int32_t k) {
    if (model_->View != ImpView::ZPhi) return graph_->IsPointInView(1, k);
    const long double f = std::fabs(model_->Measured().Get(3, k));
    return f > 0 && graph_->IsXInRange(std::log10(f));
}

// Texts and drawing are refreshed also after a failed load, so they show what the model really
// holds.
void TImpfittingform::SetData(TD_result& result) {
    Guard([&] { model_->SetData(result); });
    ShowModelTexts();
    drawing_->update();
}

// Ignored during a run, since the model is still being changed. The model takes over its result
// before the dialog closes, because the opener continues as soon as accept() ends the modal loop.
void TImpfittingform::Button1Click() {
    if (model_->Running()) return;
    model_->Accept();
    accept();
}

// Goes through the overridden reject(), so pressing it during a fit stops the fit first and closes
// afterwards.
void TImpfittingform::cancelButtonClick() { reject(); }

// The model turns the drawing into a circuit, and the text fields then show the outcome.
void TImpfittingform::Button4Click() {
    Guard([&] { model_->AcceptDrawing(); });
    ShowModelTexts();
    drawing_->update();
}

// Clears the drawing only; the circuit code and the equation fields keep their texts.
void TImpfittingform::Button5Click() {
    model_->ClearDrawing();
    drawing_->update();
}

// When a range field is bad the template is not chosen, and ShowModelTexts puts the combo box back
// to the circuit code the model still has. The list would otherwise show a circuit that is not in
// use.
void TImpfittingform::equationcomboChange(int index) {
    if (ReadRangeFields()) Guard([&] { model_->ChooseTemplate(index); });
    ShowModelTexts();
    drawing_->update();
}

// The only place where the typed equation reaches the model. The column widths are set again on
// each press, also after an error, and so override widths the user has dragged.
void TImpfittingform::eqappplyButtonClick() {
    if (!ReadRangeFields()) return;
    model_->EquationText = equationedit_->text().toStdString();
    Guard([&] { model_->Apply(); });
    parameterGrid_->setColumnWidth(1, 30);
    parameterGrid_->setColumnWidth(2, 42);
    for (int c = 3; c <= 5; ++c) parameterGrid_->setColumnWidth(c, 72);
}

void TImpfittingform::Simulatebutton1Click() {
    if (!ReadRangeFields()) return;
    Guard([&] { model_->Simulate(); });
    ShowRangeFields();
}

// Runs the fit and returns true only if Execute did; an exception, a bad range field or a run
// already going on gives false. The window stays responsive to "Stop" and closing meanwhile, so
// the Running() test keeps a second start from nesting inside the first.
bool TImpfittingform::executeButton1Click() {
    if (model_->Running() || !ReadRangeFields()) return false;
    bool ranToEnd = false;
    SetRunning(true);
    Guard([&] { ranToEnd = model_->Execute(); });
    SetRunning(false);
    // The labels and range fields are read from the model once more, so they end on its final
    // state and not on that of the last progress report.
    ShowLabels();
    ShowRangeFields();
    statusLabel_->setText(QString::fromStdString(model_->FitData().StatusText));
    // Carries out a close that was asked for during the run. It comes after the last use of the
    // widgets and calls the base version, because the postponing in the override is over.
    if (closeAfterFit_) QDialog::reject();
    return ranToEnd;
}

// Only passes the request on; the controls come back when Execute or the calibration returns to
// its caller.
void TImpfittingform::Button6Click() { model_->Stop(); }

// A circuit without known start values is no error: CalcStartValues returns false and the status
// line says so, while exceptions still bring up a message.
void TImpfittingform::startvalueButtonClick() {
    if (!ReadRangeFields()) return;
    Guard([&] {
        if (!model_->CalcStartValues())
            statusLabel_->setText(QString::fromStdString(
                "no start values are known for the circuit code \"" + model_->CircuitCode + "\""));
    });
    ShowRangeFields();
}

// The dialog works on the model's own parameter set, so there is nothing to copy back and the
// result of exec() is not needed.
void TImpfittingform::Fittingoptions1Click() {
    TfitoptionForm dialog(this);
    dialog.SetParameters(model_->Set());
    dialog.exec();
}

// Carries the setup of the current view over to the graph: titles, axis transforms, style and data
// container. All of it is in place before the single Refresh at the end, so no frame mixes the
// axes of one view with the data of another.
void TImpfittingform::ApplyViewToGraph() {
    const ImpViewSetup setup = model_->CurrentViewSetup();
    TZtAattributes& attributes = graph_->Graphattributes();
    attributes.mlegends.TitleLabel = setup.graph.title;
    attributes.mlegends.XaxisLabel = setup.graph.x.title;
    attributes.mlegends.YaxisLabel = setup.graph.y.title;
    attributes.mlegends.ZaxisLabel = setup.graph.z.title;
    attributes.mlegends.Graphstyle1 = setup.graphStyle;
    attributes.mlegends.XYequalscale = setup.xyEqualScale;
    attributes.maxisoutlook.Xaxis.transform = setup.graph.x.transform;
    attributes.maxisoutlook.Yaxis.transform = setup.graph.y.transform;
    attributes.maxisoutlook.Zaxis.transform = setup.graph.z.transform;
    style2DButton_->setEnabled(setup.styleButtonsOn);
    style3DButton_->setEnabled(setup.styleButtonsOn);
    // The errors live in a container of their own; all other views draw from the measured one.
    // Both belong to the model, which is why the destructor detaches the graph.
    graph_->SetDataContainer(setup.errorContainer ? &model_->ErrorContainer()
                                                  : &model_->MeasuredContainer());
    // setChecked does not emit clicked, so this marks the button without calling zphibuttonClick
    // again. It also covers a view set by code, as in the constructor.
    viewButtons_[static_cast<std::size_t>(model_->View)]->setChecked(true);
    graph_->Refresh();
}

// The errors view needs a current simulation, so one is run before the graph is switched. If a
// range field is bad the simulation is skipped, but the view still changes and shows the errors
// already in the model.
void TImpfittingform::zphibuttonClick(ImpView view) {
    model_->View = view;
    if (view == ImpView::Errors && ReadRangeFields()) Guard([&] { model_->Simulate(); });
    ApplyViewToGraph();
}

// Replaces the contents of the data grid with one of the model's tables. The grid has four
// columns, so rows may hold up to four cells; places left without an item in a shorter row are
// copied as empty text by CellsOf. The grid owns the items and clear() deletes the old ones.
void TImpfittingform::ShowTable(ImpTable table) {
    const std::vector<std::vector<std::string>> rows = model_->Table(table);
    impdataGrid_->clear();
    impdataGrid_->setRowCount(static_cast<int>(rows.size()));
    impdataGrid_->setColumnCount(4);
    impdataGrid_->setColumnWidth(0, 40);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            impdataGrid_->setItem(int(r), int(c),
                                  new QTableWidgetItem(QString::fromStdString(rows[r][c])));
}

void TImpfittingform::ToolButton20Click() {
    // After an empty table was shown there are no rows, and the clipboard keeps its old contents
    // instead of being overwritten with nothing.
    if (impdataGrid_->rowCount() < 1 || impdataGrid_->columnCount() < 1) return;
    QApplication::clipboard()->setText(
        QString::fromStdString(GridCopyText(CellsOf(*impdataGrid_))));
}

void TImpfittingform::Copyfitparameters1Click() {
    if (parameterGrid_->rowCount() < 1 || parameterGrid_->columnCount() < 1) return;
    QApplication::clipboard()->setText(
        QString::fromStdString(GridCopyText(CellsOf(*parameterGrid_))));
}

namespace {

// The file question used when no AskFile function is set. Cancelling gives an empty optional,
// which callers treat as no choice.
std::optional<std::filesystem::path> AskWithDialog(QWidget* parent, TImpfittingform::FileKind kind,
                                                   bool forSaving) {
    const bool zplot = kind == TImpfittingform::FileKind::ZPlot;
    const QString filter = zplot ? "Zplot datafile (*.z)" : "Impedance Fit Result (*.kfr)";
    QFileDialog dialog(parent, QString(), QString(), filter);
    // Completes a name typed without an extension: "run1" becomes "run1.z" for Zplot data and
    // "run1.kfr" for a fit result.
    dialog.setDefaultSuffix(zplot ? "z" : "kfr");
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace

void TImpfittingform::loaddata1Click() {
    const auto path =
        AskFile ? AskFile(FileKind::ZPlot, false) : AskWithDialog(this, FileKind::ZPlot, false);
    if (!path) return;
    // Handled here and not by Guard, so that the message can name the file. DataChanged follows in
    // both cases and brings the window in line with the data the model has.
    try {
        ImportZPlot(*path, *model_);
    } catch (const std::exception& e) {
        messages_.ShowMessage(
            platform::MessageKind::Error,
            "cannot load " + path->string() + ": " + e.what() + " (the result was not changed)");
    }
    model_->DataChanged();
}

void TImpfittingform::saveasZplot1Click() {
    const auto path =
        AskFile ? AskFile(FileKind::ZPlot, true) : AskWithDialog(this, FileKind::ZPlot, true);
    if (!path) return;
    // Writes the measured data only; the simulated curve has to be copied over it with "copy
    // simulated" first if it is to be exported.
    Guard([&] { ExportZPlot(*path, model_->Measured()); });
}

void TImpfittingform::loadfitresult1Click() {
    const auto path = AskFile ? AskFile(FileKind::FitResult, false)
                              : AskWithDialog(this, FileKind::FitResult, false);
    if (path) {
        Guard([&] { LoadFitResult(*path, *model_); });
        ShowModelTexts();
        drawing_->update();
    }
    // Stands outside the condition, so the simulation is also renewed when the file question was
    // cancelled.
    Simulatebutton1Click();
}

void TImpfittingform::savefitresult1Click() {
    const auto path = AskFile ? AskFile(FileKind::FitResult, true)
                              : AskWithDialog(this, FileKind::FitResult, true);
    if (!path) return;
    Guard([&] { SaveFitResult(*path, *model_); });
}

// Changes the model's measured data in place, as the next three handlers do. No earlier state is
// kept here, and DataChanged is called even after an error.
void TImpfittingform::SwapZforY1Click() {
    Guard([&] { SwapZForY(model_->Measured()); });
    model_->DataChanged();
}

// The simulated curve takes the place of the measured one, and from then on fits and subtractions
// work on it.
void TImpfittingform::copysimulation1Click() {
    model_->Measured().Assign(model_->Simulated());
    model_->DataChanged();
}

// Admittances of parallel branches add, so removing a branch means a difference of admittances: 50
// ohm in total with a 100 ohm branch taken out is 1/50 - 1/100 = 1/100, which leaves 100 ohm. Each
// call subtracts once more from what is left.
void TImpfittingform::SubtractasAdmittance1Click() {
    Guard([&] { SubtractParallel(model_->Measured(), model_->Simulated()); });
    model_->DataChanged();
}

// In a series circuit the impedances themselves add: 150 ohm in total less a part of 100 ohm
// leaves 50 ohm.
void TImpfittingform::SubtractasImpedance1Click() {
    Guard([&] { SubtractSeries(model_->Measured(), model_->Simulated()); });
    model_->DataChanged();
}

// Follows the same course as executeButton1Click, with the record to be calibrated as an extra.
// CalibrationTarget supplies the record if it is set, otherwise the current instrument's record is
// used. The result is true only if Run reports that it stored something, so an exception counts as
// not stored.
bool TImpfittingform::RunCalibration(CalibrationHandler handler) {
    if (model_->Running() || !ReadRangeFields()) return false;
    TEnvoptionfile* target =
        CalibrationTarget ? CalibrationTarget() : InstrumentRecords().CurrentInstrumentRecord();
    bool stored = false;
    SetRunning(true);
    Guard([&] { stored = calibrations_->Run(handler, CalibrationContext, target); });
    SetRunning(false);
    ShowModelTexts();
    ShowLabels();
    statusLabel_->setText(QString::fromStdString(model_->FitData().StatusText));
    drawing_->update();
    if (closeAfterFit_) QDialog::reject();
    return stored;
}

// Closing during a run would end the modal loop while Execute is still working on the model. The
// event is therefore refused, the run told to stop and the wish noted in closeAfterFit_, which the
// running handler looks at when it finishes. Without a run the base class handles the event and in
// turn calls reject().
void TImpfittingform::closeEvent(QCloseEvent* event) {
    if (model_->Running()) {
        model_->Stop();
        closeAfterFit_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Esc and "Cancel" arrive here without a close event, so the same postponing is needed as in
// closeEvent.
void TImpfittingform::reject() {
    if (model_->Running()) {
        model_->Stop();
        closeAfterFit_ = true;
        return;
    }
    QDialog::reject();
}

// A double-click beside the drawing's buttons repaints the drawing. The event is then passed on to
// the base class and not swallowed.
bool TImpfittingform::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel3_ && event->type() == QEvent::MouseButtonDblClick) drawing_->update();
    return QDialog::eventFilter(watched, event);
}
