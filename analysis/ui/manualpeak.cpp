/*
 * Lets the user mark peaks by hand on a curve and keeps the peak list, the table and the drawn
 * markers in step. SetData fills the window's own curve with the rising sweep first and turns on
 * mouse picking. Each click is turned into a curve row held in arrowRows_, and "add selected peak"
 * hands those rows to the peak list. Changes to the list end in RefreshPeaks, which rewrites the
 * table and markers from the list and redraws. The list is edited directly, so "finish editing"
 * has nothing left to store.
 */
#include "analysis/ui/manualpeak.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "analysis/peak_marking.h"
#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "numerics/k_analysis.h"
#include "numerics/peak_sweeps.h"

Tgetmanualpeaks::Tgetmanualpeaks(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("getmanualpeaks"));
    auto* top = new QVBoxLayout(this);
    fgraph_ = new TZtGraph(this);
    fgraph_->setMinimumSize(520, 320);
    TZtAattributes& attributes = fgraph_->Graphattributes();
    attributes.mlegends.TitleLabel = "Manual peak editing";
    attributes.mlegends.XaxisLabel = "E /V";
    // The curve is drawn as stored, in A.
    attributes.mlegends.YaxisLabel = "Current /A";
    attributes.mlegends.ZaxisLabel = "index";
    // The graph is given fdata_ alone; the chain ties the peak markers and the arrows to it.
    // Redraw likewise notifies through fdata_.
    ChainContainers(fdata_, linedata_, arrowdata_);
    fgraph_->SetDataContainer(&fdata_);
    top->addWidget(fgraph_, 1);

    auto* panel = new QWidget(this);
    panel->setFixedHeight(96);
    auto* bottom = new QHBoxLayout(panel);
    bottom->setContentsMargins(0, 0, 0, 0);
    peakGrid1_ = MakeResultTable(panel, 4, 60);
    const char* headers[] = {"peaknr", "left", "top", "right"};
    for (int c = 0; c < 4; ++c) SetCell(*peakGrid1_, 0, c, headers[c]);
    bottom->addWidget(peakGrid1_);

    auto* help = new QGroupBox(QStringLiteral("instructions"), panel);
    auto* helpLines = new QVBoxLayout(help);
    for (const char* line :
         {"--> define new peak with pointer", "--> 2 arrows define baseline",
          "--> optional 3rd arrow defines top", "--> add peak with <add> button"})
        helpLines->addWidget(new QLabel(QString::fromUtf8(line), help));
    bottom->addWidget(help);

    auto* tools = new QVBoxLayout();
    auto* row1 = new QHBoxLayout();
    ToolButton1_ = MakeToolButton("remove all", panel);
    ToolButton3_ = MakeToolButton("remove nr", panel);
    UpDown2_ = new QSpinBox(panel);
    UpDown2_->setRange(1, 1000);
    UpDown2_->setValue(1);
    // The number changes by stepping, not by typing. It starts at 1 because peaks are counted from
    // 1.
    UpDown2_->findChild<QLineEdit*>()->setReadOnly(true);
    row1->addWidget(ToolButton1_);
    row1->addWidget(ToolButton3_);
    row1->addWidget(UpDown2_);
    auto* row2 = new QHBoxLayout();
    ToolButton4_ = MakeToolButton("add selected peak", panel);
    ToolButton6_ = MakeToolButton("clear selection", panel);
    CVrevcheckbox_ = new QCheckBox(QStringLiteral("CV reverse scan"), panel);
    ToolButton7_ = MakeToolButton("rescale", panel);
    row2->addWidget(ToolButton4_);
    row2->addWidget(ToolButton6_);
    row2->addWidget(CVrevcheckbox_);
    row2->addWidget(ToolButton7_);
    Button5_ = new QPushButton(QStringLiteral("finish editing"), panel);
    tools->addLayout(row1);
    tools->addLayout(row2);
    tools->addWidget(Button5_);
    bottom->addLayout(tools);
    top->addWidget(panel);

    connect(ToolButton1_, &QToolButton::clicked, this, &Tgetmanualpeaks::Button1Click);
    connect(ToolButton3_, &QToolButton::clicked, this, &Tgetmanualpeaks::Button3Click);
    connect(ToolButton4_, &QToolButton::clicked, this, &Tgetmanualpeaks::Button2Click);
    connect(ToolButton6_, &QToolButton::clicked, this, &Tgetmanualpeaks::ClearSelection);
    connect(ToolButton7_, &QToolButton::clicked, fgraph_, &TZtGraph::Autoscale);
    connect(Button5_, &QPushButton::clicked, this, &QDialog::accept);
}

