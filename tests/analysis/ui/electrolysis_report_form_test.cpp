/*
 * Checks the electrolysis report window: a line given to SetData turns into four report rows in
 * the memo and a labelled graph, while a line without points leaves the memo empty and sends a
 * warning to the message sink. The copy button is checked against the memo's own text.
 */
#include "analysis/ui/electrolysis_report_form.h"

#include <gmock/gmock.h>

#include <QPushButton>

#include "analysis/electrolysis.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "tests/analysis/line_test_support.h"
#include "tests/analysis/ui/window_test_support.h"

namespace {

using analysis_ui_test::ClipboardText;
using analysis_ui_test::MemoLines;
using testing::ElementsAre;
using testing::IsEmpty;

class ElectrolysisReportFormTest : public analysis_ui_test::WindowTest {
protected:
    // The form takes the sink inherited from the fixture's base, which is built before this member
    // and destroyed after it.
    TElectrolysisReportform form{messages};
};

// Charges 0.5 C per row: the last interval's charge, counted once per row, is all of it.
TEST_F(ElectrolysisReportFormTest, ReportsAndDrawsACopyOfTheLine) {
    // The second list is the charge, the third the current, so the report's start and end current
    // are its first and last values.
    const auto line = analysis_test::MakeLine({1, 2, 3, 4}, {0.5L, 1.0L, 1.5L, 2.0L},
                                              {4e-3L, 3e-3L, 2e-3L, 1e-3L});
    form.SetData(*line);
    EXPECT_THAT(MemoLines(*form.Memo()),
                ElementsAre("Start current = 4.000E-03 A", "End current   = 1.000E-03 A",
                            "Total Charge  = 2.000E+00 C", "Netto Charge  = 0.000E+00 C"));
    ASSERT_EQ(form.Data().GetLine(1)->Count(), 4);
    // Another address with the same four points: the form holds its own line object.
    EXPECT_NE(form.Data().GetLine(1), line.get());
    const TZtAattributes& graph = form.Graph()->Graphattributes();
    EXPECT_EQ(graph.mlegends.TitleLabel, "Charge and Current");
    EXPECT_EQ(graph.mlegends.YaxisLabel, "Charge");
    EXPECT_EQ(graph.maxisoutlook.Zaxis.UnitText, "A");
    EXPECT_EQ(graph.mlegends.Graphstyle1, 3);

    form.CopyButton()->click();
    EXPECT_EQ(ClipboardText(), form.Memo()->toPlainText().toStdString());
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

TEST_F(ElectrolysisReportFormTest, AnEmptyLineReportsNothingAndSaysSo) {
    const TZtLine empty;
    form.SetData(empty);
    EXPECT_THAT(MemoLines(*form.Memo()), IsEmpty());
    EXPECT_THAT(messages.Messages(), ElementsAre(platform::Message{platform::MessageKind::Warning,
                                                                   kElectrolysisNoDataText}));
}

}  // namespace
