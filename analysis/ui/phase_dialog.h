#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QSlider;
class TZtGraph;

// "Select phase": the phase angle at which a graph shows AC data through its phase-selective
// Y transform, or that transform off ("RMS"). Every change applies to the graph at once and
// stays when the dialog closes. The graph is not owned and must outlive the dialog. Opened
// modally by the phase menu command. GUI thread only.
class Tphasedialog : public QDialog {
    Q_OBJECT

public:
    explicit Tphasedialog(QWidget* parent = nullptr);

    // The track bar moves to the graph's phase angle in whole degrees; a move applies it.
    void SetGraph(TZtGraph& graph);
    // The track bar's position (degrees) applies: "RMS" off, phase-selective view.
    void TrackBar1Change(int position);
    void CheckBox1Click();  // "RMS"

    QSlider* TrackBar() const { return TrackBar1_; }
    QLabel* AngleLabel() const { return Label6_; }
    QCheckBox* RmsBox() const { return CheckBox1_; }

private:
    // The label under the track bar: "<position> degrees".
    void ShowAngle(int position);

    TZtGraph* graph_ = nullptr;  // not owned
    QSlider* TrackBar1_;
    QLabel* Label6_;
    QCheckBox* CheckBox1_;
};
