#include "analysis/smooth_editor.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "graph/z_data.h"
#include "numerics/smooth_unit.h"
#include "platform/errors.h"
#include "tests/analysis/line_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAreArray;
using Values = std::vector<long double>;

constexpr long double kPi = std::numbers::pi_v<long double>;

// 64 rows at dt = 1/64 s: y = sin(2 pi 2 t) + 0.5 sin(2 pi 20 t), z = y / 2. Whole periods of
// both, so each lies in one frequency bin (df = 1 Hz) and no padding is needed.
std::unique_ptr<TZtLine> TwoTones() {
    Values x, y, z;
    for (int r = 1; r <= 64; ++r) {
        const long double t = (r - 1) / 64.0L;
        x.push_back(t);
        y.push_back(std::sin(2 * kPi * 2 * t) + 0.5L * std::sin(2 * kPi * 20 * t));
        z.push_back(y.back() / 2);
    }
    return MakeLine(x, y, z);
}

// A quartic with a spike at row 10; smoothing changes it, the rising rows are no spikes.
std::unique_ptr<TZtLine> SpikedQuartic() {
    Values x, y, z;
    for (int r = 1; r <= 30; ++r) {
        x.push_back(r);
        y.push_back(std::pow(static_cast<long double>(r), 4) / 1000);
        z.push_back(-r);
    }
    y[9] += 500;
    return MakeLine(x, y, z);
}

class SmoothEditorTest : public testing::Test {
protected:
    void TearDown() override { SmoothingLevel::Program().Reset(); }

    // The line smoothed `passes` times at `level`, as the routine of the unit does it.
    static Values Smoothed(const TZtLine& line, std::int32_t level, int passes) {
        TZtLine copy;
        copy.Assign(line);
        for (int p = 0; p < passes; ++p) SmoothY(copy, level);
        return Column(copy, 2);
    }
};

TEST(SmoothFilterLimits, FollowTheNyquistFrequencyAndThePointCount) {
    struct Case {
        long double nyquist;
        std::int32_t points;
        long double cutOff;
        long double bandWidth;
    };
    const Case cases[] = {
        {500, 1000, 50, 0.5},                 // 50 Hz lies inside
        {20, 1000, (20 - 0.02L) / 2, 0.02L},  // below 50 Hz: the middle
        {50, 1000, (50 - 0.05L) / 2, 0.05L},  // 50 Hz itself is no inner point
        {1e5L, 1000, (1e5L - 100) / 2, 100},  // fmin above 50 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nyquist << " Hz, " << c.points << " points");
        const SmoothFilterLimits limits = FilterLimits(c.nyquist, c.points);
        EXPECT_EQ(limits.cutOffMin, c.nyquist / c.points);
        EXPECT_EQ(limits.cutOffMax, c.nyquist);
        EXPECT_NEAR(static_cast<double>(limits.cutOffValue), static_cast<double>(c.cutOff), 1e-12);
        EXPECT_EQ(limits.bandWidthMin, 0.01L);
        EXPECT_EQ(limits.bandWidthMax, c.nyquist);
        EXPECT_NEAR(static_cast<double>(limits.bandWidthValue), static_cast<double>(c.bandWidth),
                    1e-15);
    }
}

TEST(SmoothColumnChoice, OnlyForASecondCurrentOrAPotentialOnZ) {
    EXPECT_TRUE(ShowsColumnChoice("WE2 Current"));
    EXPECT_TRUE(ShowsColumnChoice("Potential"));
    EXPECT_FALSE(ShowsColumnChoice("potential"));
    EXPECT_FALSE(ShowsColumnChoice("time"));
    EXPECT_FALSE(ShowsColumnChoice(""));
}

TEST_F(SmoothEditorTest, StartsOnYWithLimitsOfTheResult) {
    auto result = TwoTones();
    SmoothEditor editor(*result, 1.0L / 64);
    EXPECT_EQ(editor.Edited(), EditedColumn::Y);
    EXPECT_EQ(editor.TestData().LineCount(), 1);
    EXPECT_EQ(editor.TestData().SlaveContainer(), &editor.ShowData());
    EXPECT_THAT(Column(editor.Reference(), 2), ElementsAreArray(Column(*result, 2)));
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(Column(*result, 2)));
    EXPECT_EQ(editor.FreqData().GetLine(1)->Count(), 32);
    EXPECT_EQ(editor.Limits().cutOffMax, 32.0L);
    EXPECT_EQ(editor.Limits().cutOffMin, 0.5L);
}