// The graph is a child widget, deleted by the QWidget base after this class's containers are gone.
// It must let go of them here, and of the callback that captures this.
Tgetmanualpeaks::~Tgetmanualpeaks() {
    fgraph_->OnMousePosition = nullptr;
    fgraph_->SetDataContainer(nullptr);
}

void Tgetmanualpeaks::SetGraphMenu(QMenu* menu) { fgraph_->SetPopupMenu(menu); }

void Tgetmanualpeaks::SetData(const TZtLine& line, Tpeaklist& peaks) {
    peaks_ = &peaks;
    fdata_.Clear();
    arrowdata_.Clear();
    clicks_ = 0;
    MakeMarkerContainer(arrowdata_);
    // SplitSweeps fills the drawn curve, and its result gives the last row of the rising sweep.
    // PointPicked needs that row to search the half chosen by the reverse box.
    risingEnd_ = RisingSweepEnd(SplitSweeps(line, *fdata_.GetLine(1)), line.Count());
    fgraph_->OnMousePosition = [this](long double x, long double y) { PointPicked(x, y); };
    RefreshPeaks();
    fgraph_->Autoscale();
}

// Only x counts: the arrow sits on the curve row found for it, so the click's height is ignored.
void Tgetmanualpeaks::PointPicked(long double x, long double) {
    const TZtLine& curve = Curve();
    const std::int32_t row = ManualArrowRow(curve, x, CVrevcheckbox_->isChecked(), risingEnd_);
    // A click beyond every point of the searched half places no arrow.
    if (row == 0) return;
    // Runs 0, 1, 2, 3 and then back to 1, so a fourth click overwrites arrowRows_[0] and leaves
    // the other two rows as they were.
    clicks_ = clicks_ == 3 ? 1 : clicks_ + 1;
    arrowRows_[clicks_ - 1] = row;
    PlaceMarker(arrowdata_, clicks_, curve, row);
    Redraw();
}

void Tgetmanualpeaks::Button2Click() {
    if (!peaks_ || arrowdata_.LineCount() < 2 || arrowdata_.GetLine(2)->Count() < 1) return;
    // Two arrows give two rows, the baseline ends; a third adds the top.
    const std::vector<std::int32_t> rows(arrowRows_,
                                         arrowRows_ + std::min(arrowdata_.LineCount(), 3));
    AddMarkedPeak(*peaks_, Curve(), rows, CVrevcheckbox_->isChecked(), MarkedWidth::Signed);
    ClearSelection();
}

void Tgetmanualpeaks::Button1Click() {
    if (!peaks_) return;
    peaks_->Clear();
    arrowdata_.Clear();
    RefreshPeaks();
}

void Tgetmanualpeaks::Button3Click() {
    // A number that removes no peak returns false, and the table is left as it is.
    if (peaks_ && DeletePeakNumber(*peaks_, UpDown2_->value())) RefreshPeaks();
}

void Tgetmanualpeaks::ClearSelection() {
    clicks_ = 0;
    arrowdata_.Clear();
    RefreshPeaks();
}

void Tgetmanualpeaks::RefreshPeaks() {
    const std::int32_t count = peaks_ ? peaks_->Count() : 0;
    // Row 0 holds the headings, rows 1 to count the peaks, and one blank row follows. Going from 3
    // peaks to 2 cuts the table from 5 rows to 4, and row 3, which showed the third peak, becomes
    // the blank one. That is why it is emptied explicitly.
    peakGrid1_->setRowCount(count + 2);
    for (int c = 0; c < 4; ++c) SetCell(*peakGrid1_, count + 1, c, "");
    for (std::int32_t k = 1; k <= count; ++k) {
        const auto cells = ManualPeakRow(peaks_->Peak(k), k);
        for (int c = 0; c < 4; ++c) SetCell(*peakGrid1_, k, c, cells[c]);
    }
    if (peaks_) DrawNumberedMarkers(*peaks_, linedata_, 1);
    Redraw();
}

void Tgetmanualpeaks::Redraw() {
    fdata_.Notify(TZtContainer::kNotifyChanged);
    fgraph_->Refresh();
}
