/*
 * Builds the curve analysis dialog and connects its controls to a CurveAnalysis model that holds
 * the projected curve, the fit, the range and the result texts. SetData has to come first because
 * it creates the model; until then the handlers that need one return at once. A handler that
 * changes the curve, the fit or the range calls the model through RunGuarded or directly, then
 * lets ShowModel copy the model's state into three chained containers and the text fields. The
 * graph draws from those containers, so the model stays the single source of what is on screen.
 */
#include "analysis/ui/curve_fit_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "analysis/curve_analysis.h"
#include "analysis/ui/analysis_window_kit.h"
#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/form_helpers.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "parameters/ui/tkedit.h"

namespace {

// Black fit curve.
constexpr std::uint32_t kFitColour = 0;

// The entries keep the order of kAxisTransformNames, because Settings passes the bare combo index
// to the model as the transform number.
QComboBox* TransformList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    for (const char* name : kAxisTransformNames) list->addItem(QString::fromUtf8(name));
    list->setCurrentIndex(0);
    return list;
}

// Both callers pass a start inside the limits: k runs from -10 to 10 and starts at 0, a multiplier
// runs from -1e20 to 1e20 and starts at 1.
TKedit* Field(QWidget* parent, long double min, long double max, long double start) {
    auto* field = new TKedit(parent);
    field->valueFormat = "#0.0##";
    field->min_value = min;
    field->max_value = max;
    field->Setvalue(start);
    return field;
}

}  // namespace

