#pragma once

#include <QDialog>
#include <vector>

#include "graph/z_data.h"

namespace platform {
class IMessageSink;
}

class QButtonGroup;
class QMenu;
class TZtGraph;
class Tztlinelist;

// "Show Cyclic Voltammogram": the scans of the main result graph as current against potential
// or, each on its own time axis, as current or potential against time. Works on copies; the
// source container is not owned and must outlive the window. Opened modally by the CV plot
// command. GUI thread only.
class TCVtimeForm : public QDialog {
    Q_OBJECT

public:
    explicit TCVtimeForm(QWidget* parent = nullptr);
    ~TCVtimeForm() override;

    // lastInterval is the index of the last entry of intervals (count - 1); intervals[L - 1]
    // is the time in s between two points of scan L, 0 for a scan without a scan rate.
    // popup: the main window's graph pop-up menu (not owned; may be none).
    void SetData(TZtGraph& mainGraph, TZtContainer& source, int lastInterval,
                 const std::vector<long double>& intervals, QMenu* popup);
    // The "Show" choice: "I vs E", "I vs time", "E vs time". A view that cannot be shown (a
    // scan the run added after the window opened has no interval) is told.
    void RadioGroup1Click();

    platform::IMessageSink* Messages = nullptr;  // not owned; none: message boxes

    TZtGraph* Graph() const { return resultGraph_; }
    TZtContainer& Shown() { return Ztdata1_; }
    QButtonGroup* Views() const { return views_; }

private:
    void ShowView();

    TZtdata Ztdata1_;
    TZtdata Ztdata2_;
    TZtGraph* resultGraph_;
    QButtonGroup* views_;
    TZtContainer* source_ = nullptr;  // not owned
    std::vector<long double> intervals_;
};