// The spectrum graph of a 1 uA tone at 2 Hz (64 rows at 1/64 s: df = 1 Hz) shows bin 2 at
// log10(32 uA / 2 pi) and nothing else: the other bins have no amplitude (rounding far below
// 1e-20 A), and their log10 of 0 would read as 1 A. A silent z column has no bin to show.
TEST_F(SmoothEditorTest, TheSpectrumLeavesOutBinsWithoutAmplitude) {
    Values x, y, z;
    for (int r = 1; r <= 64; ++r) {
        const long double t = (r - 1) / 64.0L;
        x.push_back(t);
        y.push_back(1e-6L * std::sin(2 * kPi * 2 * t));
        z.push_back(0);
    }
    auto result = MakeLine(x, y, z);
    SmoothEditor editor(*result, 1.0L / 64);
    const TZtLine& spectrum = *editor.FreqData().GetLine(1);
    ASSERT_EQ(spectrum.Count(), 32);
    for (int r = 1; r <= 32; ++r) {
        SCOPED_TRACE(r);
        if (r == 2)
            EXPECT_NEAR(static_cast<double>(spectrum.Get(2, r)), -5.29303, 1e-5);
        else
            EXPECT_TRUE(std::isnan(spectrum.Get(2, r))) << spectrum.Get(2, r);
    }
    editor.SetEditedColumn(EditedColumn::Z);
    for (int r = 1; r <= 32; ++r) EXPECT_TRUE(std::isnan(spectrum.Get(2, r))) << r;
}

// Each level choice starts again from the reference; each "Apply" smooths the working copy
// once more.
TEST_F(SmoothEditorTest, LevelChoiceRestartsAndApplySmoothsAgain) {
    auto result = SpikedQuartic();
    SmoothEditor editor(*result, 1.0L);
    const Values reference = Column(*result, 2);

    editor.ChooseLevel(1, false);
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(Smoothed(*result, 1, 1)));
    EXPECT_EQ(SmoothingLevel::Program().Level(), 2);  // until the session is accepted
    editor.ApplySmoothing(1, false);
    editor.ApplySmoothing(1, false);
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(Smoothed(*result, 1, 3)));
    EXPECT_THAT(Column(*editor.TestData().GetLine(2), 2), ElementsAreArray(reference));
    editor.ChooseLevel(1, false);
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(Smoothed(*result, 1, 1)));
    editor.ChooseLevel(0, false);
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(reference));
    EXPECT_EQ(SmoothingLevel::Program().Level(), 2);

    EXPECT_THROW(editor.ChooseLevel(4, false), platform::RangeError);
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(reference));
    EXPECT_THAT(Column(*result, 2), ElementsAreArray(reference));
}

// A level choice with "Spike rejection" despikes the working copy; "Apply" with it despikes
// the reference, so that later level choices start from the despiked curve.
TEST_F(SmoothEditorTest, SpikeRejectionOfApplyCleansTheReference) {
    auto result = SpikedQuartic();
    SmoothEditor editor(*result, 1.0L);
    const Values spiked = Column(*result, 2);

    editor.ChooseLevel(0, true);
    EXPECT_LT(editor.WorkingCopy().Get(2, 10), 20.0L);
    EXPECT_EQ(editor.Reference().Get(2, 10), spiked[9]);

    editor.ChooseLevel(0, false);
    editor.ApplySmoothing(0, true);
    EXPECT_EQ(editor.WorkingCopy().Get(2, 10), spiked[9]);
    EXPECT_LT(editor.Reference().Get(2, 10), 20.0L);
    EXPECT_EQ(editor.TestData().GetLine(2)->Get(2, 10), spiked[9]);
    editor.ChooseLevel(0, false);
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(Column(editor.Reference(), 2)));
    EXPECT_THAT(Column(*result, 2), ElementsAreArray(spiked));
}

TEST_F(SmoothEditorTest, UndoRestoresTheResultNotTheLastChoice) {
    auto result = SpikedQuartic();
    SmoothEditor editor(*result, 1.0L);
    editor.WorkingCopy().Put(2, 5, 99.0L);  // a drag of the graph's point editor
    editor.ChooseLevel(2, true);
    editor.WorkingCopy().Put(1, 3, 2.5L);
    editor.Undo();
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(Column(*result, 2)));
    EXPECT_EQ(editor.WorkingCopy().Get(1, 3), 2.5L);  // x is not restored
}

