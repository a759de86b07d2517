// The result page's commands on all of the active channel's results: peak search and clearing,
// averaging, overlay arithmetic and the amplitude view of impedance points.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/peak_markers.h"
#include "app/ui/result_page.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "instrument/method_set_values.h"
#include "instrument/technique_catalogue.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace {

using method_set_values::kMethodPosition;
using technique_catalogue::kImpedance;

// The status note of "Average scans" on the scans (numbered as before averaging) that were not
// of scan 1's point count.
std::string LeftOutOfTheMean(const std::vector<std::int32_t>& kept, std::int32_t points) {
    std::string numbers;
    for (std::int32_t k : kept) numbers += (numbers.empty() ? "" : ", ") + platform::IntToStr(k);
    const bool one = kept.size() == 1;
    return (one ? "Scan " + numbers + " was" : "Scans " + numbers + " were") +
           " kept, not averaged: " +
           (one ? "its point count differs" : "their point counts differ") + " from scan 1's (" +
           platform::IntToStr(points) + ").";
}

std::string KeptAtAZeroDivisor(std::int32_t kept) {
    return (kept == 1 ? std::string("1 point was") : platform::IntToStr(kept) + " points were") +
           " kept as measured: the overlay is 0 there and cannot divide.";
}

}  // namespace

void ResultPage::FindPeaksInEveryResult() {
    links_.guarded("find the peaks", [&] {
        ::FindPeaksInEveryResult(Channel().ResultList(), containers_.peakdata,
                                 Channel().OptionResults());
    });
    resultGraph_->Refresh();
}

void ResultPage::ClearAllPeaks() {
    links_.guarded("clear the peaks",
                   [&] { ::ClearAllPeaks(Channel().ResultList(), containers_.peakdata); });
}

bool ResultPage::AverageScans() {
    TkxResultlist& results = Channel().ResultList();
    // The mean is taken only from a first scan of two points or more; the other scans then
    // must not go either.
    if (results.Count() > 1 && results.GetResult(1).Count() < 2) {
        messages_.ShowMessage(platform::MessageKind::Information,
                              "The first scan has fewer than two points, so there is nothing to "
                              "average; the scans were left as they were.");
        return false;
    }
    links_.guarded("average the scans", [&] {
        const std::int32_t count = results.Count();
        const std::int32_t points = count > 0 ? results.GetResult(1).Count() : 0;
        const std::vector<std::int32_t> averaged = results.AverageScans();
        resultGraph_->Refresh();
        // Only the scans in the mean make way for it; a scan of another length holds measured
        // points nothing else keeps.
        for (auto k = averaged.rbegin(); k != averaged.rend() && *k > 1; ++k)
            results.DeleteResult(*k);
        results.RefreshScanList();
        if (averaged.empty()) return;
        std::vector<std::int32_t> kept;
        for (std::int32_t k = 2; k <= count; ++k)
            if (std::find(averaged.begin(), averaged.end(), k) == averaged.end()) kept.push_back(k);
        if (!kept.empty()) links_.showNote(LeftOutOfTheMean(kept, points));
    });
    return true;
}

bool ResultPage::CombineWithOverlay(bool subtract) {
    TZtContainer& overlays = containers_.overlayresultdata;
    if (overlays.LineCount() < 1 || overlays.GetLine(1)->Count() < 2) {
        messages_.ShowMessage(platform::MessageKind::Information,
                              "There is no overlay curve to use (load one on the \"Olay\" page "
                              "first); the scans were left as they were.");
        return false;
    }
    links_.guarded(subtract ? "subtract the overlay" : "add the overlay", [&] {
        TkxResultlist& results = Channel().ResultList();
        const TZtLine& line = *overlays.GetLine(1);
        if (subtract) {
            const bool impedance = method_set_values::ValueAt(results.GetCurrentResult().MethodSet,
                                                              kMethodPosition) == kImpedance;
            const std::int32_t kept = results.SubtractOverlay(line, impedance);
            if (kept > 0) links_.showNote(KeptAtAZeroDivisor(kept));
        } else
            results.AddOverlay(line);
        results.NotifyContainers();
    });
    resultGraph_->Refresh();
    return true;
}

void ResultPage::ShowAmplitudes(bool amplitudes) {
    links_.guarded("swap the impedance view",
                   [&] { Channel().DataManager().ShowFreqOrAmplitude(amplitudes); });
    resultGraph_->Refresh();
}
