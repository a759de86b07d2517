/*
 * Shows the scans of the main graph in one of three views picked by radio button. SetData copies
 * the lines and the point intervals in and remembers the source container. Each later click works
 * the chosen view out again from that source, not from the lines on display, so views can be
 * switched in any order. It then relabels the axes and rescales the graph.
 */
#include "analysis/ui/cv_time_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/cv_time_view.h"
#include "analysis/ui/analysis_window_parts.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"

TCVtimeForm::TCVtimeForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Show Cyclic Voltammogram"));
    Ztdata1_.Clear();
    Ztdata2_.Clear();
    Ztdata1_.SetSlaveContainer(&Ztdata2_);
    auto* top = new QHBoxLayout(this);
    resultGraph_ = new TZtGraph(this);
    resultGraph_->setMinimumSize(520, 360);
    resultGraph_->SetDataContainer(&Ztdata1_);
    top->addWidget(resultGraph_, 1);
    auto* side = new QVBoxLayout();
    auto* group = new QGroupBox(QStringLiteral("Show"), this);
    auto* groupLayout = new QVBoxLayout(group);
    views_ = new QButtonGroup(this);
    // The button id is cast to CvView in ShowView, so the order of these captions must follow that
    // enumeration.
    const char* items[] = {"I vs E", "I vs time", "E vs time"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(items[i]), group);
        views_->addButton(radio, i);
        groupLayout->addWidget(radio);
    }
    views_->button(0)->setChecked(true);
    side->addWidget(group);
    side->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    side->addWidget(close);
    top->addLayout(side);
    connect(views_, &QButtonGroup::idClicked, this, &TCVtimeForm::RadioGroup1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// The graph is a child widget and is deleted after the container members, so it must let go of
// Ztdata1_ here.
TCVtimeForm::~TCVtimeForm() { resultGraph_->SetDataContainer(nullptr); }

void TCVtimeForm::SetData(TZtGraph& mainGraph, TZtContainer& source, int lastInterval,
                          const std::vector<long double>& intervals, QMenu* popup) {
    if (popup) resultGraph_->SetPopupMenu(popup);
    const Tlegend& main = mainGraph.Graphattributes().mlegends;
    Tlegend& own = resultGraph_->Graphattributes().mlegends;
    own.TitleLabel = main.TitleLabel;
    own.XaxisLabel = main.XaxisLabel;
    own.YaxisLabel = main.YaxisLabel;
    own.ZaxisLabel = main.ZaxisLabel;
    Ztdata1_.LineList().Assign(source.LineList());
    Ztdata2_.Clear();
    // lastInterval is an index, so the count is one more, limited to what the vector holds. With
    // three intervals, 2 gives 3, -1 gives 0 and 5 gives 3.
    const auto count =
        std::clamp<std::size_t>(static_cast<std::size_t>(lastInterval + 1), 0, intervals.size());
    intervals_.assign(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(count));
    // Until this pointer is set, a click on a view does nothing. The views read the source through
    // it, so it must stay alive.
    source_ = &source;
    Ztdata1_.Notify(TZtContainer::kNotifyChanged);
    resultGraph_->Autoscale();
}

void TCVtimeForm::RadioGroup1Click() {
    if (!source_) return;
    RunGuarded(Messages, this, [this] { ShowView(); });
}

void TCVtimeForm::ShowView() {
    const CvViewAxes axes =
        ShowCvView(source_->LineList(), intervals_, static_cast<CvView>(views_->checkedId()),
                   Ztdata1_.LineList());
    TZtAattributes& attributes = resultGraph_->Graphattributes();
    SetTitledAxis(attributes.maxisoutlook.Xaxis, attributes.mlegends.XaxisLabel, axes.xLabel,
                  axes.xUnit);
    SetTitledAxis(attributes.maxisoutlook.Yaxis, attributes.mlegends.YaxisLabel, axes.yLabel,
                  axes.yUnit);
    Ztdata1_.Notify(TZtContainer::kNotifyChanged);
    resultGraph_->Autoscale();
}
