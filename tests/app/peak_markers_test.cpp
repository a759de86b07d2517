#include "app/peak_markers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/peak_marking.h"
#include "graph/z_data.h"
#include "numerics/k_analysis.h"
#include "platform/checked_math.h"
#include "simulator/cell_simulation.h"
#include "simulator/program_instruments_cells.h"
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

    // The "Peaks" group of result k's analysis set.
    Tmethodparameter& PeaksOf(std::int32_t k) {
        Toptionresults& options = results_->GetResult(k).OptionSet;
        options.RebuildIndex();
        for (std::int32_t i = 1; i <= options.Count(); ++i)
            if (options.Param(i).Working.Name == "Peaks") return options.Param(i);
        throw std::logic_error("no Peaks group");
    }
    // Peaks that result k stored, as a reload reads them back.
    std::int32_t StoredPeaks(std::int32_t k) {
        Tpeaklist read;
        Tmethodparameters& peaks = *PeaksOf(k).ChildSet;
        peaks.RebuildIndex();
        read.ReadResults(peaks);
        return read.Count();
    }

    TZtdata peaks_;
};

// "Peakfind automatic" searches every result, with the channel's settings where its search is
// off, stores what it found and switches "Peaks" on only where it found something; "Clear all
// peaks" then also forgets what was stored, so a reload brings nothing back (unlike "Clear peaks").
TEST_F(PeakMarkersTest, AutomaticSearchStoresPeaksAndClearAllForgetsThem) {
    // Result 1: one Gaussian peak of height 1 mA at 0.5 V on a flat base; result 2: flat.
    for (std::int32_t k = 1; k <= 2; ++k) {
        TD_result& result = results_->GetResult(k);
        for (std::int32_t i = 0; i <= 200; ++i) {
            const long double x = i / 200.0L;
            const long double bump = std::exp(-std::pow((x - 0.5L) / 0.05L, 2));
            result.Append(x, k == 1 ? 1e-3L * bump : 0, 0);
        }
        PeaksOf(k).Working.Flag = k == 2;
    }
    // Result 2's search is on: it keeps its own settings; result 1 takes the channel's.
    const auto minimumHeight = [&](std::int32_t k) -> double& {
        PeaksOf(k).ChildSet->RebuildIndex();
        return PeaksOf(k).ChildSet->ParamByName("Minimum height").Working.Value;
    };
    minimumHeight(1) = 0.0125;
    minimumHeight(2) = 0.0125;
    Toptionresults channelDefaults;

    FindPeaksInEveryResult(*results_, peaks_, channelDefaults);
    EXPECT_NE(minimumHeight(1), 0.0125);
    EXPECT_EQ(minimumHeight(2), 0.0125);
    EXPECT_EQ(MarkerResults(), (std::vector<long double>{1}));
    ASSERT_EQ(results_->GetResult(1).PeakList.Count(), 1);
    EXPECT_NEAR(static_cast<double>(results_->GetResult(1).PeakList.Peak(1).TopX), 0.5, 0.01);
    EXPECT_TRUE(PeaksOf(1).Working.Flag);
    EXPECT_FALSE(PeaksOf(2).Working.Flag);
    EXPECT_EQ(StoredPeaks(1), 1);
    EXPECT_EQ(StoredPeaks(2), 0);

    ClearAllPeaks(*results_, peaks_);
    EXPECT_TRUE(MarkerResults().empty());
    EXPECT_EQ(StoredPeaks(1), 0);
    ReloadAllPeaks(*results_, peaks_);
    EXPECT_TRUE(MarkerResults().empty());
}

// The default simulated cell, one cycle 0 -> 0.5 -> 0 V at 0.1 V/s in 1 mV steps, each step's
// end current read in 0.25 uA steps as a converter reads it. The automatic search finds both
// peaks, where a reversible couple behind Rs has them.
TEST_F(PeakMarkersTest, AutomaticSearchFindsBothPeaksOfASimulatedVoltammogram) {
    const simulator::CellModel cell = simulator::ProgramCellNamed("redox");
    const std::unique_ptr<simulator::CellSimulation> simulation = simulator::SimulateCell(cell);
    const long double stepV = 0.001L;
    const long double readingA = 0.25e-6L;
    TD_result& result = results_->GetResult(1);
    for (int k = 0; k <= 1000; ++k) {
        const long double e = stepV * (k <= 500 ? k : 1000 - k);
        const long double i = simulation->HoldPotential(e, stepV / 0.1L).current;
        result.Append(e, std::round(i / readingA) * readingA, 0);
    }

    FindPeaksInEveryResult(*results_, peaks_, Method());
    Tpeaklist& peaks = result.PeakList;
    std::vector<const Tpeak*> anodic;
    std::vector<const Tpeak*> cathodic;
    for (std::int32_t k = 1; k <= peaks.Count(); ++k) {
        const Tpeak* peak = &peaks.Peak(k);
        (peak->TopY > 0 ? anodic : cathodic).push_back(peak);
    }
    ASSERT_EQ(anodic.size(), 1u);
    ASSERT_EQ(cathodic.size(), 1u);
    // A reversible couple has its peaks 28.5 mV beyond E0; the drop over Rs moves them out by
    // at least the drop at the top and, as it also broadens the wave, by less than twice it.
    const long double e0 = cell.Couple().formalPotentialV;
    for (const Tpeak* peak : {anodic[0], cathodic[0]}) {
        const long double beyond = (peak->TopX - e0) * (peak->TopY > 0 ? 1 : -1);
        const long double drop = std::fabs(peak->TopY) * cell.Rs();
        SCOPED_TRACE(static_cast<double>(peak->TopX));
        EXPECT_GT(beyond, 0.0285L + drop - 2 * stepV);
        EXPECT_LT(beyond, 0.0285L + 2 * drop + 2 * stepV);
        EXPECT_GT(peak->Height, 0);
    }
    EXPECT_EQ(MarkerResults(), (std::vector<long double>{1, 1}));
}

