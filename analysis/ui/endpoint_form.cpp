/*
 * Lets the user search a curve for levels and shows them as a table and as markers in the graph.
 * SetData must come first: it creates the LevelAnalysis model that the search, the table and the
 * saving at the end work through. "Find" runs the model and ShowLevels then redraws table and
 * markers from it. The parameter grid edits the same level set that the model was given.
 */
#include "analysis/ui/endpoint_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/level_analysis.h"
#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/z_man.h"
#include "parameters/ui/g_grid.h"

namespace {

// Width of the result table and also the number of cells ShowLevels reads from each row of
// LevelTable(), so a row with fewer than five would be read past its end.
constexpr int kLevelColumns = 5;

}  // namespace

Tendpointform::Tendpointform(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find Levels"));
    ChainContainers(fdata_, linedata_, arrowdata_);
    MakeMarkerContainer(arrowdata_);
    auto* top = new QVBoxLayout(this);
    auto* upper = new QHBoxLayout();
    auto* panel1 = new QVBoxLayout();
    grid_ = new Tmulticolparametergrid(this);
    grid_->setMinimumWidth(260);
    panel1->addWidget(grid_, 1);
    auto* find = new QPushButton(QStringLiteral("Find"), this);
    panel1->addWidget(find);
    upper->addLayout(panel1);
    auto* right = new QVBoxLayout();
    auto* tools = new QHBoxLayout();
    auto* replot = MakeToolButton("replot", this);
    auto* copyGraph = MakeToolButton("copy graph", this);
    tools->addWidget(replot);
    tools->addWidget(copyGraph);
    tools->addStretch();
    right->addLayout(tools);
    fgraph_ = new TZtGraph(this);
    fgraph_->setMinimumSize(480, 300);
    fgraph_->SetDataContainer(&fdata_);
    right->addWidget(fgraph_, 1);
    upper->addLayout(right, 1);
    top->addLayout(upper, 1);

    levelGrid_ = MakeResultTable(this, kLevelColumns, 90);
    levelGrid_->setMaximumHeight(150);
    top->addWidget(levelGrid_);
    auto* buttons = new QHBoxLayout();
    auto* copy = new QPushButton(QStringLiteral("Copy results"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(copy);
    buttons->addStretch();
    buttons->addWidget(close);
    top->addLayout(buttons);

    connect(find, &QPushButton::clicked, this, &Tendpointform::Button1Click);
    connect(replot, &QToolButton::clicked, fgraph_, &TZtGraph::Autoscale);
    connect(copyGraph, &QToolButton::clicked, fgraph_, &TZtGraph::CopyToClipboard);
    connect(copy, &QPushButton::clicked, this, &Tendpointform::copyresultButtonClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// A window that never got its data has no model and saves nothing. The grid and the graph are
// child widgets that Qt deletes only after the members, so both are detached here from the set and
// from fdata_ while those still exist.
Tendpointform::~Tendpointform() {
    // The levels reach the result's set however the window closes.
    if (model_) RunGuarded(Messages, this, [this] { model_->SaveLevelResults(); });
    grid_->Setparametersource(nullptr);
    fgraph_->SetDataContainer(nullptr);
}

void Tendpointform::SetGraphMenu(QMenu* menu) { fgraph_->SetPopupMenu(menu); }

void Tendpointform::SetData(bool currentLevel, TZtGraph& mainGraph, long double firstCurrentLevel,
                            long double sampleInterval, const TZtLine& line, Tpeaklist&,
                            Tmethodparameters& levelSet) {
    // The model has to exist before ShowLevels below, which uses it without a null check.
    model_ = std::make_unique<LevelAnalysis>(currentLevel, firstCurrentLevel, sampleInterval, line,
                                             levelSet);
    grid_->Setparametersource(&levelSet);
    CopyGraphTexts(mainGraph, *fgraph_);
    fdata_.Clear();
    fdata_.AssignLine(1, line, false);
    arrowdata_.Clear();
    linedata_.Clear();
    ShowLevels();
    fgraph_->Autoscale();
}

void Tendpointform::Button1Click() {
    if (!model_) return;
    // The table and markers are redrawn from the model whatever RunGuarded reports, so the window
    // shows the state the search left behind.
    RunGuarded(Messages, this, [this] { model_->FindLevels(); });
    ShowLevels();
}

void Tendpointform::copyresultButtonClick() { CopyTableToClipboard(*levelGrid_); }

// Rebuilds the whole display from the model; the row count follows the table, so an empty result
// leaves no rows. Listeners of fdata_ are notified only after the markers are in place.
void Tendpointform::ShowLevels() {
    const auto table = model_->LevelTable();
    levelGrid_->setRowCount(static_cast<int>(table.size()));
    for (std::size_t r = 0; r < table.size(); ++r)
        for (int c = 0; c < kLevelColumns; ++c)
            SetCell(*levelGrid_, static_cast<int>(r), c, table[r][static_cast<std::size_t>(c)]);
    model_->ShowLevelMarkers(fdata_, arrowdata_);
    fdata_.Notify(TZtContainer::kNotifyChanged);
    fgraph_->Refresh();
}
