#pragma once

#include <cstdint>
#include <functional>

#include "parameters/active_channel.h"

class ResultViewSetup;
class TkxResultlist;

// The main window as the parameter dialogs reach it: the results of the active channel's result
// list (1-based) and the redraws of the result view. The window owns it, binds the active
// channel's list on every channel switch and installs it with SetActiveChannel; it clears that
// before the link dies. The result view outlives it. GUI thread only.
class ActiveChannelLink : public IActiveChannel {
public:
    explicit ActiveChannelLink(ResultViewSetup& view);

    // The active channel's result list; nullptr: none (no results, redraws only).
    void Bind(TkxResultlist* results) { results_ = results; }

    // Whether the "Idens" button is down (the charge plot shows a density); off when empty.
    std::function<bool()> IdensityDown;

    std::int32_t ResultCount() override;
    std::int32_t CurrentResultIndex() override;
    // Throw platform::RangeError for i outside 1..ResultCount().
    Tmethodparameters& ResultMethodSet(std::int32_t i) override;
    TZtLine& ResultLine(std::int32_t i) override;
    void RedrawResultGraph() override;
    // The extra graphs set up again for the active channel's method, then all graphs redrawn.
    void RedrawGraphs() override;

private:
    TkxResultlist& Results(std::int32_t i);

    ResultViewSetup& view_;
    TkxResultlist* results_ = nullptr;  // not owned
};
