#include "app/peak_markers.h"

#include <string_view>

#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "parameters/g_database.h"

namespace {

// The change notice that redraws the graphs of a container.
constexpr std::int32_t kRedrawNotice = 3;

Tmethodparameters* PeaksGroup(Tmethodparameters& options) {
    for (std::int32_t i = 1; i <= options.Count(); ++i) {
        Tmethodparameter& group = options.Param(i);
        if (group.Working.Name == std::string_view("Peaks") && group.ChildSet)
            return group.ChildSet.get();
    }
    return nullptr;
}

}  // namespace

void ReloadAllPeaks(TkxResultlist& results, TZtContainer& peakdata) {
    peakdata.Clear();
    for (std::int32_t k = 1; k <= results.Count(); ++k) {
        TD_result& result = results.GetResult(k);
        result.PeakList.Clear();
        result.OptionSet.RebuildIndex();
        if (Tmethodparameters* peaks = PeaksGroup(result.OptionSet)) {
            peaks->RebuildIndex();
            result.PeakList.ReadResults(*peaks);
        }
        result.PeakList.DrawMarkers(&peakdata, false, k);
    }
    peakdata.Notify(kRedrawNotice);
}

void ClearPeakMarkers(TkxResultlist& results, TZtContainer& peakdata) {
    peakdata.Clear();
    for (std::int32_t k = 1; k <= results.Count(); ++k) results.GetResult(k).PeakList.Clear();
    peakdata.Notify(kRedrawNotice);
}
