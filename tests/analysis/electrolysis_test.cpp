/*
 * Checks the short text report of an electrolysis run. ElectrolysisReport reads charge from column
 * 2 and current from column 3 of a line and replaces the contents of a memo. Trouble goes to a
 * message sink instead of an exception.
 */
#include "analysis/electrolysis.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/message_sink.h"
#include "tests/analysis/line_test_support.h"

namespace {

using analysis_test::MakeLine;

TEST(ElectrolysisReport, ReportsCurrentsTotalAndNetCharge) {
    struct Case {
        const char* name;
        std::vector<long double> charge;
        std::vector<long double> current;
        std::vector<std::string> memo;
    };
    // The net charge is the last charge minus the number of rows times the last step in charge.
    // Steady background gives 2.0 - 4 * 0.5 = 0, and a last step of 0 leaves 0.75 untouched. For
    // the single row the step is 3 - 1e-12, which leaves 1e-12.
    const Case cases[] = {
        // Q(k) = 0.5 k: the background of 0.5 C per row eats the whole charge.
        {"steady background",
         {0.5L, 1.0L, 1.5L, 2.0L},
         {2e-3L, 1e-3L, 5e-4L, -2.5e-4L},
         {"Start current = 2.000E-03 A", "End current   = -2.500E-04 A",
          "Total Charge  = 2.000E+00 C", "Netto Charge  = 0.000E+00 C"}},
        // Equal last charges: no background.
        {"no background",
         {0.25L, 0.75L, 0.75L},
         {1.5L, 0.25L, 0.0L},
         {"Start current = 1.500E+00 A", "End current   = 0.000E+00 A",
          "Total Charge  = 7.500E-01 C", "Netto Charge  = 7.500E-01 C"}},
        // One row: the row before it reads 1e-12, which is what remains.
        {"single row",
         {3.0L},
         {1e-6L},
         {"Start current = 1.000E-06 A", "End current   = 1.000E-06 A",
          "Total Charge  = 3.000E+00 C", "Netto Charge  = 1.000E-12 C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long double> time;
        for (std::size_t k = 0; k < c.charge.size(); ++k) time.push_back(10.0L * k);
        const auto line = MakeLine(time, c.charge, c.current);
        platform::RecordingMessageSink sink;
        // The old entry shows that the report replaces the memo and does not append to it.
        std::vector<std::string> memo = {"old"};
        ElectrolysisReport(*line, memo, sink);
        EXPECT_EQ(memo, c.memo);
        EXPECT_TRUE(sink.Messages().empty());
    }
}

// The memo is cleared even without data, so no report of an earlier line stays visible beside the
// warning.
TEST(ElectrolysisReport, EmptyLineReportsNothingAndSaysSo) {
    const TZtLine empty;
    platform::RecordingMessageSink sink;
    std::vector<std::string> memo = {"old"};
    ElectrolysisReport(empty, memo, sink);
    EXPECT_TRUE(memo.empty());
    EXPECT_EQ(sink.Messages(), (std::vector<platform::Message>{
                                   {platform::MessageKind::Warning, kElectrolysisNoDataText}}));
}

}  // namespace
