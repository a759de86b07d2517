/*
 * Turns a result list into curves in a container owned elsewhere, draws them, and lists
 * Mott-Schottky rows in a table under the graph. UpdateClick rebuilds everything from the full
 * list and resets the user's selections. A change of potential range rebuilds only the curves and
 * then goes through FrequencyCheckClick, which copies the ticks onto the curves, redraws and
 * refreshes the table. The flag filling_ keeps the page's own changes to the frequency list from
 * being taken for user clicks.
 */
#include "app/ui/escan_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/text_table_cells.h"
#include "data/kxresultlist.h"
#include "data/ui/grid_copy_qt.h"
#include "graph/ui/z_man.h"

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Keeps a reference to the container, which must outlive the page. The two functions are stored
// and called again at each use, so the page follows a change of result list or title without being
// told.
EscanPage::EscanPage(TZtContainer& escandata, std::function<TkxResultlist*()> results,
                     std::function<std::string()> title, QWidget* parent)
    : QWidget(parent),
      escandata_(escandata),
      results_(std::move(results)),
      title_(std::move(title)) {
    setObjectName("EscanPage");
    auto* columns = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;

    updateButton_ = new QPushButton("Update");
    side->addWidget(updateButton_);

    auto* plotGroup = new QGroupBox("Select plottype");
    plotGroup->setObjectName("fraplottyperadiogroup");
    auto* plotLayout = new QVBoxLayout(plotGroup);
    plotTypes_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < kEscanPlotNames.size(); ++i) {
        auto* radio = new QRadioButton(kEscanPlotNames[i]);
        // The button's id is its index in kEscanPlotNames, and PlotType casts that id straight to
        // EscanPlot, so the names must stand in the order of the enum's values.
        plotTypes_->addButton(radio, static_cast<int>(i));
        plotLayout->addWidget(radio);
    }
    // One button has to be checked from the start: with none checked, checkedId gives -1, which is
    // no index of a name.
    plotTypes_->button(0)->setChecked(true);
    side->addWidget(plotGroup);

    auto* frequencyGroup = new QGroupBox("Select frequencies");
    auto* frequencyLayout = new QVBoxLayout(frequencyGroup);
    frequencies_ = new QListWidget;
    frequencies_->setObjectName("freqselectCheckListBox");
    frequencyLayout->addWidget(frequencies_);
    auto* frequencyButtons = new QHBoxLayout;
    auto* all = new QPushButton("All");
    auto* none = new QPushButton("None");
    frequencyButtons->addWidget(all);
    frequencyButtons->addWidget(none);
    frequencyLayout->addLayout(frequencyButtons);
    side->addWidget(frequencyGroup);

    auto* potentialGroup = new QGroupBox("Select potentials");
    auto* potentialLayout = new QVBoxLayout(potentialGroup);
    fromBox_ = new QComboBox;
    fromBox_->setObjectName("efromComboBox");
    toBox_ = new QComboBox;
    toBox_->setObjectName("etoComboBox");
    auto* allPotentials = new QPushButton("All");
    potentialLayout->addWidget(fromBox_);
    potentialLayout->addWidget(toBox_);
    potentialLayout->addWidget(allPotentials);
    side->addWidget(potentialGroup);
    side->addStretch();
    columns->addLayout(side);

    auto* main = new QVBoxLayout;
    graph_ = new TZtGraph;
    graph_->setObjectName("escanGraph");
    graph_->SetDataContainer(&escandata_);
    main->addWidget(graph_, 1);
    tablePanel_ = new QWidget;
    tablePanel_->setObjectName("MSgridpanel");
    auto* tableLayout = new QVBoxLayout(tablePanel_);
    table_ = new QTableWidget(1, 3);
    table_->setObjectName("msStringGrid");
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The real headers are hidden, so row 0 carries the column titles as ordinary cells and data
    // begins at row 1.
    for (int c = 0; c < 3; ++c)
        table_->setItem(0, c,
                        new QTableWidgetItem(kMottSchottkyHeader[static_cast<std::size_t>(c)]));
    auto* copy = new QPushButton("Copy");
    tableLayout->addWidget(table_);
    tableLayout->addWidget(copy);
    tablePanel_->setMaximumHeight(200);
    tablePanel_->hide();
    main->addWidget(tablePanel_);
    columns->addLayout(main, 1);

    connect(updateButton_, &QPushButton::clicked, this, &EscanPage::UpdateClick);
    connect(plotTypes_, &QButtonGroup::idClicked, this, [this] { UpdateClick(); });
    // itemChanged is also emitted when code changes an item, hence the test of filling_.
    connect(frequencies_, &QListWidget::itemChanged, this, [this] {
        if (!filling_) FrequencyCheckClick();
    });
    connect(all, &QPushButton::clicked, this, [this] { CheckAllFrequencies(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAllFrequencies(false); });
    // activated is emitted only for a choice by the user, so refilling the boxes in UpdateClick
    // starts no rebuild.
    for (QComboBox* box : {fromBox_, toBox_})
        connect(box, &QComboBox::activated, this, [this] { PotentialRangeChange(); });
    connect(allPotentials, &QPushButton::clicked, this, &EscanPage::AllPotentialsClick);
    connect(copy, &QPushButton::clicked, this, &EscanPage::CopyTableClick);
}