// After "Smooth all data" every stored peak of the results whose peaks are shown is measured
// again where it stands, so its stored values and label give the new curve's height: the found
// peak as the search measures it, the one added by hand from its own ends. A result whose
// search is off keeps what it stored. A curve the search cannot read is reported after the
// others were measured and every marker drawn. Before, a new search replaced the hand-added
// peak.
TEST_F(PeakMarkersTest, ShownPeaksAreMeasuredAgainOnTheChangedCurves) {
    // Results 1 and 3: a Gaussian of 1 mA at 0.5 V on a flat base, searched; result 2 stores a
    // peak by hand and its search is off.
    for (std::int32_t k : {1, 3}) {
        TD_result& result = results_->GetResult(k);
        for (std::int32_t i = 0; i <= 200; ++i) {
            const long double x = i / 200.0L;
            result.Append(x, 1e-3L * std::exp(-std::pow((x - 0.5L) / 0.05L, 2)), 0);
        }
    }
    Toptionresults channelDefaults;
    FindPeaksInEveryResult(*results_, peaks_, channelDefaults);
    StorePeak(2);
    ASSERT_FALSE(PeaksOf(2).Working.Flag);
    ASSERT_TRUE(PeaksOf(1).Working.Flag);
    TD_result& halved = results_->GetResult(1);
    ASSERT_EQ(halved.PeakList.Count(), 1);
    // Result 1 also gets the same peak marked by hand between 0.3 and 0.7 V (rows 61, 141),
    // its top at row 101, stored after the found one.
    const std::int32_t marked[] = {61, 101, 141};
    ASSERT_NE(AddMarkedPeak(halved.PeakList, halved, marked, false, MarkedWidth::Distance),
              nullptr);
    PeaksOf(1).ChildSet->RebuildIndex();
    halved.PeakList.WriteResults(*PeaksOf(1).ChildSet);
    ASSERT_EQ(StoredPeaks(1), 2);

    // The changed curves: result 1 at half its height, result 3 with a point lost.
    const auto change = [&] {
        for (std::int32_t r = 1; r <= halved.Count(); ++r) halved.Put(2, r, halved.Get(2, r) / 2);
        results_->GetResult(3).Put(2, 7, std::nanl(""));
    };
    EXPECT_THAT([&] { MeasureShownPeaksAgain(*results_, peaks_, change); },
                testing::ThrowsMessage<EMathError>(testing::StrEq(
                    "peak search: row 7 holds NaN as its y (remove or correct the point before "
                    "searching)")));
    // The Gaussian's top over its flat base, halved: 0.5 mA (the search measures it on its
    // five-point smoothing, which a peak 20 rows wide keeps within 0.2 %).
    ASSERT_EQ(halved.PeakList.Count(), 2);
    EXPECT_NEAR(static_cast<double>(halved.PeakList.Peak(1).Height), 0.5e-3, 0.001e-3);
    // The hand-added peak keeps its ends; its top at 0.5 V stands 0.5 mA over a chord whose
    // ends lie 4 widths out (0.5 mA e^-16 = 5.6e-11 A).
    const Tpeak& hand = halved.PeakList.Peak(2);
    EXPECT_DOUBLE_EQ(static_cast<double>(hand.LeftX), 0.3);
    EXPECT_DOUBLE_EQ(static_cast<double>(hand.RightX), 0.7);
    EXPECT_DOUBLE_EQ(static_cast<double>(hand.TopX), 0.5);
    EXPECT_NEAR(static_cast<double>(hand.Height), 0.5e-3 - 5.6e-11, 1e-12);
    EXPECT_EQ(StoredPeaks(1), 2);
    ASSERT_GE(peaks_.LabelList().Count(), 2);
    EXPECT_EQ(peaks_.LabelList().GetLabel(1)->Text, FormatCurrent(halved.PeakList.Peak(1).Height));
    EXPECT_EQ(peaks_.LabelList().GetLabel(2)->Text, FormatCurrent(hand.Height));
    // Result 2's hand-placed peak and result 3's stored one are drawn as they were.
    EXPECT_EQ(MarkerResults(), (std::vector<long double>{1, 1, 2, 3}));
    EXPECT_EQ(results_->GetResult(2).PeakList.Peak(1).TopX, 2);
    EXPECT_NEAR(static_cast<double>(results_->GetResult(3).PeakList.Peak(1).Height), 1e-3,
                0.002e-3);
}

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