// Widgets are created first and signals connected last, so nothing set up here can run a handler.
// The graph and the containers still hold no curve at the end; SetData supplies it.
TcurveFitform::TcurveFitform(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Curve analysis"));
    // The graph is given fdata_ alone further down. The fit line and the range markers reach it
    // through this chain, which is also why ShowModel notifies only fdata_.
    ChainContainers(fdata_, linedata_, arrowdata_);
    auto* top = new QHBoxLayout(this);

    auto* left = new QVBoxLayout();
    projectionRadioGroup_ = new QGroupBox(QStringLiteral("Projection"), this);
    // The layout installs itself on the group box, and FillProjectionItems gets it back through
    // layout() to add the radio buttons, whose number depends on the data.
    new QVBoxLayout(projectionRadioGroup_);
    projections_ = new QButtonGroup(this);
    left->addWidget(projectionRadioGroup_);
    swapaxisCheckBox_ = new QCheckBox(QStringLiteral("swap axis"), this);
    left->addWidget(swapaxisCheckBox_);

    // The pointers are taken by reference because the members are still unset here; the lambda
    // fills them in for one axis. The box gets no title, since Button1Click writes the caption
    // once the projection is known.
    auto makeAxisBox = [this](QGroupBox*& box, QComboBox*& list, TKedit*& k, TKedit*& multi) {
        box = new QGroupBox(this);
        auto* layout = new QGridLayout(box);
        list = TransformList(box);
        layout->addWidget(list, 0, 0, 1, 2);
        layout->addWidget(new QLabel(QStringLiteral("k"), box), 1, 0);
        k = Field(box, -10, 10, 0);
        layout->addWidget(k, 1, 1);
        layout->addWidget(new QLabel(QStringLiteral("multiplier"), box), 2, 0);
        multi = Field(box, -1e20L, 1e20L, 1);
        layout->addWidget(multi, 2, 1);
    };
    makeAxisBox(VaxisGroupBox_, VaxisComboBox_, KVaxisedit_, multiVedit_);
    makeAxisBox(HaxisGroupBox_, HaxisComboBox_, Khaxisedit_, multiHedit_);
    left->addWidget(VaxisGroupBox_);
    left->addWidget(HaxisGroupBox_);
    availableGroupBox_ = new QGroupBox(this);
    auto* available = new QVBoxLayout(availableGroupBox_);
    // SetData looks these labels up by object name and dereferences the result without a test, so
    // the names must match its own list.
    for (const char* name : {"Label_X", "Label_Y", "Label_Z"}) {
        auto* label = new QLabel(availableGroupBox_);
        label->setObjectName(QString::fromUtf8(name));
        available->addWidget(label);
    }
    availableGroupBox_->hide();
    left->addWidget(availableGroupBox_);
    auto* restore = new QPushButton(QStringLiteral("Restore"), this);
    left->addWidget(restore);
    left->addStretch();
    top->addLayout(left);

    auto* middle = new QVBoxLayout();
    auto* tools = new QHBoxLayout();
    // The position in this list is the index used in the connect calls at the end of the
    // constructor, so captions and connections must be reordered together.
    const char* toolCaptions[] = {"ReScale", "Graph options", "Copy graph", "Copy results",
                                  "Zoom fitrange"};
    QToolButton* toolButtons[5];
    for (int i = 0; i < 5; ++i) {
        toolButtons[i] = MakeToolButton(toolCaptions[i], this);
        tools->addWidget(toolButtons[i]);
    }
    tools->addStretch();
    middle->addLayout(tools);
    fgraph_ = new TZtGraph(this);
    fgraph_->setMinimumSize(480, 320);
    fgraph_->SetDataContainer(&fdata_);
    middle->addWidget(fgraph_, 1);
    top->addLayout(middle, 1);

    auto* right = new QVBoxLayout();
    rangeCheckBox_ = new QCheckBox(QStringLiteral("Click mouse to set fitrange:"), this);
    rangeCheckBox_->setChecked(true);
    right->addWidget(rangeCheckBox_);
    auto* rangeRow = new QHBoxLayout();
    Editstart_ = new QLineEdit(this);
    Editstart_->setReadOnly(true);
    Editend_ = new QLineEdit(this);
    Editend_->setReadOnly(true);
    rangeRow->addWidget(Editstart_);
    rangeRow->addWidget(new QLabel(QStringLiteral("to"), this));
    rangeRow->addWidget(Editend_);
    right->addLayout(rangeRow);
    auto* pages = new QTabWidget(this);
    auto* polynome = new QWidget(pages);
    auto* polyLayout = new QVBoxLayout(polynome);
    auto* orderRow = new QHBoxLayout();
    orderRow->addWidget(new QLabel(QStringLiteral("order"), polynome));
    polyorderComboBox_ = new QComboBox(polynome);
    // Index and polynomial order are the same number, so handlers can pass currentIndex() straight
    // to the model. The preselected index 1 is a straight line.
    for (int order = 0; order <= 9; ++order) polyorderComboBox_->addItem(QString::number(order));
    polyorderComboBox_->setCurrentIndex(1);
    orderRow->addWidget(polyorderComboBox_);
    polyLayout->addLayout(orderRow);
    auto* fit = new QPushButton(QStringLiteral("Apply fit"), polynome);
    polyLayout->addWidget(fit);
    Memo1_ = new QPlainTextEdit(polynome);
    Memo1_->setReadOnly(true);
    polyLayout->addWidget(Memo1_);
    pages->addTab(polynome, QStringLiteral("Polynome"));
    auto* stats = new QWidget(pages);
    auto* statsLayout = new QVBoxLayout(stats);
    auto* calculate = new QPushButton(QStringLiteral("Calculate"), stats);
    statsLayout->addWidget(calculate);
    Memo2_ = new QPlainTextEdit(stats);
    Memo2_->setReadOnly(true);
    statsLayout->addWidget(Memo2_);
    pages->addTab(stats, QStringLiteral("Stats"));
    right->addWidget(pages, 1);
    auto* subtract = new QPushButton(QStringLiteral("Subtract fit"), this);
    right->addWidget(subtract);
    top->addLayout(right);

    // These connections use clicked, idClicked and activated, which Qt emits for user actions and
    // not when code sets a state. Filling the projection list or checking its first button
    // therefore triggers no rebuild, and SetData has to call Button1Click itself.
    connect(restore, &QPushButton::clicked, this, &TcurveFitform::Button1Click);
    connect(projections_, &QButtonGroup::idClicked, this, &TcurveFitform::Button1Click);
    connect(swapaxisCheckBox_, &QCheckBox::clicked, this, &TcurveFitform::Button1Click);
    for (QComboBox* list : {VaxisComboBox_, HaxisComboBox_})
        connect(list, &QComboBox::activated, this, &TcurveFitform::Button1Click);
    for (TKedit* field : {KVaxisedit_, multiVedit_, Khaxisedit_, multiHedit_})
        field->onvalidateEvent = [this](NumericEditValue&) { Button1Click(); };
    connect(fit, &QPushButton::clicked, this, &TcurveFitform::Button2Click);
    connect(polyorderComboBox_, &QComboBox::activated, this, &TcurveFitform::Button2Click);
    connect(subtract, &QPushButton::clicked, this, &TcurveFitform::Button3Click);
    connect(calculate, &QPushButton::clicked, this, &TcurveFitform::Button4Click);
    connect(rangeCheckBox_, &QCheckBox::clicked, this, &TcurveFitform::rangeCheckBoxClick);
    connect(toolButtons[0], &QToolButton::clicked, fgraph_, &TZtGraph::Autoscale);
    connect(toolButtons[1], &QToolButton::clicked, fgraph_,
            qOverload<>(&TZtGraph::ShowClientOptions));
    connect(toolButtons[2], &QToolButton::clicked, fgraph_, &TZtGraph::CopyToClipboard);
    connect(toolButtons[3], &QToolButton::clicked, this, &TcurveFitform::ToolButton4Click);
    connect(toolButtons[4], &QToolButton::clicked, this, &TcurveFitform::ToolButton5Click);
}

