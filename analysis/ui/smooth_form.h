#pragma once

#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;
class SmoothEditor;
class TKedit;
class TZtGraph;
class TZtLine;
namespace platform {
class IMessageSink;
}  // namespace platform

// The "Edit data" window: smoothing, spike rejection, Fourier filters and dragging of single
// points on a working copy of a result, shown against the unedited curve and its spectrum.
// "Accept and close" writes the working copy into the result; nothing else changes it. The
// result and the main graph are not owned and must outlive the window. Opened modally by the
// smooth button and "Edit data". GUI thread only.
class TSmoothForm : public QDialog {
    Q_OBJECT

public:
    explicit TSmoothForm(QWidget* parent = nullptr);
    ~TSmoothForm() override;

    // sampleInterval: seconds between the result's points; scales the spectrum's frequencies.
    void SetData(TZtLine& line, TZtGraph& mainGraph, long double sampleInterval);

    void objectGroupClick();
    void savgolayRadioGroupClick();  // also "Spike rejection"
    void Button5Click();             // "Apply" of "Smooth"
    void Button4Click();             // "Apply" of "Low pass filter"
    void Button6Click();             // "Apply" of "Band reject filter"
    void mouseeditCheckBoxClick();
    void undoButtonClick();
    void Button1Click();  // "Accept and close"

    platform::IMessageSink* Messages = nullptr;  // not owned; none: message boxes

    SmoothEditor& Editor() { return *editor_; }
    TZtGraph* DataGraph() const { return datagraph_; }
    TZtGraph* FreqGraph() const { return freqgraph_; }
    QWidget* ObjectPanel() const { return objectselectPanel_; }
    QButtonGroup* Objects() const { return objectGroup_; }
    QButtonGroup* Levels() const { return savgolay_; }
    QCheckBox* SpikeBox() const { return spikerejectcheckbox_; }
    QCheckBox* HarmonicBox() const { return harmonicCheckBox_; }
    QCheckBox* MouseEditBox() const { return mouseeditCheckBox_; }
    TKedit* LowPassCutOff() const { return Kedit2_; }
    TKedit* BandCutOff() const { return Kedit1_; }
    TKedit* BandWidth() const { return Kedit3_; }
    QTabWidget* Pages() const { return pages_; }
    QWidget* SpectrumPanel() const { return Panel8_; }

private:
    QWidget* BuildSmoothPage();
    QWidget* BuildFftPage();
    QWidget* BuildPointPage();
    void PageShown(int page);
    void SetFilterLimits();
    void RedrawData();

    std::unique_ptr<SmoothEditor> editor_;
    TZtGraph* mainGraph_ = nullptr;  // not owned
    QMenu* popup_;
    QWidget* objectselectPanel_;
    QButtonGroup* objectGroup_;
    QTabWidget* pages_;
    QButtonGroup* savgolay_ = nullptr;
    QCheckBox* spikerejectcheckbox_ = nullptr;
    TKedit* Kedit2_ = nullptr;
    TKedit* Kedit1_ = nullptr;
    TKedit* Kedit3_ = nullptr;
    QCheckBox* harmonicCheckBox_ = nullptr;
    QCheckBox* mouseeditCheckBox_ = nullptr;
    QWidget* Panel8_;
    TZtGraph* datagraph_;
    TZtGraph* freqgraph_;
    int shownPage_ = 0;
};
