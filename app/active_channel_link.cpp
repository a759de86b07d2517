/*
 * Answers the parameter dialogs from whichever result list is bound at the moment and passes
 * redraws on to the result view. With no list bound the count and the current index are 0, so a
 * request for a result throws, while the redraws still work.
 */
#include "app/active_channel_link.h"

#include "app/result_view_setup.h"
#include "data/kxresultlist.h"
#include "platform/errors.h"
#include "platform/number_text.h"

ActiveChannelLink::ActiveChannelLink(ResultViewSetup& view) : view_(view) {}

std::int32_t ActiveChannelLink::ResultCount() {
    return results_ != nullptr ? results_->Count() : 0;
}

std::int32_t ActiveChannelLink::CurrentResultIndex() {
    return results_ != nullptr ? results_->CurrentIndex : 0;
}

TkxResultlist& ActiveChannelLink::Results(std::int32_t i) {
    // The list would grow to a result asked beyond its end; a dialog must not add results.
    if (i < 1 || i > ResultCount())
        throw platform::RangeError("result " + platform::IntToStr(i) + " does not exist");
    // ResultMethodSet and ResultLine pass the same i on to GetResult, which is in range once this
    // returns.
    return *results_;
}

Tmethodparameters& ActiveChannelLink::ResultMethodSet(std::int32_t i) {
    return Results(i).GetResult(i).MethodSet;
}

TZtLine& ActiveChannelLink::ResultLine(std::int32_t i) { return Results(i).GetResult(i); }

void ActiveChannelLink::RedrawResultGraph() { view_.Host().RedrawResultGraph(); }

void ActiveChannelLink::RedrawGraphs() {
    const bool density = IdensityDown && IdensityDown();
    if (results_ != nullptr) {
        view_.RedrawGraphs(results_->CurrentMethod, density);
    } else {
        view_.Host().RedrawExtraGraphs();
        view_.Host().RedrawResultGraph();
    }
}
