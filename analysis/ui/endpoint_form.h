#pragma once

#include <QDialog>
#include <memory>

#include "graph/z_data.h"

class LevelAnalysis;
class QMenu;
class QTableWidget;
class TZtGraph;
class Tmethodparameters;
class Tmulticolparametergrid;
class Tpeaklist;
namespace platform {
class IMessageSink;
}  // namespace platform

// The "Find Levels" window: finds the plateaus of a staircase curve and lists where each
// starts, its height, the charge passed and a derived value. Settings and results live in the
// result's level analysis set; the levels found are stored there whenever the window closes.
// The set and the main graph are not owned and must outlive the window; the curve is copied.
// Opened modally by "Find Levels". GUI thread only.
class Tendpointform : public QDialog {
    Q_OBJECT

public:
    explicit Tendpointform(QWidget* parent = nullptr);
    ~Tendpointform() override;

    // currentLevel: the run controlled the current at firstCurrentLevel A; sampleInterval in
    // s. The peak list is kept by the opener's call but not used.
    void SetData(bool currentLevel, TZtGraph& mainGraph, long double firstCurrentLevel,
                 long double sampleInterval, const TZtLine& line, Tpeaklist& peaks,
                 Tmethodparameters& levelSet);

    void Button1Click();  // "Find"
    void copyresultButtonClick();

    platform::IMessageSink* Messages = nullptr;  // not owned; none: message boxes

    LevelAnalysis& Model() { return *model_; }
    // The main window's graph pop-up menu for the graph; not owned.
    void SetGraphMenu(QMenu* menu);
    TZtGraph* Graph() const { return fgraph_; }
    TZtContainer& Curve() { return fdata_; }
    TZtContainer& Arrows() { return arrowdata_; }
    QTableWidget* LevelGrid() const { return levelGrid_; }
    Tmulticolparametergrid* ParameterGrid() const { return grid_; }

private:
    void ShowLevels();

    TZtdata fdata_;
    TZtdata linedata_;
    TZtdata arrowdata_;
    std::unique_ptr<LevelAnalysis> model_;
    Tmulticolparametergrid* grid_;
    TZtGraph* fgraph_;
    QTableWidget* levelGrid_;
};
