#include "analysis/ui/ecn_form.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "graph/ui/radio_group.h"
#include "graph/ui/z_man.h"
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

}  // namespace