TEST_F(SmoothEditorTest, AcceptWritesOnlyTheEditedColumn) {
    auto result = SpikedQuartic();
    const Values y = Column(*result, 2);
    const Values z = Column(*result, 3);
    {
        const Values smoothed = Smoothed(*result, 1, 1);
        SmoothEditor editor(*result, 1.0L);
        editor.ChooseLevel(1, false);
        EXPECT_THAT(Column(*result, 2), ElementsAreArray(y));
        editor.Accept();
        EXPECT_THAT(Column(*result, 2), ElementsAreArray(smoothed));
        EXPECT_THAT(Column(*result, 3), ElementsAreArray(z));
    }
    auto second = SpikedQuartic();
    SmoothEditor editor(*second, 1.0L);
    editor.SetEditedColumn(EditedColumn::Z);
    EXPECT_EQ(editor.Edited(), EditedColumn::Z);
    EXPECT_THAT(Column(editor.Reference(), 2), ElementsAreArray(z));
    EXPECT_THAT(Column(editor.WorkingCopy(), 2), ElementsAreArray(z));
    editor.WorkingCopy().Put(2, 4, 123.0L);
    editor.Accept();
    EXPECT_EQ(second->Get(3, 4), 123.0L);
    EXPECT_THAT(Column(*second, 2), ElementsAreArray(y));
    // Undo on z takes the result's z again.
    editor.WorkingCopy().Put(2, 4, 7.0L);
    editor.Undo();
    EXPECT_EQ(editor.WorkingCopy().Get(2, 4), 123.0L);
}

// The filters replace the working copy by the filtered reference of the edited column.
TEST_F(SmoothEditorTest, FiltersReplaceTheWorkingCopy) {
    struct Case {
        const char* name;
        bool zColumn;
        long double lowPass;  // 0: band reject instead
        long double centre;
        bool harmonics;
        long double slowAmplitude;  // of the 2 Hz tone left
        long double fastAmplitude;  // of the 20 Hz tone left
    };
    const Case cases[] = {
        {"low pass at 10 Hz", false, 10, 0, false, 1, 0},
        {"band reject at 20 Hz", false, 0, 20, false, 1, 0},
        {"harmonics of 2 Hz", false, 0, 2, true, 0, 0.5L},
        {"low pass of z", true, 10, 0, false, 0.5L, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = TwoTones();
        const Values before = Column(*result, 2);
        SmoothEditor editor(*result, 1.0L / 64);
        if (c.zColumn) editor.SetEditedColumn(EditedColumn::Z);
        if (c.lowPass > 0)
            editor.LowPass(c.lowPass);
        else
            editor.BandReject(c.centre, 2, c.harmonics);
        for (int r = 1; r <= 64; ++r) {
            const long double t = (r - 1) / 64.0L;
            const long double expected = c.slowAmplitude * std::sin(2 * kPi * 2 * t) +
                                         c.fastAmplitude * std::sin(2 * kPi * 20 * t);
            // Exact bins of a 64-point transform: only rounding remains.
            EXPECT_NEAR(static_cast<double>(editor.WorkingCopy().Get(2, r)),
                        static_cast<double>(expected), 1e-12)
                << r;
        }
        EXPECT_THAT(Column(*result, 2), ElementsAreArray(before));
    }
}

// The filters start from the reference as it was when the transform was made, so despiking the
// reference by "Apply" does not reach them.
TEST_F(SmoothEditorTest, FiltersKeepTheReferenceOfTheirTransform) {
    auto fresh = SpikedQuartic();
    SmoothEditor plain(*fresh, 1.0L);
    plain.LowPass(0.2L);

    auto result = SpikedQuartic();
    SmoothEditor despiked(*result, 1.0L);
    despiked.ApplySmoothing(0, true);
    ASSERT_LT(despiked.Reference().Get(2, 10), 20.0L);
    despiked.LowPass(0.2L);
    EXPECT_THAT(Column(despiked.WorkingCopy(), 2),
                ElementsAreArray(Column(plain.WorkingCopy(), 2)));

    // A new column makes a new transform from the result.
    despiked.SetEditedColumn(EditedColumn::Z);
    despiked.SetEditedColumn(EditedColumn::Y);
    EXPECT_EQ(despiked.Reference().Get(2, 10), result->Get(2, 10));
}

}  // namespace