// The graph is a child widget, deleted by the base class only after this body has run. Until then
// it must not keep a pointer to a container it does not own.
EscanPage::~EscanPage() { graph_->SetDataContainer(nullptr); }

EscanPlot EscanPage::PlotType() const { return static_cast<EscanPlot>(plotTypes_->checkedId()); }

// Showing the page again rebuilds it, so ticks and a potential range chosen earlier are reset.
void EscanPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateClick();
}

// Rebuilds in a fixed order: curves first, since the frequency entries are read from the
// container, then the lists, axes, graph and table. Without a result list the page keeps what it
// shows.
void EscanPage::UpdateClick() {
    TkxResultlist* results = results_();
    if (results == nullptr) return;
    BuildEscanCurves(*results, PlotType(), 1, results->Count(), escandata_);
    filling_ = true;
    frequencies_->clear();
    for (const std::string& entry : EscanFrequencyEntries(escandata_)) {
        // Constructing the item with the list as parent inserts it at once, so the two calls below
        // already emit itemChanged. Without filling_ each would copy ticks from a half-filled
        // list.
        auto* item = new QListWidgetItem(Text(entry), frequencies_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    filling_ = false;
    fromBox_->clear();
    toBox_->clear();
    for (const EscanPotentialEntry& entry : EscanPotentialEntries(*results)) {
        // Each entry carries its result number as item data. If result 2 of 4 has no points, the
        // entries carry 1, 3 and 4, and the second one stands for result 3.
        fromBox_->addItem(Text(entry.text), entry.result);
        toBox_->addItem(Text(entry.text), entry.result);
    }
    fromBox_->setCurrentIndex(0);
    // With no entries this sets -1, meaning no selection, and PotentialRangeChange then returns
    // early.
    toBox_->setCurrentIndex(toBox_->count() - 1);
    SetAxes();
    graph_->Refresh();
    UpdateTable();
}

// Only the y axis depends on the plot type. A change of type goes through UpdateClick, so the
// range and frequency handlers need not call this.
void EscanPage::SetAxes() {
    TZtAattributes& attributes = graph_->Graphattributes();
    attributes.mlegends.TitleLabel = title_();
    const EscanAxisText y = EscanYAxis(PlotType());
    SetTitledAxis(attributes.maxisoutlook.Xaxis, attributes.mlegends.XaxisLabel, "Potential", "V");
    SetTitledAxis(attributes.maxisoutlook.Yaxis, attributes.mlegends.YaxisLabel, y.title, y.unit);
}

// Rebuilds the curves between the two chosen results, leaving the frequency list and its ticks as
// they are.
void EscanPage::PotentialRangeChange() {
    TkxResultlist* results = results_();
    if (results == nullptr || fromBox_->currentIndex() < 0 || toBox_->currentIndex() < 0) return;
    // Results without points have no entry, so an entry's place is not its result's number.
    BuildEscanCurves(*results, PlotType(), fromBox_->currentData().toInt(),
                     toBox_->currentData().toInt(), escandata_);
    // The curves are new: they take the shown flags of the frequency list.
    FrequencyCheckClick();
}

void EscanPage::AllPotentialsClick() {
    fromBox_->setCurrentIndex(0);
    toBox_->setCurrentIndex(toBox_->count() - 1);
    // Setting the indexes from code emits no activated signal, so the rebuild is called directly.
    PotentialRangeChange();
}

void EscanPage::FrequencyCheckClick() {
    for (int i = 0; i < frequencies_->count() && i < escandata_.LineCount(); ++i)
        escandata_.GetLine(i + 1)->Visible = frequencies_->item(i)->checkState() == Qt::Checked;
    escandata_.Notify(TZtContainer::kNotifyChanged);
    graph_->Refresh();
    UpdateTable();
}

void EscanPage::CheckAllFrequencies(bool checked) {
    // Holding back the item handler gives one redraw at the end instead of one for each item whose
    // tick changes.
    filling_ = true;
    for (int i = 0; i < frequencies_->count(); ++i)
        frequencies_->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    FrequencyCheckClick();
}

// Computes rows only for the Mott-Schottky plot. For other types the panel is hidden and rows_
// keeps its former content.
void EscanPage::UpdateTable() {
    const bool shown = PlotType() == EscanPlot::MottSchottky;
    tablePanel_->setVisible(shown);
    if (!shown) return;
    UpdateMottSchottkyRows(escandata_, rows_);
    // One row more than the data, for the titles: 5 data rows give 6 table rows, with rows_[0] in
    // table row 1. The table owns its items, and setItem deletes the one it replaces.
    table_->setRowCount(static_cast<int>(rows_.size()) + 1);
    for (std::size_t r = 0; r < rows_.size(); ++r)
        for (std::size_t c = 0; c < 3; ++c)
            table_->setItem(static_cast<int>(r + 1), static_cast<int>(c),
                            new QTableWidgetItem(Text(rows_[r][c])));
}

// Copies from rows_ rather than from the table's cells, with the titles put in front. When
// UsedArea finds no area, the clipboard is left alone.
void EscanPage::CopyTableClick() {
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(kMottSchottkyHeader.begin(), kMottSchottkyHeader.end());
    for (const MottSchottkyRow& row : rows_) rows.emplace_back(row.begin(), row.end());
    const TextTableCells cells(std::move(rows));
    if (const std::optional<GridRect> area = UsedArea(cells)) CopyGridToClipboard(cells, *area);
}
