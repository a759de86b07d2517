#pragma once

#include <cstdint>

class TZtLine;
class Tmethodparameters;

// What the parameter dialogs reach of the active channel and the main window: the results of
// the channel's result list (each a curve with the method set it was measured with) and the
// main window's graph redraws. The result list lives above this folder, so the main window
// implements IActiveChannel and tests use a fake. GUI thread only.
class IActiveChannel {
public:
    virtual ~IActiveChannel();

    // Results of the active channel's result list; index i is 1-based (1..ResultCount()).
    virtual std::int32_t ResultCount() = 0;
    virtual std::int32_t CurrentResultIndex() = 0;
    // Result i's method set and curve; valid until the list changes.
    virtual Tmethodparameters& ResultMethodSet(std::int32_t i) = 0;
    virtual TZtLine& ResultLine(std::int32_t i) = 0;

    // Repaints the main window's result graph at once.
    virtual void RedrawResultGraph() = 0;
    // Rebuilds the main window's peripheral plots from its method and repaints its graphs.
    virtual void RedrawGraphs() = 0;
};

// The active channel as the main window last set it; none while no channel is set (the
// dialogs then change only the method they edit). The object is not owned and must stay alive
// until it is replaced or cleared with nullptr (tests clear it in TearDown).
IActiveChannel* ActiveChannel();
void SetActiveChannel(IActiveChannel* channel);
