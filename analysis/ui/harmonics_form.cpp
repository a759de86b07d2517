/*
 * Shows a result's harmonic analysis on two tabs, each with a graph, a row of exclusive view
 * buttons and a rescale action. The analysis object fills two line lists, which the two data
 * containers share and the graphs draw. Choosing a view sets the axes, recomputes the lines,
 * notifies the container and then rescales the graph. SetData supplies the result and opens the
 * first harmonic view.
 */
#include "analysis/ui/harmonics_form.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "analysis/ui/analysis_window_kit.h"
#include "data/kxresultfiles_result.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "platform/message_sink.h"

namespace {

// Index of the view that also triggers OnOverlayChanged. Button ids count from 0, so this is the
// eighth caption in kHarmonicViewNames; reordering the captions means changing it too.
constexpr std::int32_t kZcorView = 7;

}  // namespace

THarmoniicsForm::THarmoniicsForm(platform::IMessageSink& messages, QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      fscandata_(std::make_unique<TZtdata>()),
      spectrumdata_(std::make_unique<TZtdata>()) {
    setWindowTitle(QStringLiteral("Harmonic Analysis"));
    fscandata_->ShareLineList(&analysis_.ViewLines());
    spectrumdata_->ShareLineList(&analysis_.SpectrumLines());
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    // BuildPage sets the graph pointer through its reference parameter, so neither graph may be
    // used before its page is built.
    pages_->addTab(BuildPage(freqGraph_, "freqGraph", *fscandata_, kHarmonicViewNames, viewButtons_,
                             &THarmoniicsForm::ShowView, &THarmoniicsForm::RescaleHarmonics),
                   QStringLiteral("Harmonics"));
    pages_->addTab(BuildPage(spectralGraph_, "spectralGraph", *spectrumdata_,
                             kHarmonicSpectrumNames, spectrumButtons_,
                             &THarmoniicsForm::ShowSpectrum, &THarmoniicsForm::RescaleSpectra),
                   QStringLiteral("Spectra"));
    layout->addWidget(pages_, 1);
    spectralGraph_->Graphattributes().mlegends.TitleLabel = "Spectral Content";
}

// The graphs are child widgets, which the base class deletes only after this class's members are
// gone. They are therefore detached from the containers first, and the containers then let go of
// the analysis object's lists.
THarmoniicsForm::~THarmoniicsForm() {
    freqGraph_->SetDataContainer(nullptr);
    spectralGraph_->SetDataContainer(nullptr);
    fscandata_->ShareLineList(nullptr);
    spectrumdata_->ShareLineList(nullptr);
}

// Builds one tab; buttons needs room for at least as many entries as captions.
QWidget* THarmoniicsForm::BuildPage(TZtGraph*& graph, const char* name, TZtdata& data,
                                    std::span<const char* const> captions,
                                    std::span<QToolButton*> buttons,
                                    void (THarmoniicsForm::*show)(int),
                                    void (THarmoniicsForm::*rescale)()) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QToolBar(page);
    auto* group = new QButtonGroup(page);
    group->setExclusive(true);
    for (std::size_t k = 0; k < captions.size(); ++k) {
        auto* button = new QToolButton(bar);
        button->setText(QString::fromLatin1(captions[k]));
        button->setCheckable(true);
        bar->addWidget(button);
        // The caption's position becomes the button id, which idClicked passes to show as the view
        // index: the third button calls it with 2.
        group->addButton(button, static_cast<int>(k));
        buttons[k] = button;
    }
    connect(group, &QButtonGroup::idClicked, this, show);
    bar->addSeparator();
    connect(bar->addAction(QStringLiteral("Rescale")), &QAction::triggered, this, rescale);
    layout->addWidget(bar);
    graph = new TZtGraph(page);
    graph->setObjectName(QString::fromLatin1(name));
    graph->setMinimumSize(560, 380);
    graph->SetDataContainer(&data);
    layout->addWidget(graph, 1);
    return page;
}

void THarmoniicsForm::SetData(TD_result& result, TZtContainer* overlay) {
    analysis_.SetData(result.OscLines, result, overlay);
    // Checking a button in code does not emit idClicked, so the view has to be shown explicitly.
    viewButtons_[0]->setChecked(true);
    ShowView(0);
}

void THarmoniicsForm::SetGraphMenu(QMenu* menu) {
    freqGraph_->SetPopupMenu(menu);
    spectralGraph_->SetPopupMenu(menu);
}

void THarmoniicsForm::ShowView(int k) {
    ApplyGraphSetup(*freqGraph_, HarmonicAnalysis::SetupViewAxes(k));
    // The exception stops here so that the graph is still notified and rescaled below, as is the
    // overlay callback for its view.
    try {
        analysis_.ShowView(k);
    } catch (const std::exception& e) {
        // The view keeps the points it had computed.
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
    fscandata_->Notify(TZtContainer::kNotifyChanged);
    freqGraph_->SelectWindow();
    freqGraph_->Autoscale();
    if (k == kZcorView && OnOverlayChanged) OnOverlayChanged();
}

void THarmoniicsForm::ShowSpectrum(int k) {
    ApplyGraphSetup(*spectralGraph_, HarmonicAnalysis::SetupSpectrumAxes(k));
    analysis_.ShowSpectrum(k);
    // The lines changed inside the shared list, so the container has to announce the change before
    // the graph is rescaled.
    spectrumdata_->Notify(TZtContainer::kNotifyChanged);
    spectralGraph_->SelectWindow();
    spectralGraph_->Autoscale();
}

void THarmoniicsForm::RescaleHarmonics() { freqGraph_->Autoscale(); }

void THarmoniicsForm::RescaleSpectra() { spectralGraph_->Autoscale(); }
