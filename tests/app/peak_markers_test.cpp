#include "app/peak_markers.h"

#include <gtest/gtest.h>

#include <vector>

#include "graph/z_data.h"
#include "tests/app/app_test_support.h"

namespace {

class PeakMarkersTest : public app_test::ChannelFixture {
protected:
    // Result k with one stored peak whose top is at x = k.
    void StorePeak(std::int32_t k) {
        TD_result& result = results_->GetResult(k);
        result.Append(k, 1, 0);
        Tpeak& peak = result.PeakList.AddPeak(1);
        peak.LeftX = k - 0.5L;
        peak.RightX = k + 0.5L;
        peak.TopX = k;
        peak.BaseX = k;
        peak.TopY = 1;
        peak.Height = 1;
        result.OptionSet.RebuildIndex();
        for (std::int32_t i = 1; i <= result.OptionSet.Count(); ++i)
            if (result.OptionSet.Param(i).Working.Name == "Peaks") {
                Tmethodparameters& peaks = *result.OptionSet.Param(i).ChildSet;
                peaks.RebuildIndex();
                result.PeakList.WriteResults(peaks);
            }
        result.PeakList.Clear();
    }
    // The z of every marker line: the number of the result it belongs to.
    std::vector<long double> MarkerResults() {
        std::vector<long double> z;
        for (std::int32_t i = 1; i <= peaks_.LineCount(); ++i)
            if (peaks_.GetLine(i)->Count() > 0) z.push_back(peaks_.GetLine(i)->Get(3, 1));
        return z;
    }

    TZtdata peaks_;
};

// "Clear peaks" takes the markers away but keeps what each result stored, so deleting a scan
// shows the markers of the others again, numbered by their new places.
TEST_F(PeakMarkersTest, ClearedMarkersComeBackAfterADelete) {
    for (std::int32_t k = 1; k <= 3; ++k) StorePeak(k);
    ReloadAllPeaks(*results_, peaks_);
    EXPECT_EQ(MarkerResults(), (std::vector<long double>{1, 2, 3}));
    EXPECT_EQ(results_->GetResult(2).PeakList.Count(), 1);

    ClearPeakMarkers(*results_, peaks_);
    EXPECT_TRUE(MarkerResults().empty());
    EXPECT_EQ(results_->GetResult(2).PeakList.Count(), 0);

    results_->DeleteResult(2);
    ReloadAllPeaks(*results_, peaks_);
    EXPECT_EQ(MarkerResults(), (std::vector<long double>{1, 2}));
    EXPECT_EQ(peaks_.GetLine(2)->Get(1, 4), 3);  // the top of the old third result
}

}  // namespace
