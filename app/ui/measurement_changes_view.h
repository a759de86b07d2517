#pragma once

#include "app/ui/gui_form.h"

class Ttorvane0;
struct MeasurementChanges;

// What the channels' data managers recorded, as the main window shows it: the window takes
// each channel's changes once per poll (and after the commands that start or end a run outside
// the poll) and applies them to the status bar, the signal monitor, the result page's graphs,
// the direct page, the caption, the remote status and the all-channel page. Each graph due is
// repainted once per pass, by update(), never at once. Owned by the window. GUI thread only.
class TGUIForm::MeasurementChangesView {
public:
    explicit MeasurementChangesView(TGUIForm& form) : form_(form) {}

    // Every channel's changes; does nothing when none has any.
    void ApplyAll();
    // One channel's changes (after a command that went to it alone).
    void Apply(Ttorvane0& channel);
    // The result graph's point hover goes to the active channel's data manager, and what that
    // picks is shown at once.
    void HoverOnActiveChannel();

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
    void ApplyRunEnd();
    void Repaint(const Redraws& redraws);

    TGUIForm& form_;
};