// Qt deletes the child widgets in the base class destructor, after the members of this class are
// gone. The callbacks that capture this and the graph's pointer to fdata_ are therefore cut here,
// while both sides still exist.
TcurveFitform::~TcurveFitform() {
    for (TKedit* field : {KVaxisedit_, multiVedit_, Khaxisedit_, multiHedit_})
        field->onvalidateEvent = nullptr;
    fgraph_->OnMousePosition = nullptr;
    fgraph_->SetDataContainer(nullptr);
}

void TcurveFitform::SetGraphMenu(QMenu* menu) { fgraph_->SetPopupMenu(menu); }

// May be called again for another line: the containers are cleared and a new model replaces the
// old one, together with its fit and range.
void TcurveFitform::SetData(TZtGraph& mainGraph, const TZtLine& line, long double sampleInterval,
                            std::int32_t dataKind) {
    mainGraph_ = &mainGraph;
    CopyGraphTexts(mainGraph, *fgraph_);
    fdata_.Clear();
    arrowdata_.Clear();
    MakeMarkerContainer(arrowdata_);
    // The own outlook is switched on before OwnOutlook() is dereferenced to set the colour.
    linedata_.SetOwnOutlook(true);
    linedata_.OwnOutlook()->linecolor = kFitColour;
    fgraph_->OnMousePosition = [this](long double x, long double y) { RangeClicked(x, y); };
    model_ = std::make_unique<CurveAnalysis>(line, sampleInterval, dataKind);
    const CurveColumns& columns = model_->Columns();
    const char* leads[] = {"X = ", "Y = ", "Z = "};
    const char* names[] = {"Label_X", "Label_Y", "Label_Z"};
    for (int i = 0; i < 3; ++i)
        availableGroupBox_->findChild<QLabel*>(QString::fromUtf8(names[i]))
            ->setText(QString::fromUtf8(leads[i]) +
                      ToQString(columns.names[static_cast<std::size_t>(i)]));
    // The order matters. The radio buttons must exist before Button1Click reads the chosen
    // projection, and the curve must be rebuilt before the range is reset on it. Button1Click has
    // already drawn the model by then, so ShowModel runs a second time to bring the new range on
    // screen, and Autoscale comes last to fit the final data.
    FillProjectionItems();
    Button1Click();
    model_->ResetRange();
    ShowModel();
    fgraph_->Autoscale();
}

// Replaces the projection choices with those that suit the model's columns and data kind. It needs
// model_ to be set.
void TcurveFitform::FillProjectionItems() {
    // buttons() returns a list by value, so removing buttons does not disturb the loop.
    // deleteLater postpones the deletion to the event loop, and hiding keeps the old buttons out
    // of sight until then.
    for (QAbstractButton* button : projections_->buttons()) {
        projections_->removeButton(button);
        button->hide();
        button->deleteLater();
    }
    // Ids count from 0 in the order of ProjectionItems, so the checked id is the item number that
    // Settings hands over. With an empty list button(0) is null and nothing gets checked.
    int id = 0;
    for (const std::string& item : ProjectionItems(model_->Columns(), model_->DataKind())) {
        auto* radio = new QRadioButton(ToQString(item), projectionRadioGroup_);
        projections_->addButton(radio, id++);
        projectionRadioGroup_->layout()->addWidget(radio);
    }
    if (QAbstractButton* first = projections_->button(0)) first->setChecked(true);
}

