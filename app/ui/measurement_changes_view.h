#pragma once

#include <functional>
#include <string>

class ChannelTabs;
class DirectControlPart;
class ISignalMonitor;
class ResultPage;
class StatusBarPart;
class Tchannels;
class Ttorvane0;
struct MeasurementChanges;

// What the rest of the main window does when a channel's changes reach beyond the parts the
// view is given. Implemented by the main window.
class IMeasurementChangesHost {
public:
    virtual ~IMeasurementChangesHost() = default;

    // The active channel; none while no channel is bound.
    virtual Ttorvane0* ActiveChannel() = 0;
    // The booster changed the active instrument: the potential limits and the direct page
    // follow it, and the caption becomes caption unless it is empty.
    virtual void InstrumentChanged(const std::string& caption) = 0;
    // A run ended: the cell after the measurement, the commands' rules and the remote status.
    virtual void RunEnded() = 0;
    // Runs a handler, telling the user what it threw.
    virtual void Guarded(const char* doing, const std::function<void()>& handler) = 0;
};

// The parts of the main window the view applies the changes to; all outlive the view.
struct MeasurementChangesParts {
    StatusBarPart& statusBar;
    ResultPage& result;
    DirectControlPart& direct;
    ChannelTabs& channelTabs;
    IMeasurementChangesHost& host;
};

// What the channels' data managers recorded, as the main window shows it: the window takes
// each channel's changes once per poll (and after the commands that start or end a run outside
// the poll) and applies them to the status bar, the signal monitor, the result page's graphs,
// the direct page, the caption, the remote status and the all-channel page. Each graph due is
// repainted once per pass, by update(), never at once. Owned by the main window. GUI thread
// only.
class MeasurementChangesView {
public:
    explicit MeasurementChangesView(const MeasurementChangesParts& parts) : parts_(parts) {}

    // Every channel's changes; does nothing when none has any.
    void ApplyAll(Tchannels& channels);
    // One channel's changes (after a command that went to it alone).
    void Apply(Ttorvane0& channel);
    // The result graph's point hover goes to the active channel's data manager, and what that
    // picks is shown at once. The caller clears the hover before the channels go.
    void HoverOnActiveChannel();
    // The signal monitor the changes reach from now on; none: they show nothing. Not owned.
    void SetSignalMonitor(ISignalMonitor* monitor) { signalMonitor_ = monitor; }

private:
    // The graphs due a repaint at the end of the pass.
    struct Redraws {
        bool result = false;
        bool peripheral1 = false;
        bool peripheral2 = false;
    };

    void Take(Ttorvane0& channel, Redraws& redraws);
    void ApplyStatusTexts(const MeasurementChanges& changes);
    void ApplySignalMonitor(const MeasurementChanges& changes);
    void ApplyResultPage(const MeasurementChanges& changes, Redraws& redraws);
    void ApplyInstrument(Ttorvane0& channel, const MeasurementChanges& changes);
    void Repaint(const Redraws& redraws);

    MeasurementChangesParts parts_;
    ISignalMonitor* signalMonitor_ = nullptr;
};
