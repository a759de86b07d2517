#include "analysis/ui/harmonics_form.h"

#include <gmock/gmock.h>

#include <QToolButton>
#include <cmath>
#include <numbers>

#include "graph/ui/z_man.h"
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

}  // namespace