ProjectionSettings TcurveFitform::Settings() const {
    ProjectionSettings settings;
    // checkedId() is -1 when no button is checked; max(-1, 0) turns that into item 0, while an id
    // such as 2 passes unchanged.
    settings.item = std::max(projections_->checkedId(), 0);
    settings.swapAxes = swapaxisCheckBox_->isChecked();
    settings.horizontal = {HaxisComboBox_->currentIndex(), Khaxisedit_->value(),
                           multiHedit_->value()};
    settings.vertical = {VaxisComboBox_->currentIndex(), KVaxisedit_->value(),
                         multiVedit_->value()};
    return settings;
}

// Rebuilds the projection from the current controls. If Rebuild throws, the rest of the lambda is
// skipped, so axis titles and box captions keep the texts of the last projection that worked.
void TcurveFitform::Button1Click() {
    if (!model_) return;
    RunGuarded(Messages, this, [this] {
        const ProjectionAxes axes = model_->Rebuild(Settings());
        TZtAattributes& attributes = fgraph_->Graphattributes();
        SetTitledAxis(attributes.maxisoutlook.Xaxis, attributes.mlegends.XaxisLabel, axes.xLabel,
                      axes.xUnit);
        SetTitledAxis(attributes.maxisoutlook.Yaxis, attributes.mlegends.YaxisLabel, axes.yLabel,
                      axes.yUnit);
        HaxisGroupBox_->setTitle(ToQString(axes.horizontalCaption));
        VaxisGroupBox_->setTitle(ToQString(axes.verticalCaption));
    });
    ShowModel();
}

// Only x selects a point; y is ignored. The order chosen in the combo box goes along with the
// click, and clicks are ignored while the check box is off.
void TcurveFitform::RangeClicked(long double x, long double) {
    if (!model_ || !rangeCheckBox_->isChecked()) return;
    RunGuarded(Messages, this, [&] { model_->Click(x, polyorderComboBox_->currentIndex()); });
    ShowModel();
}

void TcurveFitform::Button2Click() {
    if (!model_) return;
    RunGuarded(Messages, this, [this] { model_->Fit(polyorderComboBox_->currentIndex()); });
    ShowModel();
}

void TcurveFitform::Button3Click() {
    if (!model_) return;
    RunGuarded(Messages, this, [this] { model_->SubtractFit(); });
    ShowModel();
}

// Refreshes only the statistics memo and skips ShowModel, so the graph is not redrawn.
void TcurveFitform::Button4Click() {
    if (!model_) return;
    RunGuarded(Messages, this, [this] { model_->CalculateStatistics(); });
    ShowMemoLines(*Memo2_, model_->StatisticsMemo());
}

// Runs on ticking and on unticking alike, so either one resets the range.
void TcurveFitform::rangeCheckBoxClick() {
    if (!model_) return;
    model_->ResetRange();
    ShowModel();
}

void TcurveFitform::ToolButton4Click() { Memo1_->copy(); }

// Zooms to the rectangle between the first and the last point of the range. Points count from 1,
// with x in column 1 and y in column 2. For a curve of 50 points, a range of 10 to 20 uses points
// 10 and 20; a start of 0 or an end of 51 returns without zooming.
void TcurveFitform::ToolButton5Click() {
    if (!model_) return;
    const TZtLine& curve = model_->Curve();
    const std::int32_t start = model_->RangeStart();
    const std::int32_t end = model_->RangeEnd();
    if (start < 1 || end > curve.Count()) return;
    fgraph_->ZoomToPoints(curve.Get(1, start), curve.Get(2, start), curve.Get(1, end),
                          curve.Get(2, end));
    fgraph_->Refresh();
}

// Copies the model into the containers and text fields. Each container is notified through fdata_
// after all three are filled. It does not call Autoscale: SetData does so once, and the ReScale
// button on request.
void TcurveFitform::ShowModel() {
    fdata_.AssignLine(1, model_->Curve(), false);
    // Clearing first makes an earlier fit disappear when the model has none, because a fit without
    // points is not assigned.
    linedata_.Clear();
    if (model_->FitCurve().Count() > 0) linedata_.AssignLine(1, model_->FitCurve(), false);
    arrowdata_.Clear();
    if (model_->MarkersShown()) {
        PlaceMarker(arrowdata_, 1, model_->Curve(), model_->RangeStart());
        PlaceMarker(arrowdata_, 2, model_->Curve(), model_->RangeEnd());
    }
    Editstart_->setText(ToQString(model_->StartText()));
    Editend_->setText(ToQString(model_->EndText()));
    ShowMemoLines(*Memo1_, model_->FitMemo());
    fdata_.Notify(TZtContainer::kNotifyChanged);
    fgraph_->Refresh();
}
