#include "analysis/ui/ecn_form.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "graph/ui/radio_group.h"
#include "graph/ui/z_man.h"
#include "graph/win2d_variants.h"
#include "graph/z_data.h"
#include "parameters/ui/tkedit.h"
#include "tests/analysis/ui/window_test_support.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Eight samples 1 s apart whose current and potential only drift: 1 uA/s and 1 mV/s.
class ECNFormTest : public analysis_ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        std::vector<long double> t, i, e;
        for (int k = 0; k < 8; ++k) {
            t.push_back(k);
            i.push_back(1e-6L * k);
            e.push_back(1e-3L * k);
        }
        result_ = Result(t, i, e);
        settings_.RebuildIndex();
        Tlegend& legend = mainGraph_.Graphattributes().mlegends;
        legend.TitleLabel = "noise";
        legend.YaxisLabel = "I";
        legend.ZaxisLabel = "E";
        form_.SetData(*result_, mainGraph_, &settings_);
    }

    std::unique_ptr<TD_result> result_;
    Tecndcparameters settings_;
    TZtGraph mainGraph_;
    TECNform form_{messages};
};

TEST_F(ECNFormTest, SetDataCopiesTheRecordAndTheMainGraphsTitles) {
    EXPECT_EQ(form_.TimeData().GetLine(1)->Count(), 8);
    EXPECT_EQ(form_.TimeGraph()->Graphattributes().mlegends.TitleLabel, "noise");
    EXPECT_EQ(form_.TimeGraph()->Graphattributes().mlegends.Graphstyle1, 3);
    EXPECT_EQ(form_.SegmentSize()->text(), "10");
}

TEST_F(ECNFormTest, TimeAnalysisUsesTheFieldsAndClosingStoresThem) {
    form_.SegmentGroup()->SetItemIndex(2);
    form_.SegmentSize()->setText("4");
    form_.timeanalysisButtonClick();
    EXPECT_EQ(form_.RpiData().GetLine(1)->Count(), 2);
    EXPECT_EQ(form_.RpiGraph()->Graphattributes().mlegends.TitleLabel, "Rp");
    form_.FreqType()->SetItemIndex(1);
    form_.SubtractBaseline()->setChecked(true);
    form_.Button2Click();
    EXPECT_EQ(settings_.ParamByName("timetype").Working.IntValue, 2);
    EXPECT_EQ(settings_.ParamByName("timesegment").Working.Value, 4.0);
    EXPECT_EQ(settings_.ParamByName("freqtype").Working.IntValue, 1);
    EXPECT_TRUE(settings_.ParamByName("freqbaseline").Working.Flag);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The drift is a straight line: the first-order baseline takes all of it, and closing writes
// the flat record into the result.
TEST_F(ECNFormTest, AnAppliedBaselineReachesTheResultAtClose) {
    form_.Button1Click();  // "Apply" before any "Calculate" changes nothing
    EXPECT_EQ(form_.TimeData().GetValue(2, 1, 8), 7e-6L);
    form_.Pages()->setCurrentIndex(2);
    EXPECT_EQ(form_.BaselineOrder()->currentIndex(), 0);
    form_.Button4Click();
    EXPECT_EQ(form_.TimeData().GetLine(2)->Count(), 8);
    form_.Button1Click();
    EXPECT_EQ(result_->Get(2, 8), 7e-6L);  // the result waits for the close
    form_.Button2Click();
    for (int r = 1; r <= 8; ++r) {
        EXPECT_NEAR(static_cast<double>(result_->Get(2, r)), 0.0, 1e-18);
        EXPECT_NEAR(static_cast<double>(result_->Get(3, r)), 0.0, 1e-15);
    }
}

TEST_F(ECNFormTest, ABadFieldKeepsTheWindowOpenAndTheResultAsItWas) {
    form_.Pages()->setCurrentIndex(2);
    form_.Button4Click();
    form_.Button1Click();
    form_.PotentialThreshold()->setText("1e9");
    form_.Button2Click();
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{
                    platform::MessageKind::Error,
                    "Threshold E must be a numerical value between -2.0 and 100.0 (correct the "
                    "field and try again)"}));
    EXPECT_EQ(result_->Get(2, 8), 7e-6L);
    EXPECT_EQ(settings_.ParamByName("timesegment").Working.Value, 10.0);

    form_.PotentialThreshold()->setText("2");
    form_.Button2Click();
    EXPECT_NEAR(static_cast<double>(result_->Get(2, 8)), 0.0, 1e-18);
}

