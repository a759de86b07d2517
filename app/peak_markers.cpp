/*
 * Rebuilds the peak lists of the results and the markers drawn from them, with each result's
 * "Peaks" group as the lasting store. Apart from ClearPeakMarkers, the operations share one walk
 * that empties a result's list before handing it on, so a step has to read, search or measure the
 * peaks it wants. The marker container is emptied before it is refilled, and the graphs are
 * notified after the loop rather than once per result.
 */
#include "app/peak_markers.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/peak_places.h"
#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "parameters/g_database.h"
#include "platform/scope_exit.h"

namespace {

// The change notice that redraws the graphs of a container.
constexpr std::int32_t kRedrawNotice = 3;

// Takes the first group named "Peaks" that has a child set, so callers may use ChildSet without a
// check of their own. Null when there is none; otherwise the pointer refers into options.
Tmethodparameter* PeaksParameter(Tmethodparameters& options) {
    for (std::int32_t i = 1; i <= options.Count(); ++i) {
        Tmethodparameter& group = options.Param(i);
        if (group.Working.Name == std::string_view("Peaks") && group.ChildSet) return &group;
    }
    return nullptr;
}

// Runs step on every result k (1-based) after clearing its peak list, with its "Peaks" group
// indexed afresh; results without the group are left out.
template <typename Step>
void ForEveryResultsPeaks(TkxResultlist& results, Step step) {
    for (std::int32_t k = 1; k <= results.Count(); ++k) {
        TD_result& result = results.GetResult(k);
        result.PeakList.Clear();
        result.OptionSet.RebuildIndex();
        Tmethodparameter* group = PeaksParameter(result.OptionSet);
        if (group == nullptr) continue;
        group->ChildSet->RebuildIndex();
        step(k, result, *group);
    }
}

}  // namespace

void ReloadAllPeaks(TkxResultlist& results, TZtContainer& peakdata) {
    peakdata.Clear();
    ForEveryResultsPeaks(results, [&](std::int32_t k, TD_result& result, Tmethodparameter& group) {
        result.PeakList.ReadResults(*group.ChildSet);
        result.PeakList.DrawMarkers(&peakdata, false, k);
    });
    peakdata.Notify(kRedrawNotice);
}

void ClearPeakMarkers(TkxResultlist& results, TZtContainer& peakdata) {
    peakdata.Clear();
    for (std::int32_t k = 1; k <= results.Count(); ++k) results.GetResult(k).PeakList.Clear();
    peakdata.Notify(kRedrawNotice);
}

void FindPeaksInEveryResult(TkxResultlist& results, TZtContainer& peakdata,
                            Tmethodparameters& channelDefaults) {
    peakdata.Clear();
    // Declared ahead of the loop so that it runs even when Search throws midway.
    const platform::ScopeExit notify([&] { peakdata.Notify(kRedrawNotice); });
    channelDefaults.RebuildIndex();
    Tmethodparameter* defaults = PeaksParameter(channelDefaults);
    ForEveryResultsPeaks(results, [&](std::int32_t k, TD_result& result, Tmethodparameter& group) {
        // A result whose search is on keeps its own settings and the peaks stored with them.
        if (defaults != nullptr && !group.Working.Flag) {
            group.ChildSet->Assign(*defaults->ChildSet);
            // The walk indexed this set before Assign replaced its contents, so it is indexed
            // again before the search reads it.
            group.ChildSet->RebuildIndex();
        }
        result.PeakList.Search(result, *group.ChildSet);
        // A result switched on here counts as on in the next run and then keeps these settings.
        group.Working.Flag = result.PeakList.Count() > 0;
        result.PeakList.DrawMarkers(&peakdata, false, k);
    });
}

void MeasureShownPeaksAgain(TkxResultlist& results, TZtContainer& peakdata,
                            const std::function<void()>& changeCurves) {
    std::exception_ptr failure;
    const auto keepFirstFailure = [&](const auto& step) {
        try {
            step();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    // Indexed by result number - 1; empty for results whose peaks are not shown.
    std::vector<std::optional<PeakPlaces>> places(static_cast<std::size_t>(results.Count()));
    // Places are taken on the old curves, so this pass has to finish before changeCurves. A failed
    // construction leaves the entry empty, which makes the second pass skip that result and keep
    // its stored peaks.
    ForEveryResultsPeaks(results, [&](std::int32_t k, TD_result& result, Tmethodparameter& group) {
        if (!group.Working.Flag) return;
        result.PeakList.ReadResults(*group.ChildSet);
        keepFirstFailure([&] {
            places[static_cast<std::size_t>(k - 1)].emplace(result, result.PeakList,
                                                            *group.ChildSet);
        });
    });
    changeCurves();
    ForEveryResultsPeaks(results, [&](std::int32_t k, TD_result& result, Tmethodparameter& group) {
        const auto index = static_cast<std::size_t>(k - 1);
        if (index >= places.size() || !places[index]) return;
        keepFirstFailure([&] {
            places[index]->MeasureAgain(result, result.PeakList, *group.ChildSet);
            // Kept in the same guarded step as the measurement: when that throws, the stored peaks
            // are not overwritten.
            result.PeakList.WriteResults(*group.ChildSet);
        });
    });
    ReloadAllPeaks(results, peakdata);
    if (failure) std::rethrow_exception(failure);
}

void ClearAllPeaks(TkxResultlist& results, TZtContainer& peakdata) {
    peakdata.Clear();
    ForEveryResultsPeaks(results, [&](std::int32_t, TD_result& result, Tmethodparameter& group) {
        // The walk has just emptied PeakList, so this writes an empty list over the stored peaks.
        result.PeakList.WriteResults(*group.ChildSet);
    });
    peakdata.Notify(kRedrawNotice);
}
