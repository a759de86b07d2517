/*
 * Drives the ohmic-drop dialog on small curves: a test binds a line with SetData, types a
 * resistance, clicks the apply button and reads the line's columns back. The dialog corrects the
 * caller's line in place, so column 1 shows directly whether a correction took place. The dialog
 * result goes with it: Accepted after a correction, something else after a refusal.
 */
#include "analysis/ui/ir_correction_form.h"

#include <gmock/gmock.h>

#include <QPushButton>
#include <vector>

#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"
#include "tests/analysis/line_test_support.h"
#include "tests/graph/column_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAre;

TEST(OhmicDropDialog, ApplySubtractsTheDropOverTheTypedResistance) {
    struct Case {
        const char* resistance;
        std::vector<long double> expected;
    };
    // Points (1.0 V, 0.01 A) and (0.5 V, -0.02 A).
    const Case cases[] = {{"0", {1.0L, 0.5L}}, {"10", {1.0L - 0.1L, 0.5L + 0.2L}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resistance);
        // Built anew for each case, because applying rewrites column 1 and the next case would
        // start from corrected values.
        auto line = MakeLine({1.0L, 0.5L}, {0.01L, -0.02L});
        TIRcorrForm dialog;
        dialog.SetData(*line);
        EXPECT_EQ(dialog.Resistance()->text(), "1");
        dialog.Resistance()->setText(c.resistance);
        dialog.ApplyButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const std::vector<long double> x = Column(*line, 1);
        ASSERT_EQ(x.size(), 2u);
        // E - I R in extended precision against the same sum written out.
        EXPECT_NEAR(x[0], c.expected[0], 1e-15L);
        // A negative current raises the potential: 0.5 - (-0.02 x 10) = 0.7.
        EXPECT_NEAR(x[1], c.expected[1], 1e-15L);
        EXPECT_THAT(Column(*line, 2), ElementsAre(0.01L, -0.02L));
    }
}

TEST(OhmicDropDialog, ANonNumberOrOutOfRangeResistanceChangesNothing) {
    // One text that is no number, one above the upper limit and one below the lower limit of -2.
    for (const char* typed : {"abc", "1e9", "-3"}) {
        SCOPED_TRACE(typed);
        auto line = MakeLine({1.0L}, {0.01L});
        TIRcorrForm dialog;
        dialog.SetData(*line);
        dialog.Resistance()->setText(typed);
        dialog.ApplyButton()->click();
        EXPECT_THAT(dialog.Resistance()->Message(),
                    testing::StrEq("must be a numerical value between -2 and 100000000"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_THAT(Column(*line, 1), ElementsAre(1.0L));
    }
}

TEST(OhmicDropDialog, ACorrectionBeyondTheNumberRangeIsToldAndChangesNothing) {
    // 1e4925 A x 1e8 ohm lies beyond the largest extended value.
    auto line = MakeLine({1.0L, 2.0L}, {0.01L, 1e4925L});
    // Declared before the dialog, which holds a pointer to it, so that it is destroyed after the
    // dialog.
    platform::RecordingMessageSink messages;
    TIRcorrForm dialog;
    dialog.Messages = &messages;
    dialog.SetData(*line);
    // This is the upper limit itself, so the field accepts it and the failure comes from the
    // product.
    dialog.Resistance()->setText("100000000");
    dialog.ApplyButton()->click();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, platform::MessageKind::Error);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The first point alone could be corrected, to 1 - 0.01 x 1e8 = -999999; that it stays 1 shows
    // that no partial correction is left behind.
    EXPECT_THAT(Column(*line, 1), ElementsAre(1.0L, 2.0L));
}

}  // namespace
