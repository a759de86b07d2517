#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "analysis/noise_analysis.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class RadioGroup;
class TD_result;
class TKedit;
class TZtGraph;
class TZtdata;
namespace platform {
class IMessageSink;
}

// The "Electrochemical Noise Analysis" window: segment statistics, noise resistance, pitting
// index and transient counts of a noise record, its FFT and maximum-entropy spectra, and a
// polynomial baseline subtracted from the record. At every close the record's current and
// potential go back into the result and the settings into its "ECN" set. The result, the set
// and the main graph are not owned and outlive the window; made, given its data, shown modally
// and freed by its opener. GUI thread only.
class TECNform : public QDialog {
    Q_OBJECT

public:
    explicit TECNform(platform::IMessageSink& messages, QWidget* parent = nullptr);
    ~TECNform() override;

    // settings: the child set of the result's "ECN" option (may be null); mainGraph: the main
    // result graph, whose titles the time graphs take.
    void SetData(TD_result& result, TZtGraph& mainGraph, Tmethodparameters* settings);
    // The main window's graph pop-up menu for every graph; not owned.
    void SetGraphMenu(QMenu* menu);

    // Every close passes here: a number field that does not hold a number within its limits
    // is named in a message and the window stays open with the result untouched; otherwise
    // the record and the settings are written back once.
    void done(int result) override;

    void timeanalysisButtonClick();
    void Button3Click();  // "Copy data"
    void freqcalcButtonClick();
    void ToolButton1Click();  // "split EIgraphs"
    void ToolButton2Click();  // "CopyFFT"
    void ToolButton3Click();  // "CopyMEMS"
    void Button4Click();      // "Calculate" of the baseline
    void Button1Click();      // "Apply" of the baseline
    void restoreButtonClick();
    void ComboBox3Change();
    void baselineSheetShow();
    void baselineSheetExit();
    void Button2Click();  // "Close"

    const NoiseAnalysis& Analysis() const { return analysis_; }
    QTabWidget* Pages() const { return pages_; }
    TZtdata& TimeData() { return *timedata_; }
    TZtdata& RpiData() { return *rpidata_; }
    TZtdata& IFreqData() { return *ifreqdata_; }
    TZtdata& IMemData() { return *imemdata_; }
    TZtdata& RpFreqData() { return *rpfreqdata_; }
    TZtdata& RpMemData() { return *rpmemdata_; }
    TZtGraph* TimeGraph() const { return timegraph_; }
    TZtGraph* RpiGraph() const { return rpigraph_; }
    TZtGraph* FrequencyGraph() const { return frequencyGraph_; }
    TZtGraph* BaselineGraph() const { return baselinegraph_; }
    RadioGroup* SegmentGroup() const { return segmentgroup_; }
    TKedit* SegmentSize() const { return segmentsizeEdit_; }
    TKedit* CurrentThreshold() const { return ithreshedit_; }
    TKedit* PotentialThreshold() const { return ethreshedit_; }
    RadioGroup* FreqType() const { return freqtypeGroup_; }
    TKedit* MemCoefficients() const { return memcoefedit_; }
    RadioGroup* WindowChoice() const { return windowRadioGroup_; }
    QCheckBox* SubtractBaseline() const { return subtractbasecheck_; }
    QToolButton* SplitButton() const { return toolButton1_; }
    QComboBox* BaselineOrder() const { return comboBox3_; }

private:
    QWidget* BuildTimePage();
    QWidget* BuildFrequencyPage();
    QWidget* BuildBaselinePage();
    void PageChanged(int index);
    // Settings -> controls, controls -> the analysis (false, with a message, for a bad field).
    void ShowControls();
    bool TakeControls();
    void ShowRecord();
    void ShowSpectra();
    void Guarded(const std::function<void()>& action);

    platform::IMessageSink& messages_;
    NoiseAnalysis analysis_;
    bool writtenBack_ = false;
    bool bound_ = false;
    int shownPage_ = 0;
    std::unique_ptr<TZtdata> timedata_;
    std::unique_ptr<TZtdata> rpidata_;
    std::unique_ptr<TZtdata> ifreqdata_;
    std::unique_ptr<TZtdata> imemdata_;
    std::unique_ptr<TZtdata> rpfreqdata_;
    std::unique_ptr<TZtdata> rpmemdata_;
    QTabWidget* pages_ = nullptr;
    QWidget* baselineSheet_ = nullptr;
    TZtGraph* timegraph_ = nullptr;
    TZtGraph* rpigraph_ = nullptr;
    TZtGraph* frequencyGraph_ = nullptr;
    TZtGraph* rpfregraph_ = nullptr;
    TZtGraph* baselinegraph_ = nullptr;
    RadioGroup* segmentgroup_ = nullptr;
    TKedit* segmentsizeEdit_ = nullptr;
    TKedit* ithreshedit_ = nullptr;
    TKedit* ethreshedit_ = nullptr;
    RadioGroup* freqtypeGroup_ = nullptr;
    TKedit* memcoefedit_ = nullptr;
    RadioGroup* windowRadioGroup_ = nullptr;
    QCheckBox* subtractbasecheck_ = nullptr;
    QToolButton* toolButton1_ = nullptr;
    QComboBox* comboBox3_ = nullptr;
};
