#include "analysis/ui/harmonics_form.h"

#include <gmock/gmock.h>

#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>
#include <map>
#include <numbers>

#include "graph/ui/z_man.h"
#include "graph/win2d_variants.h"
#include "graph/z_data.h"
#include "tests/analysis/ui/window_test_support.h"

namespace {

using testing::IsEmpty;

// Two points at 10 and 100 Hz, each with one period of 32 samples: 10 mV on a 100 ohm
// resistor whose current carries a third harmonic of a tenth of the fundamental.
class HarmonicsFormTest : public analysis_ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        result_ = Result({1, 2}, {0, 0}, {10, 100});
        for (int p = 1; p <= 2; ++p) {
            TZtLine* record = result_->OscLines.GetLine(p);
            for (int k = 0; k < 32; ++k) {
                const long double phase = 2 * std::numbers::pi_v<long double> * k / 32;
                const long double e = 0.01L * std::sin(phase);
                record->Append(k, e / 100 + 1e-5L * std::sin(3 * phase), e);
            }
        }
    }

    std::unique_ptr<TD_result> result_;
    TZtdata overlay_;
    int overlayChanges_ = 0;
    THarmoniicsForm form_{messages};
};

TEST_F(HarmonicsFormTest, ZcorChosenTwicePutsTwoCopiesIntoTheOverlay) {
    overlay_.Clear();
    form_.OnOverlayChanged = [this] { ++overlayChanges_; };
    form_.SetData(*result_, &overlay_);
    EXPECT_TRUE(form_.ViewButton(0)->isChecked());
    EXPECT_EQ(form_.FreqGraph()->Graphattributes().mlegends.YaxisLabel, "Zabs");
    form_.ViewButton(7)->click();
    form_.ViewButton(7)->click();
    EXPECT_EQ(overlayChanges_, 2);
    ASSERT_EQ(overlay_.LineCount(), 2);
    EXPECT_EQ(overlay_.GetLine(1)->Count(), 2);
    // E1 / (I1 + 3 I3) of the fundamental and the in-phase third harmonic: 0.01 V / 0.13 mA.
    EXPECT_NEAR(static_cast<double>(overlay_.GetValue(1, 1, 1)), 100.0 / 1.3, 1.0);
    EXPECT_EQ(form_.FreqGraph()->Graphattributes().mlegends.XaxisLabel, "Z1");
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

TEST_F(HarmonicsFormTest, TheSpectraPageWaitsForItsButtons) {
    form_.SetData(*result_, nullptr);
    EXPECT_EQ(form_.SpectralGraph()->Graphattributes().mlegends.TitleLabel, "Spectral Content");
    EXPECT_EQ(form_.Analysis().Amplitudes().Count(), 2);
    form_.SpectrumButton(1)->click();
    EXPECT_EQ(form_.SpectralGraph()->Graphattributes().mlegends.Graphstyle1, 1);
    EXPECT_EQ(form_.SpectralGraph()->DataContainer()->GetLine(1)->Count(), 32);
    form_.ViewButton(7)->click();  // without an overlay nothing is added anywhere
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// Each record is one period of 32 samples: the current has harmonics 1 (0.1 mA) and 3
// (10 uA) only, the potential harmonic 1 (10 mV) only. On the "Spectra" page, "IE_freq" draws
// log10 |I| between -5 and -4 and log10 |E| at -2; the harmonics without amplitude are left
// out, not drawn at 10log = 0 (1 A, 1 V) where they would stretch both axes to 0.
TEST_F(HarmonicsFormTest, IeFreqLeavesOutHarmonicsWithoutAmplitude) {
    form_.SetData(*result_, nullptr);
    form_.resize(1366, 768);
    form_.show();
    QTabBar* tabs = form_.Pages()->tabBar();
    analysis_ui_test::Click(tabs, tabs->tabRect(1).center());
    ASSERT_EQ(form_.Pages()->currentIndex(), 1);
    analysis_ui_test::Click(form_.SpectrumButton(0));
    ASSERT_TRUE(form_.SpectrumButton(0)->isChecked());

    TZtContainer& shown = *form_.SpectralGraph()->DataContainer();
    ASSERT_EQ(shown.LineCount(), 2);
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        const TZtLine& line = *shown.GetLine(p);
        ASSERT_EQ(line.Count(), 15);  // harmonics 1..15 of 16 bins
        for (int h = 1; h <= 15; ++h) {
            SCOPED_TRACE(h);
            EXPECT_EQ(std::isnan(line.Get(2, h)), h != 1 && h != 3);
            EXPECT_EQ(std::isnan(line.Get(3, h)), h != 1);
        }
    }

    form_.SpectralGraph()->grab();  // paints, which scales the axes to what is drawn
    auto& plot = dynamic_cast<win2dxyxz&>(form_.SpectralGraph()->PlotWindow());
    EXPECT_LT(plot.YAxis.Maximum, -3.9L);
    EXPECT_GT(plot.YAxis.Minimum, -5.1L);
    EXPECT_LT(plot.ZAxis.Maximum, -1.9L);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The "Harmonics" page's "Z" (|E_h| / |I_1|) and "Y" (|I_h| / |E_1|) views draw one line per
// harmonic on a logarithmic axis. Of the same records, "Z" has a value for harmonic 1 only
// (0.01 V / 0.1 mA = 100 ohm) and "Y" for harmonics 1 (0.1 mA / 0.01 V = 0.01 mho) and 3
// (10 uA / 0.01 V = 1 mmho). The others have no amplitude: left out, not drawn at 10log = 0
// (1 ohm, 1 mho), nor at the rounding left in an empty harmonic.
TEST_F(HarmonicsFormTest, ZAndYLeaveOutHarmonicsWithoutAmplitude) {
    struct Case {
        int view;
        std::map<int, long double> values;  // harmonic h (line h): |X_h| / |Y_1|
        long double axisMinimum;            // 10log of what the axis must reach
        long double axisMaximum;
    };
    const Case cases[] = {
        {0, {{1, 100.0L}}, 2.0L, 2.0L},
        {1, {{1, 0.01L}, {3, 0.001L}}, -3.0L, -2.0L},
    };
    form_.SetData(*result_, nullptr);
    form_.resize(1366, 768);
    form_.show();
    // "Y" first, so that "Z" is chosen by a click too.
    for (const Case& c : {cases[1], cases[0]}) {
        SCOPED_TRACE(kHarmonicViewNames[static_cast<std::size_t>(c.view)]);
        analysis_ui_test::Click(form_.ViewButton(c.view));
        ASSERT_TRUE(form_.ViewButton(c.view)->isChecked());
        TZtContainer& shown = *form_.FreqGraph()->DataContainer();
        ASSERT_EQ(shown.LineCount(), 5);
        for (int h = 1; h <= 5; ++h) {
            SCOPED_TRACE(h);
            const TZtLine& line = *shown.GetLine(h);
            ASSERT_EQ(line.Count(), 2);  // one point per record, at 10 and 100 Hz
            for (int p = 1; p <= 2; ++p) {
                const auto value = c.values.find(h);
                if (value == c.values.end()) {
                    EXPECT_TRUE(std::isnan(line.Get(2, p))) << line.Get(2, p);
                } else {
                    // The records hold the sines to long double rounding.
                    EXPECT_NEAR(line.Get(2, p), value->second, 1e-12L * value->second);
                }
            }
        }
        form_.FreqGraph()->grab();  // paints, which scales the axes to what is drawn
        const win2d& plot = form_.FreqGraph()->PlotWindow();
        EXPECT_LE(plot.YAxis.Minimum, c.axisMinimum);
        EXPECT_GT(plot.YAxis.Minimum, c.axisMinimum - 1);
        EXPECT_GE(plot.YAxis.Maximum, c.axisMaximum);
        EXPECT_LT(plot.YAxis.Maximum, c.axisMaximum + 1);
    }
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

}  // namespace
