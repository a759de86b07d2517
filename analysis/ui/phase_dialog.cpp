/*
 * Reads and edits the phase angle kept in a graph's axis attributes. SetGraph binds the graph and
 * brings the slider to its angle; before that, a move only changes the label. Each slider move
 * runs through TrackBar1Change, which stores the angle, selects the phase-selective transform and
 * redraws. The check box switches the transform alone, so the stored angle survives.
 */
#include "analysis/ui/phase_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "graph/z_strans.h"
#include "platform/rounding.h"

Tphasedialog::Tphasedialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select phase"));
    auto* top = new QVBoxLayout(this);
    auto* scale = new QHBoxLayout();
    for (const char* label : {"-180", "-90", "0", "90", "180"}) {
        if (scale->count() > 0) scale->addStretch();
        scale->addWidget(new QLabel(QString::fromUtf8(label), this));
    }
    top->addLayout(scale);
    TrackBar1_ = new QSlider(Qt::Horizontal, this);
    TrackBar1_->setRange(-180, 180);
    TrackBar1_->setValue(0);
    TrackBar1_->setSingleStep(20);
    TrackBar1_->setPageStep(10);
    TrackBar1_->setTickInterval(45);
    TrackBar1_->setTickPosition(QSlider::TicksAbove);
    top->addWidget(TrackBar1_);
    Label6_ = new QLabel(QStringLiteral("0 degrees"), this);
    top->addWidget(Label6_);
    CheckBox1_ = new QCheckBox(QStringLiteral("RMS"), this);
    top->addWidget(CheckBox1_);
    auto* close = new QPushButton(QStringLiteral("close"), this);
    top->addWidget(close);
    connect(TrackBar1_, &QSlider::valueChanged, this, &Tphasedialog::TrackBar1Change);
    connect(CheckBox1_, &QCheckBox::clicked, this, &Tphasedialog::CheckBox1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void Tphasedialog::SetGraph(TZtGraph& graph) {
    graph_ = &graph;
    // The angle is rounded and clamped to the slider's range, so 200 becomes 180. graph_ is
    // already set here, so if the slider moves, its signal writes that whole-degree value back and
    // switches the graph to the phase-selective transform.
    const long double angle = graph.Graphattributes().maxisoutlook.TransOffset;
    // Unchanged positions emit nothing, so an unchanged angle applies nothing.
    TrackBar1_->setValue(static_cast<int>(std::clamp<std::int64_t>(
        platform::Round(angle), TrackBar1_->minimum(), TrackBar1_->maximum())));
    // An unchanged position applies nothing, but the label still names the angle shown.
    ShowAngle(TrackBar1_->value());
}

void Tphasedialog::ShowAngle(int position) {
    Label6_->setText(QString::number(position) + QStringLiteral(" degrees"));
}

void Tphasedialog::TrackBar1Change(int position) {
    // setChecked emits no clicked signal, so CheckBox1Click does not run here and the transform is
    // set just once, below.
    CheckBox1_->setChecked(false);
    ShowAngle(position);
    if (!graph_) return;
    Taxisoutlook& axes = graph_->Graphattributes().maxisoutlook;
    axes.Yaxis.transform = ttransform::_phaseselective;
    axes.TransOffset = position;
    graph_->Refresh();
}

void Tphasedialog::CheckBox1Click() {
    if (!graph_) return;
    // TransOffset is left as it is, so unticking the box brings back the view at the last stored
    // angle.
    graph_->Graphattributes().maxisoutlook.Yaxis.transform =
        CheckBox1_->isChecked() ? ttransform::_linear : ttransform::_phaseselective;
    graph_->Refresh();
}