TEST_F(ECNFormTest, MemsAloneLeavesAnEmptyImpedanceLineAndBothFillEverything) {
    form_.FreqType()->SetItemIndex(1);
    form_.MemCoefficients()->setText("2");
    form_.freqcalcButtonClick();
    EXPECT_EQ(form_.IFreqData().GetLine(1)->Count(), 0);
    EXPECT_GT(form_.IMemData().GetLine(1)->Count(), 0);
    EXPECT_EQ(form_.RpFreqData().LineCount(), 1);
    EXPECT_EQ(form_.RpFreqData().GetLine(1)->Count(), 0);

    form_.FreqType()->SetItemIndex(2);
    form_.freqcalcButtonClick();
    EXPECT_GT(form_.IFreqData().GetLine(1)->Count(), 0);
    EXPECT_GT(form_.RpMemData().GetLine(1)->Count(), 0);
    EXPECT_GT(form_.RpFreqData().GetLine(1)->Count(), 0);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The copied tables paste as one line per row on Linux: rows end with LF, not a bare CR.
TEST_F(ECNFormTest, CopiedTablesEndTheirRowsWithLineFeeds) {
    form_.resize(1000, 700);
    form_.show();
    form_.SegmentSize()->setText("4");
    form_.timeanalysisButtonClick();
    QPushButton* copy = nullptr;
    for (QPushButton* button : form_.findChildren<QPushButton*>())
        if (button->text() == "Copy data") copy = button;
    ASSERT_NE(copy, nullptr);
    form_.Pages()->setCurrentWidget(copy->parentWidget());
    analysis_ui_test::Click(copy, copy->rect().center());
    const std::string text = analysis_ui_test::ClipboardText();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const auto rows = std::count(text.begin(), text.end(), '\n') + 1;
    EXPECT_EQ(rows, form_.RpiData().GetLine(1)->Count());
}

// Eight samples 0.1 s apart, so the spectra have rows at 1.25, 2.5, 3.75 and 5 Hz: a current
// of 0.1 uA at 3.75 and 5 Hz and a potential of 10 uV at 2.5 and 5 Hz. Neither has anything
// at 1.25 Hz, the current nothing at 2.5 Hz, the potential nothing at 3.75 Hz. Their log10
// amplitudes (each bin's magnitude divided by 2 pi) lie between -7.2 and -6.9 for the current
// and between -5.2 and -4.9 for the potential; a bin without amplitude is no 1 A or 1 V, so
// the graph's axes stay there, while "CopyFFT" copies the table with its 0 as before.
TEST_F(ECNFormTest, TheFftGraphLeavesOutBinsWithoutAmplitude) {
    std::vector<long double> t, i, e;
    const long double cosine2[] = {1, 0, -1, 0};
    for (int k = 0; k < 8; ++k) {
        const long double alternation = k % 2 == 0 ? 1 : -1;
        t.push_back(0.1L * k);
        i.push_back(1e-7L * (std::cos(0.75L * std::numbers::pi_v<long double> * k) + alternation));
        e.push_back(1e-5L * (cosine2[k % 4] + alternation));
    }
    const std::unique_ptr<TD_result> drift = std::move(result_);
    result_ = Result(t, i, e);
    form_.SetData(*result_, mainGraph_, &settings_);
    form_.resize(1366, 768);
    form_.show();
    QTabBar* tabs = form_.Pages()->tabBar();
    analysis_ui_test::Click(tabs, tabs->tabRect(1).center());
    ASSERT_EQ(form_.Pages()->currentIndex(), 1);
    QPushButton* calculate = nullptr;
    for (QPushButton* button : form_.Pages()->currentWidget()->findChildren<QPushButton*>())
        if (button->text() == "calculate") calculate = button;
    analysis_ui_test::Click(calculate);

    const TZtLine& drawn = *form_.IFreqData().GetLine(1);
    ASSERT_EQ(drawn.Count(), 4);
    EXPECT_TRUE(std::isnan(drawn.Get(2, 1)) && std::isnan(drawn.Get(3, 1)));
    EXPECT_TRUE(std::isnan(drawn.Get(2, 2)));
    EXPECT_NEAR(static_cast<double>(drawn.Get(3, 2)), -5.196, 1e-3);
    EXPECT_NEAR(static_cast<double>(drawn.Get(2, 3)), -7.196, 1e-3);
    EXPECT_TRUE(std::isnan(drawn.Get(3, 3)));

    form_.FrequencyGraph()->grab();  // paints, which scales the axes to what is drawn
    auto& plot = dynamic_cast<win2dxyxz&>(form_.FrequencyGraph()->PlotWindow());
    EXPECT_LT(plot.YAxis.Maximum, -6.8L);
    EXPECT_GT(plot.YAxis.Minimum, -7.3L);
    EXPECT_LT(plot.ZAxis.Maximum, -4.8L);
    EXPECT_GT(plot.ZAxis.Minimum, -5.3L);

    QToolButton* copyFft = nullptr;
    for (QToolButton* button : form_.findChildren<QToolButton*>())
        if (button->text() == "CopyFFT") copyFft = button;
    analysis_ui_test::Click(copyFft);
    const std::string text = analysis_ui_test::ClipboardText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(text.find_first_of("nN"), std::string::npos) << text;
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

}  // namespace
